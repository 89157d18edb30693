// Turns the bytes a terminal sends into PC key events.
//
// Pure: fed bytes and the time they arrived, it returns the keys they complete. It
// knows the sequences of xterm, VTE, kitty (legacy mode), rxvt, tmux and the Linux
// console. A lone ESC becomes Escape once nothing has followed it for
// escape_timeout; an unknown or broken sequence is dropped whole, and so are
// mouse, focus and bracketed-paste reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/keyboard.h"

namespace quimble {

class KeyDecoder {
public:
    // Long enough for the rest of a sequence to follow its ESC, short enough not to be felt.
    static constexpr Duration escape_timeout = std::chrono::milliseconds(30);

    // The Linux console numbers Shift+F1-F8 as F13-F20 (25~-34~); rxvt uses the same
    // numbers for Shift+F3-F10.
    enum class Flavour { xterm, linux_console };
    explicit KeyDecoder(Flavour flavour = Flavour::xterm) : flavour_(flavour) {}

    // Bytes that arrived at `now`: the keys they complete, oldest first.
    std::vector<KeyEvent> feed(std::string_view bytes, Duration now);
    // Time passes: an ESC or a sequence left unfinished for escape_timeout is settled.
    std::vector<KeyEvent> advance(Duration now);
    // When advance() will next have something to settle, if ever.
    std::optional<Duration> wake_at() const;

private:
    std::size_t decode(bool settle, std::vector<KeyEvent>& out);  // bytes used
    std::size_t decode_one(std::string_view s, bool settle, std::vector<KeyEvent>& out);
    std::size_t decode_escape(std::string_view s, bool settle, std::vector<KeyEvent>& out);
    std::size_t decode_utf8(std::string_view s, bool settle, std::vector<KeyEvent>& out);
    std::size_t skip_paste(std::string_view s, bool settle);

    Flavour flavour_;
    std::string pending_;  // bytes of an unfinished key
    Duration pending_since_{0};
    bool after_cr_ = false;  // CR LF is one Enter
    bool in_paste_ = false;  // between the bracketed-paste markers
};

}  // namespace quimble
