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
#include "frontend/terminal/terminfo.h"

namespace quimble {

namespace {

using namespace std::chrono_literals;

// How long the questions at start may take to be answered.
constexpr Duration probe_patience = 500ms;
// A frame waits at most this long for the status answer to the one before, longer
// where answers have come slowly before (a slow link); a terminal that lets it pass
// is asked no more, until a late answer comes after all.
constexpr Duration status_patience = 1s;
constexpr Duration slow_status_patience = 5s;
// How long a frame under way may hold up a stop (Ctrl+Z) when the terminal reads nothing.
constexpr Duration stop_patience = 500ms;
constexpr std::string_view status_request = "\x1b[5n";
constexpr std::string_view status_answer = "\x1b[0n";
// The palette entry 0 query and a status request, fenced by device attributes: a
// terminal answers in order, so an attributes answer without a status answer before
// it says status requests go unanswered there (st).
constexpr std::string_view probe_request = "\x1b]4;0;?\x1b\\\x1b[5n\x1b[c";
// Input that may be the start of an answer is held at most this long, then it is keys.
constexpr Duration hold_patience = 250ms;

const char* environment(const char* name) {
    return std::getenv(name);
}

KeyDecoder::Flavour flavour_from(const char* term) {
    return KeyDecoder::flavour_of(term != nullptr ? term : "");
}

Frame frame_of(const Display& display) {
    return Frame{display.screen.page(), display.colours, display.blink_visible};
}

TerminalTraits traits_of_this_terminal(const TerminalInfo& info) {
    TerminalTraits traits = traits_from(environment);
    traits.back_colour_erase = info.back_colour_erase;
    traits.repeat = info.repeat;
    return traits;
}

// The column the cursor report in `answer` gives, 0 when there is none.
int reported_column(std::string_view answer) {
    const std::size_t at = answer.find("\x1b[");
    const std::size_t semi = answer.find(';', at);
    const std::size_t end = answer.find('R', semi);
    if (at == std::string_view::npos || semi == std::string_view::npos ||
        end == std::string_view::npos) {
        return 0;
    }
    return std::atoi(std::string(answer.substr(semi + 1, end - semi - 1)).c_str());
}

// The length of the palette answer at the front of `s` (ESC ] 4 ; n ; rgb:r/g/b and
// its end: BEL, ST, or urxvt's lone ESC), 0 while more of it may follow. It ends where
// its form ends, so an answer broken off swallows no key.
std::size_t palette_answer_length(std::string_view s) {
    constexpr std::size_t longest = 48;
    std::size_t i = 4;  // past ESC ] 4 ;
    while (i < s.size() && i < longest &&
           std::string_view("0123456789abcdefABCDEF;:/rg").find(s[i]) != std::string_view::npos) {
        ++i;
    }
    if (i == s.size()) return 0;
    if (s[i] == '\a') return i + 1;
    if (s[i] != '\x1b') return i;
    if (i + 1 == s.size()) return 0;
    if (s[i + 1] == '\\') return i + 2;
    // A lone ESC ends a whole answer (urxvt); one that breaks off a part begins a key.
    const bool whole = std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(i), '/') == 2;
    return whole ? i + 1 : i;
}

// What was typed among the answers to the UTF-8 question: the input less the cursor
// report (ESC [ n ; n R) and the device attributes (ESC [ ? ... c).
std::string keys_among(std::string_view answer) {
    std::string keys;
    std::size_t i = 0;
    while (i < answer.size()) {
        if (answer.substr(i).starts_with("\x1b[")) {
            std::size_t j = i + 2;
            const bool attributes = j < answer.size() && answer[j] == '?';
            if (attributes) ++j;
            while (j < answer.size() &&
                   ((answer[j] >= '0' && answer[j] <= '9') || answer[j] == ';')) {
                ++j;
            }
            if (j < answer.size() && answer[j] == (attributes ? 'c' : 'R')) {
                i = j + 1;
                continue;
            }
        }
        keys += answer[i++];
    }
    return keys;
}

// Hands decoded keys to the keyboard; whether there were any.
bool push_all(const std::vector<KeyEvent>& keys, Keyboard& keyboard) {
    for (const KeyEvent& key : keys) keyboard.push(key);
    return !keys.empty();
}

}  // namespace

