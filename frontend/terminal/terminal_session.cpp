// The terminal held and given back: the modes set and restored, the way back kept
// ready for the signal handlers, and output through a descriptor that never blocks.
#include "frontend/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "frontend/terminal/nonblocking_write.h"

namespace quimble {

namespace {

constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h";
// CAN first: it ends any sequence a slow terminal got only half of when a signal came.
constexpr std::string_view clear_sequence = "\x18\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view leave_sequence = "\x1b[0m\x1b[?2004l\x1b[?25h\x1b[?7h\x1b[?1049l";

// What the handlers need, set up before any handler is installed. The whole way back
// is one buffer, so a handler writes it with a single call.
termios saved_modes;
volatile std::sig_atomic_t terminal_held = 0;
// The game's screen is up: before it is (the questions at start), the way back must not
// clear the shell's screen.
volatile std::sig_atomic_t screen_held = 0;
int wake_pipe[2] = {-1, -1};
// Where the way back goes: the session's own output once it has one.
volatile std::sig_atomic_t give_back_fd = STDOUT_FILENO;
// How long the way back waits for room in a terminal that takes nothing: a signal
// must still end or stop the game when the terminal has stopped reading.
constexpr int give_back_patience_ms = 250;
std::terminate_handler previous_terminate = nullptr;
// Two buffers: a new way back is written into the one not in use, then the index
// flips, so a handler on any thread reads a whole one.
char give_back_bytes[2][2048];
std::sig_atomic_t give_back_lengths[2] = {0, 0};
volatile std::sig_atomic_t give_back_index = 0;

// Every signal whose default action ends the process (KILL and STOP cannot be caught).
std::vector<int> ending_signals() {
    std::vector<int> s = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                          SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
    s.push_back(SIGSTKFLT);
#endif
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) s.push_back(n);
    return s;
}
constexpr std::array<int, 3> waking_signals = {SIGWINCH, SIGTSTP, SIGCONT};
std::array<struct sigaction, NSIG> old_actions{};

void compose_give_back(std::string_view extra) {
    std::string all;
    all += clear_sequence;
    all += extra;
    all += leave_sequence;
    const int next = 1 - give_back_index;
    const std::size_t n = std::min(all.size(), sizeof give_back_bytes[next]);
    std::memcpy(give_back_bytes[next], all.data(), n);
    give_back_lengths[next] = static_cast<std::sig_atomic_t>(n);
    give_back_index = next;
}

// Async-signal-safe: write_without_blocking() and tcsetattr() only.
void give_back_now() {
    if (terminal_held) {
        terminal_held = 0;
        if (screen_held) {
            screen_held = 0;
            const int i = give_back_index;
            write_without_blocking(
                give_back_fd, {give_back_bytes[i], static_cast<std::size_t>(give_back_lengths[i])},
                give_back_patience_ms);
        }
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

// Changes to what the handlers read happen with the signals held back.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// A second open of the terminal, so that non-blocking output does not change the
// descriptor the shell shares with us.
int open_output() {
    char path[256];
    if (::ttyname_r(STDOUT_FILENO, path, sizeof path) == 0) {
        const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) return fd;
    }
    return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);  // shares the blocking mode: still works
}

// The saved modes back at once: TCSAFLUSH would first wait for the terminal to take
// all output, which one that has stopped reading never does. Keys the game never read
// would otherwise land at the shell's prompt.
void restore_modes() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    ::tcflush(STDIN_FILENO, TCIFLUSH);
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
    out_fd_ = open_output();
    if (out_fd_ >= 0) give_back_fd = out_fd_;
    compose_give_back("");
    struct sigaction ending {};
    ending.sa_handler = on_ending_signal;
    ending.sa_flags = SA_RESETHAND;
    sigemptyset(&ending.sa_mask);
    for (const int s : ending_signals()) {
        ::sigaction(s, nullptr, &old_actions[s]);
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (old_actions[s].sa_handler != SIG_IGN) {
            ::sigaction(s, &ending, nullptr);
        }
    }
    struct sigaction waking {};
    waking.sa_handler = on_waking_signal;
    waking.sa_flags = SA_RESTART;
    sigemptyset(&waking.sa_mask);
    for (const int s : waking_signals) {
        ::sigaction(s, &waking, &old_actions[s]);
    }
    previous_terminate = std::set_terminate(on_terminate);
    set_raw();
}

TerminalSession::~TerminalSession() {
    leave();
    std::set_terminate(previous_terminate);
    for (const int s : ending_signals()) {
        ::sigaction(s, &old_actions[s], nullptr);
    }
    for (const int s : waking_signals) {
        ::sigaction(s, &old_actions[s], nullptr);
    }
    ::close(wake_pipe[0]);
    ::close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
    give_back_fd = STDOUT_FILENO;
    if (out_fd_ >= 0) ::close(out_fd_);
}

void TerminalSession::set_give_back(std::string_view bytes) {
    const SignalsHeld held;
    compose_give_back(bytes.substr(0, 1536));
}

void TerminalSession::enter() {
    set_raw();
    entered_ = true;
    screen_held = 1;
    write_all(enter_sequence);
}

void TerminalSession::set_raw() {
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
    raw_ = true;
}

void TerminalSession::leave() {
    if (!entered_) {
        if (raw_) restore_modes();
        raw_ = false;
        terminal_held = 0;
        return;
    }
    entered_ = false;
    raw_ = false;
    // The handlers stay armed until the terminal is back: a signal that comes meanwhile
    // gives it back once more (the CAN first), which does no harm. Without the CAN: the
    // caller finished any frame it had begun. A terminal gone, or one that takes nothing,
    // gets what it takes; the modes are still put back.
    const int i = give_back_index;
    write_without_blocking(
        out_fd_, {give_back_bytes[i] + 1, static_cast<std::size_t>(give_back_lengths[i]) - 1},
        give_back_patience_ms);
    restore_modes();
    screen_held = 0;
    terminal_held = 0;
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

std::size_t TerminalSession::write_some(std::string_view text) {
    std::size_t taken = 0;
    while (taken < text.size()) {
        const ssize_t n = ::write(out_fd_, text.data() + taken, text.size() - taken);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            throw TerminalLost{};
        }
    }
    return taken;
}

void TerminalSession::write_all(std::string_view text) {
    while (!text.empty()) {
        text.remove_prefix(write_some(text));
        if (!text.empty()) {
            // No time limit: until the terminal takes more or is gone.
            pollfd out{out_fd_, POLLOUT, 0};
            if (::ppoll(&out, 1, nullptr, nullptr) < 0 && errno != EINTR) throw TerminalLost{};
            if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) throw TerminalLost{};
        }
    }
}

std::optional<std::array<std::array<std::uint8_t, 3>, 16>> TerminalSession::console_colour_map()
    const {
    std::array<std::array<std::uint8_t, 3>, 16> map{};
    if (::ioctl(out_fd_, GIO_CMAP, map.data()) != 0) return std::nullopt;
    return map;
}

}  // namespace quimble
