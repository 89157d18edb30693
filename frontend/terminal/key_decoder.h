// Turns the bytes a terminal sends into PC key events.
//
// Pure: fed bytes and the time they arrived, it returns the keys they complete. It
// knows the sequences of xterm, VTE, kitty (legacy and CSI u), rxvt, st, tmux and
// the Linux console, and the key strings of the terminal's terminfo entry. A lone
// ESC becomes Escape once nothing has followed it for escape_timeout; a sequence
// once begun is waited for until its end, however slowly it comes. Unknown or broken
// sequences are dropped whole, and so are mouse and focus reports, terminal strings
// (OSC, DCS, APC, PM) and bracketed pastes; a paste whose end never comes is given up
// after a bound.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/clock.h"
#include "console/keyboard.h"

namespace quimble {

class KeyDecoder {
public:
    // Long enough for the rest of a sequence to follow its ESC, short enough not to be felt.
    static constexpr Duration escape_timeout = std::chrono::milliseconds(30);

    // Past this many bytes a CSI sequence is no key: the rest of it is dropped unkept.
    static constexpr std::size_t longest_csi = 64;

    // A paste whose end marker has not come this long after its start has lost it (or
    // never meant to send it): it is given up once its bytes stop for paste_pause, and
    // what comes after is keys. Terminals send a paste at once; the bound leaves room
    // for a slow link, and the pause keeps one still arriving from being cut.
    static constexpr Duration paste_patience = std::chrono::seconds(4);
    static constexpr Duration paste_pause = std::chrono::milliseconds(250);

    // The Linux console numbers Shift+F1-F8 as F13-F20 (25~-34~); rxvt uses the same
    // numbers for Shift+F3-F10. st sends CSI P for Delete (and CSI M for Ctrl+Delete)
    // while its keypad is in normal mode.
    enum class Flavour { xterm, linux_console, st };
    explicit KeyDecoder(Flavour flavour = Flavour::xterm) : flavour_(flavour) {}
    // The flavour $TERM names (the table of terminals, terminals.cpp).
    static Flavour flavour_of(std::string_view term);

    // The terminal's own key strings by terminfo capability name (kf1-kf12, kdch1,
    // kent, kcuu1, ...): where one differs from what the built-in table reads, the
    // terminal's meaning wins.
    void use_terminal_keys(const std::map<std::string, std::string>& by_capability);

    // Bytes that arrived at `now`: the keys they complete, oldest first.
    std::vector<KeyEvent> feed(std::string_view bytes, Duration now);
    // Time passes: an ESC or a sequence left unfinished for escape_timeout is settled.
    std::vector<KeyEvent> advance(Duration now);
    // When advance() will next have something to settle, if ever.
    std::optional<Duration> wake_at() const;

private:
    // Each decode_* takes the bytes of one key from the front of `s` and returns how
    // many; 0 means wait for more (timed_ says whether the escape timeout may settle
    // it). When settling, what can only be finished by time is taken anyway.
    std::size_t decode(bool settle, std::vector<KeyEvent>& out);  // bytes used
    std::size_t decode_one(std::string_view s, bool settle, std::vector<KeyEvent>& out);
    std::size_t decode_escape(std::string_view s, bool settle, std::vector<KeyEvent>& out);
    std::size_t decode_alt_key(std::string_view s, bool settle, std::vector<KeyEvent>& out);
    std::size_t decode_ss3(std::string_view s, std::size_t body, bool alt, bool settle,
                           std::vector<KeyEvent>& out);
    std::size_t decode_csi(std::string_view s, std::size_t body, bool alt,
                           std::vector<KeyEvent>& out);
    std::size_t decode_terminal_key(std::string_view s, std::vector<KeyEvent>& out) const;
    std::size_t decode_utf8(std::string_view s, bool settle, std::vector<KeyEvent>& out);
    std::size_t skip_paste(std::string_view s);
    Duration paste_given_up_at() const {
        return std::max(paste_began_ + paste_patience, paste_last_ + paste_pause);
    }
    std::size_t skip_string(std::string_view s);
    std::size_t skip_long_csi(std::string_view s);
    std::size_t wait(bool timed) {
        timed_ = timed;
        return 0;
    }

    Flavour flavour_;
    std::vector<std::pair<std::string, KeyEvent>> terminal_keys_;
    std::string pending_;  // bytes of an unfinished key
    Duration pending_since_{0};
    bool timed_ = false;        // the escape timeout settles what is pending
    bool after_cr_ = false;     // CR LF is one Enter
    bool in_paste_ = false;     // between the bracketed-paste markers
    bool in_string_ = false;    // inside an OSC, DCS, APC or PM string
    bool in_long_csi_ = false;  // dropping the rest of an overlong CSI sequence
    Duration now_{0};           // when the bytes being decoded came
    Duration paste_began_{0};   // when the paste's start marker came
    Duration paste_last_{0};    // when its latest bytes came
};

}  // namespace quimble