TerminalBackend::TerminalBackend(Clock& clock)
    : clock_(clock),
      terminfo_(read_terminfo_from_environment()),
      decoder_(flavour_from(std::getenv("TERM"))),
      traits_(traits_of_this_terminal(terminfo_)),
      renderer_(traits_) {
    decoder_.use_terminal_keys(terminfo_.keys);
    if (!utf8_locale(environment)) {
        // Is the terminal UTF-8 anyway? A two-byte character moves it one column or two.
        const std::string answer =
            session_.ask("\r\xc3\xa9\x1b[6n",
                         std::chrono::duration_cast<std::chrono::milliseconds>(probe_patience));
        const int column = reported_column(answer);
        typed_early_ = keys_among(answer);
        session_.write_all("\r\x1b[K");
        if (column == 3) throw std::runtime_error(not_utf8_message(environment));
    }
    session_.enter();
    if (traits_.linux_console) {
        session_.write_all(linux_pc_palette());
        palette_back_ = linux_palette_reset;
        update_give_back();
    } else {
        session_.write_all(probe_request);
    }
    probe_until_ = clock_.now() + probe_patience;
    grow();
    const auto [rows, columns] = session_.size();
    renderer_.resize(rows, columns);
}

void TerminalBackend::update_give_back() {
    session_.set_give_back(palette_back_ + size_back_);
}

void TerminalBackend::grow() {
    const auto [rows, columns] = session_.size();
    if ((rows >= screen_rows && columns >= screen_columns) || traits_.linux_console ||
        inside_multiplexer(environment)) {
        return;  // a pane or a console cannot be grown from inside
    }
    size_back_ = "\x1b[8;" + std::to_string(rows) + ';' + std::to_string(columns) + 't';
    update_give_back();
    const int want_rows = std::max(rows, screen_rows),
              want_columns = std::max(columns, screen_columns);
    session_.write_all("\x1b[8;" + std::to_string(want_rows) + ';' + std::to_string(want_columns) +
                       't');
    const auto until = clock_.now() + 300ms;
    while (clock_.now() < until) {
        const auto [r, c] = session_.size();
        if (r >= want_rows && c >= want_columns) break;
        pollfd signals{session_.signal_fd(), POLLIN, 0};
        ::poll(&signals, 1, 20);
    }
}

void TerminalBackend::handle_signals() {
    const TerminalSession::Signals s = session_.take_signals();
    if (s.stop) {
        // The frame under way gets a moment to go; a terminal that reads nothing must
        // not keep the game from stopping, so then CAN ends its half-sent sequence.
        const Duration until = clock_.now() + stop_patience;
        while (!unsent_.empty() && clock_.now() < until) {
            unsent_.erase(0, session_.write_some(unsent_));
            pollfd out{session_.output_fd(), POLLOUT, 0};
            if (!unsent_.empty()) ::poll(&out, 1, 20);
        }
        if (!unsent_.empty()) session_.write_some("\x18");
        unsent_.clear();
        awaiting_status_ = false;
        session_.leave();
        std::raise(SIGSTOP);  // the shell's job control takes over until SIGCONT
        session_.enter();
    } else if (s.continued) {
        session_.enter();  // stopped from outside: the modes may be anyone's now
    }
    if ((s.stop || s.continued) && traits_.linux_console) {
        session_.write_all(linux_pc_palette());  // leaving gave the console its own back
    }
    if (s.stop || s.continued || s.resized) {
        const auto [rows, columns] = session_.size();
        renderer_.resize(rows, columns);
        gate_.forget();
    }
}

Duration TerminalBackend::status_deadline() const {
    return status_asked_at_ + (budget_ == SIZE_MAX ? status_patience : slow_status_patience);
}

bool TerminalBackend::present(const Display& display, Duration now) {
    if (!unsent_.empty()) {
        unsent_.erase(0, session_.write_some(unsent_));
        if (!unsent_.empty()) return false;
    }
    if (awaiting_status_ && answers_) {
        if (now < status_deadline()) return false;
        answers_ = false;  // still awaited, so a late answer is taken out, not typed
    }
    if (renderer_.complete() && !gate_.changed(display)) {
        return true;
    }
    // A frame sent in parts goes on at once.
    if (renderer_.complete() && !gate_.due(now)) {
        return false;
    }
    std::string out = renderer_.render(frame_of(display), answers_ ? budget_ : SIZE_MAX);
    gate_.shown(display);
    if (!out.empty()) {
        if (answers_ && !awaiting_status_) {
            out += status_request;
            awaiting_status_ = true;
            status_asked_at_ = now;
            asked_after_ = out.size();
        }
        unsent_ = out.substr(session_.write_some(out));
        gate_.sent(now);
    }
    return unsent_.empty();
}

