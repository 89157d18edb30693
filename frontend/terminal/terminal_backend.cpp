#include "frontend/terminal/terminal_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "frontend/terminal/terminfo.h"

namespace quimble {

namespace {

KeyDecoder::Flavour flavour_from(const char* term) {
    return KeyDecoder::flavour_of(term != nullptr ? term : "");
}

Frame frame_of(const Display& display) {
    return Frame{display.screen.page(), display.colours, display.blink_visible};
}

}  // namespace

TerminalBackend::TerminalBackend(Clock& clock)
    : clock_(clock),
      decoder_(flavour_from(std::getenv("TERM"))),
      renderer_(colour_mode_from(std::getenv("COLORTERM"), std::getenv("TERM"))) {
    decoder_.use_terminal_keys(read_terminfo_from_environment().keys);
    const auto [rows, columns] = session_.size();
    renderer_.resize(rows, columns);
}

void TerminalBackend::handle_signals() {
    const TerminalSession::Signals s = session_.take_signals();
    if (s.stop) {
        session_.leave();
        std::raise(SIGSTOP);  // the shell's job control takes over until SIGCONT
        session_.enter();
    } else if (s.continued) {
        session_.enter();  // stopped from outside: the modes may be anyone's now
    }
    if (s.stop || s.continued || s.resized) {
        const auto [rows, columns] = session_.size();
        renderer_.resize(rows, columns);
        dirty_ = true;
    }
}

bool TerminalBackend::present(const Display& display, Duration now) {
    const bool changed = dirty_ || display.screen.generation() != shown_generation_ ||
                         display.colours != shown_colours_ || display.blink_visible != shown_blink_;
    if (!changed) {
        return true;
    }
    if (now < next_frame_at_) {
        return false;
    }
    const std::string out = renderer_.render(frame_of(display));
    dirty_ = false;
    shown_generation_ = display.screen.generation();
    shown_colours_ = display.colours;
    shown_blink_ = display.blink_visible;
    if (!out.empty()) {
        session_.write_all(out);
        next_frame_at_ = now + frame_interval;
    }
    return true;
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
    const auto keys = decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now);
    for (const KeyEvent& key : keys) {
        keyboard.push(key);
    }
    return !keys.empty();
}

void TerminalBackend::pump(const Display& display, Keyboard& keyboard, Duration deadline) {
    for (;;) {
        const Duration now = clock_.now();
        bool got_keys = false;
        for (const KeyEvent& key : decoder_.advance(now)) {
            keyboard.push(key);
            got_keys = true;
        }
        const bool drawn = present(display, now);

        Duration wake = deadline;
        if (const auto t = decoder_.wake_at()) {
            wake = std::min(wake, *t);
        }
        if (!drawn) {
            wake = std::min(wake, next_frame_at_);
        }
        const Duration wait = got_keys ? Duration{0} : std::max(wake - now, Duration{0});
        const timespec timeout{static_cast<std::time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
        pollfd fds[2] = {{session_.input_fd(), POLLIN, 0}, {session_.signal_fd(), POLLIN, 0}};
        if (::ppoll(fds, 2, &timeout, nullptr) < 0 && errno != EINTR) {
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
    session_.leave();
    const TextScreen& screen = display.screen;
    const std::string text =
        main_screen_text(frame_of(display), screen.cursor_row(), screen.cursor_column(),
                         colour_mode_from(std::getenv("COLORTERM"), std::getenv("TERM")));
    try {
        session_.write_all(text);
    } catch (const TerminalLost&) {
        // Gone already: there is nobody to show it to.
    }
}

}  // namespace quimble
