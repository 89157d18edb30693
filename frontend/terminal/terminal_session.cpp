#include "frontend/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace quimble {

namespace {

constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr std::string_view leave_sequence = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

// What the handlers need, set up before any handler is installed.
termios saved_modes;
volatile std::sig_atomic_t terminal_held = 0;
int wake_pipe[2] = {-1, -1};
std::terminate_handler previous_terminate = nullptr;

constexpr std::array<int, 9> ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT,
                                               SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::array<int, 3> waking_signals = {SIGWINCH, SIGTSTP, SIGCONT};
std::array<struct sigaction, ending_signals.size()> old_ending{};
std::array<struct sigaction, waking_signals.size()> old_waking{};

// Async-signal-safe: write() and tcsetattr() only.
void give_back_now() {
    if (terminal_held) {
        terminal_held = 0;
        [[maybe_unused]] auto n =
            ::write(STDOUT_FILENO, leave_sequence.data(), leave_sequence.size());
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    }
}

void on_ending_signal(int signal_number) {
    give_back_now();
    // SA_RESETHAND put the default action back; it happens when the handler returns.
    std::raise(signal_number);
}

void on_waking_signal(int signal_number) {
    const int saved_errno = errno;
    const auto byte = static_cast<char>(signal_number);
    [[maybe_unused]] auto n = ::write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void on_terminate() {
    give_back_now();
    if (previous_terminate) {
        previous_terminate();
    }
    std::abort();
}

}  // namespace

TerminalSession::TerminalSession() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    if (::tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
        throw std::runtime_error("cannot read the terminal's modes");
    }
    if (::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the signal pipe");
    }
    struct sigaction ending {};
    ending.sa_handler = on_ending_signal;
    ending.sa_flags = SA_RESETHAND;
    sigemptyset(&ending.sa_mask);
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        ::sigaction(ending_signals[i], nullptr, &old_ending[i]);
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (old_ending[i].sa_handler != SIG_IGN) {
            ::sigaction(ending_signals[i], &ending, nullptr);
        }
    }
    struct sigaction waking {};
    waking.sa_handler = on_waking_signal;
    waking.sa_flags = SA_RESTART;
    sigemptyset(&waking.sa_mask);
    for (std::size_t i = 0; i < waking_signals.size(); ++i) {
        ::sigaction(waking_signals[i], &waking, &old_waking[i]);
    }
    previous_terminate = std::set_terminate(on_terminate);
    enter();
}

TerminalSession::~TerminalSession() {
    leave();
    std::set_terminate(previous_terminate);
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        ::sigaction(ending_signals[i], &old_ending[i], nullptr);
    }
    for (std::size_t i = 0; i < waking_signals.size(); ++i) {
        ::sigaction(waking_signals[i], &old_waking[i], nullptr);
    }
    ::close(wake_pipe[0]);
    ::close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
}

void TerminalSession::enter() {
    termios raw = saved_modes;
    // What cfmakeraw does: bytes as typed, nothing echoed, Ctrl+C a character.
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    terminal_held = 1;
    entered_ = true;
    write_all(enter_sequence);
}

void TerminalSession::leave() {
    if (!entered_) {
        return;
    }
    entered_ = false;
    terminal_held = 0;
    try {
        write_all(leave_sequence);
    } catch (const TerminalLost&) {
        // Nothing to show it on; the modes are still worth putting back.
    }
    // Keys the game never read would otherwise land at the shell's prompt.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
}

int TerminalSession::input_fd() const {
    return STDIN_FILENO;
}

int TerminalSession::signal_fd() const {
    return wake_pipe[0];
}

TerminalSession::Signals TerminalSession::take_signals() {
    Signals s;
    char bytes[64];
    ssize_t n;
    while ((n = ::read(wake_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            s.resized = s.resized || bytes[i] == SIGWINCH;
            s.stop = s.stop || bytes[i] == SIGTSTP;
            s.continued = s.continued || bytes[i] == SIGCONT;
        }
    }
    return s;
}

std::pair<int, int> TerminalSession::size() const {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        return {25, 80};
    }
    return {ws.ws_row, ws.ws_col};
}

void TerminalSession::write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else {
            throw TerminalLost{};
        }
    }
}

}  // namespace quimble
