// Holding the terminal: raw mode, the alternate screen, a hidden cursor, no autowrap
// and bracketed paste while the game runs, everything as it was afterwards, on every
// way out.
//
// Every signal whose default action ends the program gives the terminal back right
// in the handler, with async-signal-safe calls only, and then takes its default
// action. The way back never waits long for a terminal that has stopped reading: what
// finds no room is given up, and the modes are put back all the same. Resize, stop
// and continue only wake the program through a pipe; the work is done outside the
// handler.
//
// Output goes through a descriptor of its own that never blocks, so a terminal that
// reads slowly holds nothing up; the caller keeps what the terminal did not take yet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quimble {

// The terminal went away (hung up, closed): the program cannot go on.
struct TerminalLost {};

class TerminalSession {
public:
    // Takes over standard input and output in raw mode (enter() shows the game's
    // screen); std::runtime_error when they are not a terminal.
    TerminalSession();
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Raw mode (no echo, no line editing, no signals from keys), alternate screen,
    // hidden cursor, autowrap off, bracketed paste.
    void enter();
    // The page cleared in the default colours (so a terminal without an alternate
    // screen is left clean), the give-back bytes, SGR reset, cursor shown, autowrap
    // on, bracketed paste off, main screen, as much of it as the terminal takes
    // without a wait of more than 250 ms; then the saved terminal modes.
    void leave();
    bool entered() const { return entered_; }
    // What else the terminal gets back on every way out, signals included: its own
    // palette, its size. At most 1536 bytes; written after the page is cleared.
    void set_give_back(std::string_view bytes);

    int input_fd() const;
    int output_fd() const { return out_fd_; }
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
    // As much of `text` as the terminal takes now, without waiting; the count taken.
    // TerminalLost when the terminal is gone.
    std::size_t write_some(std::string_view text);
    // The whole text, waiting as long as the terminal needs; TerminalLost when it is gone.
    void write_all(std::string_view text);
    // The Linux console's 16 colours (red, green, blue each) as its colour map has them
    // (GIO_CMAP), in the order ESC ] P numbers them; nullopt where the terminal is no
    // console of this machine.
    std::optional<std::array<std::array<std::uint8_t, 3>, 16>> console_colour_map() const;

private:
    void set_raw();
    bool entered_ = false;
    bool raw_ = false;
    int out_fd_ = -1;
};

}  // namespace quimble