std::string TerminalBackend::take_answers(const std::string& bytes, Duration now) {
    if (!held_input_.empty() && bytes.empty() && now >= held_since_ + hold_patience) {
        // No answer ever ended it: a part of a palette answer is dropped, the rest is keys.
        std::string keys = held_input_.starts_with("\x1b]") ? std::string() : held_input_;
        held_input_.clear();
        return keys;
    }
    // What was held before and is still unfinished keeps its time.
    const Duration held_from = held_input_.empty() ? now : held_since_;
    const std::string in = held_input_ + bytes;
    held_input_.clear();
    std::string keys;
    bool palette_answered = false;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::string_view rest = std::string_view(in).substr(i);
        if (rest.size() < 2 || rest[0] != '\x1b' || (rest[1] != '[' && rest[1] != ']')) {
            keys += in[i++];
            continue;
        }
        if (rest[1] == ']') {
            // Only the palette answer to the question at start is taken; other strings
            // are the decoder's, and so is everything once the question is given up (an
            // Alt+] typed later must not hold back the keys after it).
            if (!probing_ ||
                (!rest.starts_with("\x1b]4;") && !std::string_view("\x1b]4;").starts_with(rest))) {
                keys += in[i++];
                continue;
            }
            const std::size_t length = rest.size() < 4 ? 0 : palette_answer_length(rest);
            if (length == 0) {
                held_since_ = i == 0 ? held_from : now;  // the rest of it is on its way
                held_input_ = rest;
                break;
            }
            palette_answered = palette_answered || probing_;
            i += length;
            continue;
        }
        std::size_t j = 2;
        while (j < rest.size() &&
               ((rest[j] >= '0' && rest[j] <= '9') || rest[j] == ';' || rest[j] == '?')) {
            ++j;
        }
        if (j >= rest.size()) {
            if (probing_ || awaiting_status_) {
                held_since_ = i == 0 ? held_from : now;
                held_input_ = rest;
                break;
            }
            keys += rest;
            break;
        }
        const std::string_view sequence = rest.substr(0, j + 1);
        if (sequence == status_answer) {
            if (probing_) status_answered_ = true;
            if (awaiting_status_) {
                answers_ = true;  // late, perhaps, but it answers: frames are paced again
                // A slow reader sets the size of the parts; a fast one lifts the limit.
                const double seconds =
                    std::chrono::duration<double>(now - status_asked_at_).count();
                budget_ = seconds < 0.05
                              ? SIZE_MAX
                              : std::max<std::size_t>(
                                    256, static_cast<std::size_t>(
                                             static_cast<double>(asked_after_) * 0.1 / seconds));
            }
            awaiting_status_ = false;
        } else if (rest[2] == '?' && rest[j] == 'c') {
            // Device attributes: every question before it has been answered.
            answers_ = status_answered_;
            probing_ = false;
        } else if (!(probing_ && rest[j] == 'R')) {
            keys += sequence;
        }
        i += sequence.size();
    }
    if (palette_answered) {
        traits_.mode = ColourMode::palette;
        const auto [rows, columns] = session_.size();
        renderer_ = Renderer(traits_, rows, columns);
        palette_back_ = palette_reset;
        update_give_back();
        gate_.forget();
    }
    if (probing_ && now >= probe_until_) probing_ = false;
    return keys;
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
    const std::string keys = take_answers(std::string(bytes, static_cast<std::size_t>(n)), now);
    return push_all(decoder_.feed(keys, now), keyboard);
}

void TerminalBackend::pump(const Display& display, Keyboard& keyboard, Duration deadline) {
    for (;;) {
        const Duration now = clock_.now();
        bool got_keys = false;
        if (!typed_early_.empty()) {
            got_keys = push_all(decoder_.feed(std::exchange(typed_early_, {}), now), keyboard);
        }
        if ((probing_ && now >= probe_until_) ||
            (!held_input_.empty() && now >= held_since_ + hold_patience)) {
            if (now >= probe_until_) probing_ = false;
            got_keys = push_all(decoder_.feed(take_answers("", now), now), keyboard) || got_keys;
        }
        got_keys = push_all(decoder_.advance(now), keyboard) || got_keys;
        const bool drawn = present(display, now);

        Duration wake = deadline;
        if (const auto t = decoder_.wake_at()) {
            wake = std::min(wake, *t);
        }
        if (probing_) {
            wake = std::min(wake, probe_until_);
        }
        if (!held_input_.empty()) {
            wake = std::min(wake, held_since_ + hold_patience);
        }
        if (!drawn && unsent_.empty()) {
            wake =
                std::min(wake, awaiting_status_ && answers_ ? status_deadline() : gate_.next_at());
        }
        const Duration wait = got_keys ? Duration{0} : std::max(wake - now, Duration{0});
        const timespec timeout{static_cast<std::time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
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
    try {
        session_.write_all(unsent_);  // a half-sent frame ends before anything else
        unsent_.clear();
        session_.leave();
        session_.write_all(text);
    } catch (const TerminalLost&) {
        // Gone already: there is nobody to show it to.
    }
}

}  // namespace quimble
