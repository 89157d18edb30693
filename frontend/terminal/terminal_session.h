// Holding the terminal: raw mode, the alternate screen, a hidden cursor and no
// autowrap while the game runs, everything as it was afterwards, on every way out.
//
// Signals that end the program (TERM, HUP, INT, QUIT and the crash signals) give
// the terminal back right in the handler, with async-signal-safe calls only, and
// then take their default action. Resize, stop and continue only wake the program
// through a pipe; the work is done outside the handler.
#pragma once

#include <string_view>
#include <utility>

namespace quimble {

// The terminal went away (hung up, closed): the program cannot go on.
struct TerminalLost {};

class TerminalSession {
public:
    // Takes over standard input and output; std::runtime_error when they are not a terminal.
    TerminalSession();
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Raw mode (no echo, no line editing, no signals from keys), alternate screen,
    // hidden cursor, autowrap off.
    void enter();
    // SGR reset, cursor shown, autowrap on, main screen, the saved terminal modes.
    void leave();
    bool entered() const { return entered_; }

    int input_fd() const;
    // Readable when a resize, stop or continue is waiting to be handled.
    int signal_fd() const;
    struct Signals {
        bool resized = false;
        bool stop = false;       // SIGTSTP: leave, stop, enter again
        bool continued = false;  // SIGCONT: someone else may have touched the modes
    };
    Signals take_signals();

    // rows, columns (25 x 80 when the terminal does not say).
    std::pair<int, int> size() const;
    // The whole text in one write; TerminalLost when the terminal is gone.
    void write_all(std::string_view text);

private:
    bool entered_ = false;
};

}  // namespace quimble
