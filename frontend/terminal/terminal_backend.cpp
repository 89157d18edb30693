// The terminal back end's running: the one round of questions at start, the answers
// taken out of the input, the window grown, frames paced, stops and resizes handled.
#include "frontend/terminal/terminal_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/terminal/locale_message.h"
#include "frontend/terminal/nonblocking_write.h"
namespace quimble {

namespace {

using namespace std::chrono_literals;
using Kind = TerminalAnswer::Kind;

// How long the questions at start may take to be answered: a round trip of 600 ms,
// and the questions' own bytes on a slow link, fit.
constexpr Duration probe_patience = 1200ms;
// How long a window asked to grow is given to do it, besides the round trip.
constexpr Duration grow_patience = 300ms;
constexpr Duration grow_recheck = 20ms;
// How long a frame under way may hold up a stop (Ctrl+Z) when the terminal reads nothing.
constexpr Duration stop_patience = 500ms;
// How long each write at the end waits for room in a terminal that takes nothing.
constexpr int finish_patience_ms = 500;
constexpr std::string_view status_request = "\x1b[5n";
// Is the terminal UTF-8? A two-byte character (neither byte a C1 control) moves the
// cursor one column or two. On the shell's screen the line is cleared again at once;
// on the game's, row 2, so the report (CSI 2;2R) cannot be a key (Shift+F3 is CSI 1;2R).
constexpr std::string_view utf8_question_on_main_screen = "\r\xc3\xa9\x1b[6n\r\x1b[K";
constexpr std::string_view utf8_question = "\x1b[2;1H\xc3\xa9\x1b[6n";
// Does it keep a 24-bit colour? Set one and ask for the SGR (DECRQSS).
constexpr std::string_view truecolor_question = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[m";
// Device attributes: every terminal answers it, after the questions before it.
constexpr std::string_view attributes_request = "\x1b[c";

const char* environment(const char* name) {
    return std::getenv(name);
}

Frame frame_of(const Display& display) {
    return Frame{display.screen.page(), display.colours, display.blink_visible};
}

TerminalTraits traits_of_this_terminal(const KnownTerminal& known, const TerminalInfo& info) {
    TerminalTraits traits = known.traits;
    traits.back_colour_erase = info.back_colour_erase || known.erases_in_background;
    traits.repeat = info.repeat;
    return traits;
}

timespec timespec_of(Duration wait) {
    wait = std::max(wait, Duration{0});
    return {static_cast<std::time_t>(wait.count() / 1'000'000'000),
            static_cast<long>(wait.count() % 1'000'000'000)};
}

// Hands decoded keys to the keyboard; whether there were any.
bool push_all(const std::vector<KeyEvent>& keys, Keyboard& keyboard) {
    for (const KeyEvent& key : keys) keyboard.push(key);
    return !keys.empty();
}

std::string size_request(std::pair<int, int> size) {
    return "\x1b[8;" + std::to_string(size.first) + ';' + std::to_string(size.second) + 't';
}

}  // namespace

TerminalBackend::TerminalBackend(Clock& clock)
    : clock_(clock),
      terminfo_(read_terminfo_from_environment()),
      known_(known_terminal(environment)),
      decoder_(known_.keys),
      traits_(traits_of_this_terminal(known_, terminfo_)),
      renderer_(traits_) {
    decoder_.use_terminal_keys(terminfo_.keys);
    // Where the locale says UTF-8 the questions go on the game's screen, so the shell's
    // is left as it was; elsewhere before it, so a terminal that cannot show the game
    // gets nothing but the question.
    const bool utf8 = utf8_locale(environment);
    if (utf8) session_.enter();
    ask_at_start(utf8 ? utf8_question : utf8_question_on_main_screen);
    if (!utf8) session_.enter();
    update_give_back();
    if (traits_.linux_console) {
        // Given back as the player had it, not as the kernel loaded it.
        std::optional<std::array<Rgb, 16>> before;
        if (const auto map = session_.console_colour_map()) {
            before.emplace();
            for (std::size_t i = 0; i < before->size(); ++i) {
                (*before)[i] = {(*map)[i][0], (*map)[i][1], (*map)[i][2]};
            }
        }
        palette_back_ = linux_palette_give_back(before);
        session_.write_all(linux_pc_palette());
        update_give_back();
    }
    grow();
    const auto [rows, columns] = session_.size();
    renderer_.resize(rows, columns);
    pacer_ = FramePacer(status_answered_, round_trip_);
}

void TerminalBackend::ask_at_start(std::string_view utf8_check) {
    std::string questions(utf8_check);
    answers_.asked(Kind::cursor);
    if (!traits_.linux_console) {
        // One entry a sequence: st takes only the first of several.
        for (int entry = 0; entry < 16; ++entry) {
            questions += "\x1b]4;" + std::to_string(entry) + ";?\x1b\\";
            answers_.asked(Kind::palette, entry);
        }
        if (!known_.colour_known && !known_.multiplexer) {
            questions += truecolor_question;
            answers_.asked(Kind::sgr);
        }
        questions += status_request;
        answers_.asked(Kind::status);
        start_status_open_ = true;
    }
    questions += attributes_request;
    answers_.asked(Kind::attributes);
    session_.write_all(questions);
    asked_at_ = clock_.now();
    round_trip_ = probe_patience;
    const Duration until = asked_at_ + probe_patience;
    while (answers_.waiting() && clock_.now() < until) {
        if (!wait_for(session_.input_fd(), POLLIN, until)) continue;
        char bytes[1024];
        const ssize_t n = ::read(session_.input_fd(), bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) throw TerminalLost{};
        if (n > 0)
            take_input(std::string_view(bytes, static_cast<std::size_t>(n)), clock_.now(), nullptr);
    }
    if (answers_.waiting()) answers_.give_up();  // still taken out when they come
    asking_ = false;
    traits_.mode = colour_mode_with(known_, colour_answers_);
    renderer_ = Renderer(traits_);
    if (colour_answers_.palette) palette_back_ = palette_give_back(colours_at_start_);
    if (utf8_column_ == 3) throw std::runtime_error(not_utf8_message(environment));
}

void TerminalBackend::take_answer(const TerminalAnswer& answer, Duration now) {
    switch (answer.kind) {
        case Kind::cursor:
            utf8_column_ = answer.column;
            break;
        case Kind::palette:
            if (answer.entry >= 0 && answer.entry < 16) {
                colours_at_start_[static_cast<std::size_t>(answer.entry)] = answer.colour;
            }
            if (!colour_answers_.palette && !asking_) {
                // Late, after the first frames: drawn through the palette from now on.
                traits_.mode = ColourMode::palette;
                const auto [rows, columns] = session_.size();
                renderer_ = Renderer(traits_, rows, columns);
                gate_.forget();
            }
            colour_answers_.palette = true;
            if (!asking_) {
                palette_back_ = palette_give_back(colours_at_start_);
                update_give_back();
            }
            break;
        case Kind::sgr:
            colour_answers_.truecolor = answer.truecolor;
            break;
        case Kind::status:
            if (start_status_open_) {
                start_status_open_ = false;
                status_answered_ = true;
            } else {
                pacer_.answered(now);
            }
            break;
        case Kind::attributes:
            colour_answers_.attributes = true;
            start_status_open_ = false;
            round_trip_ = now - asked_at_;
            if (!asking_ && status_answered_ && !pacer_.pacing()) {
                pacer_ = FramePacer(true, round_trip_);  // came late, but it answers
            }
            break;
    }
}

bool TerminalBackend::take_input(std::string_view bytes, Duration now, Keyboard* keyboard) {
    AnswerParser::Result r = answers_.feed(bytes, now);
    for (const TerminalAnswer& a : r.answers) take_answer(a, now);
    if (keyboard == nullptr) {
        typed_early_ += r.keys;
        return false;
    }
    return push_all(decoder_.feed(r.keys, now), *keyboard);
}

void TerminalBackend::update_give_back() {
    // Shifted out and G1 back to ASCII, its usual set: every frame ends shifted out, but
    // a signal may come in the middle of one.
    const std::string_view characters = traits_.line_drawing ? "\x0f\x1b)B" : "";
    session_.set_give_back(std::string(characters) + palette_back_ +
                           (size_changed_by_us_ ? size_request(size_before_) : ""));
}

bool TerminalBackend::wait_for(int fd, short events, Duration until) {
    const timespec timeout = timespec_of(until - clock_.now());
    pollfd ready{fd, events, 0};
    return ::ppoll(&ready, 1, &timeout, nullptr) > 0 && ready.revents != 0;
}

void TerminalBackend::grow() {
    const auto [rows, columns] = session_.size();
    if ((rows >= screen_rows && columns >= screen_columns) || traits_.linux_console ||
        known_.multiplexer || !known_.may_grow) {
        return;  // a pane or a console cannot be grown from inside
    }
    size_before_ = {rows, columns};
    size_wanted_ = {std::max(rows, screen_rows), std::max(columns, screen_columns)};
    session_.write_all(size_request(size_wanted_));
    // The answer to a resize is the window's new size, a round trip away.
    const Duration until = clock_.now() + grow_patience + round_trip_;
    while (clock_.now() < until && session_.size() != size_wanted_) {
        // Woken by the resize, which stays noted for handle_signals; a size on the way
        // to the one asked for is looked at again a moment later.
        if (wait_for(session_.signal_fd(), POLLIN, until)) {
            clock_.sleep_until(std::min(until, clock_.now() + grow_recheck));
        }
    }
    size_changed();
}

// The size is asked back only while it is the one the game made: a window that did
// not grow, or that someone resized since, is left as it is.
void TerminalBackend::size_changed() {
    if (size_wanted_.first == 0) return;  // not asked, or someone else's since
    const std::pair<int, int> size = session_.size();
    if (size == size_wanted_) {
        size_changed_by_us_ = true;  // perhaps late: the answer came after the wait
    } else if (size_changed_by_us_ || size != size_before_) {
        size_changed_by_us_ = false;
        size_wanted_ = {0, 0};
    }
    update_give_back();
}

void TerminalBackend::handle_signals() {
    const TerminalSession::Signals s = session_.take_signals();
    if (s.stop) {
        // The frame under way gets a moment to go; a terminal that reads nothing must
        // not keep the game from stopping, so then CAN ends its half-sent sequence.
        const Duration until = clock_.now() + stop_patience;
        while (!unsent_.empty() && clock_.now() < until) {
            unsent_.erase(0, session_.write_some(unsent_));
            if (!unsent_.empty()) wait_for(session_.output_fd(), POLLOUT, until);
        }
        if (!unsent_.empty()) session_.write_some("\x18");
        unsent_.clear();
        pacer_.forget();
        session_.leave();
        std::raise(SIGSTOP);  // the shell's job control takes over until SIGCONT
        session_.enter();
    } else if (s.continued) {
        session_.enter();  // stopped from outside: the modes may be anyone's now
    }
    if ((s.stop || s.continued) && traits_.linux_console) {
        session_.write_all(linux_pc_palette());  // leaving gave the console its own back
    }
    if (s.resized) size_changed();
    if (s.stop || s.continued || s.resized) {
        const auto [rows, columns] = session_.size();
        renderer_.resize(rows, columns);
        gate_.forget();
    }
}

bool TerminalBackend::present(const Display& display, Duration now) {
    if (!unsent_.empty()) {
        unsent_.erase(0, session_.write_some(unsent_));
        if (!unsent_.empty()) return false;
    }
    const bool was_pacing = pacer_.pacing();
    if (!pacer_.ready(now)) return false;
    if (was_pacing && !pacer_.pacing()) answers_.give_up();  // nothing held back for it
    if (renderer_.complete() && !gate_.changed(display)) {
        return true;
    }
    // A frame sent in parts goes on at once.
    if (renderer_.complete() && !gate_.due(now)) {
        return false;
    }
    std::string out = renderer_.render(frame_of(display), pacer_.part_bytes());
    gate_.shown(display);
    if (!out.empty()) {
        if (pacer_.sent(out.size(), now)) {
            out += status_request;
            answers_.asked(Kind::status);
        }
        unsent_ = out.substr(session_.write_some(out));
        gate_.sent(now);
    }
    return unsent_.empty();
}

bool TerminalBackend::collect(Keyboard& keyboard, Duration now) {
    char bytes[4096];
    const ssize_t n = ::read(session_.input_fd(), bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        throw TerminalLost{};
    }
    if (n < 0) {
        return false;
    }
    return take_input(std::string_view(bytes, static_cast<std::size_t>(n)), now, &keyboard);
}

void TerminalBackend::pump(const Display& display, Keyboard& keyboard, Duration deadline) {
    for (;;) {
        const Duration now = clock_.now();
        bool got_keys = false;
        if (!typed_early_.empty()) {
            got_keys = push_all(decoder_.feed(std::exchange(typed_early_, {}), now), keyboard);
        }
        if (const auto t = answers_.wake_at(); t && now >= *t) {
            got_keys = take_input("", now, &keyboard) || got_keys;
        }
        got_keys = push_all(decoder_.advance(now), keyboard) || got_keys;
        const bool drawn = present(display, now);

        Duration wake = deadline;
        for (const auto t : {decoder_.wake_at(), answers_.wake_at()}) {
            if (t) wake = std::min(wake, *t);
        }
        if (!drawn && unsent_.empty()) {
            wake = std::min(wake, pacer_.gives_up_at().value_or(gate_.next_at()));
        }
        const timespec timeout = timespec_of(got_keys ? Duration{0} : wake - now);
        pollfd fds[3] = {{session_.input_fd(), POLLIN, 0},
                         {session_.signal_fd(), POLLIN, 0},
                         {session_.output_fd(), POLLOUT, 0}};
        if (::ppoll(fds, unsent_.empty() ? 2 : 3, &timeout, nullptr) < 0 && errno != EINTR) {
            throw TerminalLost{};
        }
        if ((fds[1].revents & POLLIN) != 0) {
            handle_signals();
            continue;  // draw for the new size before going back
        }
        if ((fds[0].revents & POLLIN) != 0) {
            got_keys = collect(keyboard, clock_.now()) || got_keys;
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            throw TerminalLost{};
        }
        if (got_keys || clock_.now() >= deadline) {
            return;
        }
    }
}

void TerminalBackend::finish(const Display& display) {
    const TextScreen& screen = display.screen;
    const std::string text =
        main_screen_text(frame_of(display), screen.cursor_row(), screen.cursor_column(), traits_);
    // A terminal that has stopped reading must not keep the game from ending: each
    // write waits for room at most finish_patience, and what finds none is given up. One
    // that reads, however slowly, gets it all.
    const int out = session_.output_fd();
    // A half-sent frame ends before anything else; cut short, CAN ends the sequence it
    // was cut in.
    if (write_without_blocking(out, unsent_, finish_patience_ms) < unsent_.size()) {
        write_without_blocking(out, "\x18", finish_patience_ms);
    }
    unsent_.clear();
    session_.leave();
    write_without_blocking(out, text, finish_patience_ms);
}

}  // namespace quimble
