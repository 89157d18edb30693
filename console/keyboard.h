// The PC keyboard as the BIOS delivers it: a buffer of key events (a character, or a
// special key with its scan code), soft-key texts for F1-F12 and the expansion of the
// text being delivered, shared by poll_key and read_key.
//
// Also the PC's key rules (bios_key), so that every front end turns a key and its
// modifiers into the same event.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace quimble {

struct KeyEvent {
    enum class Kind : std::uint8_t { character, special };
    Kind kind;
    std::uint8_t code;  // the character's code page 437 code, or the scan code

    static constexpr KeyEvent character(std::uint8_t c) { return {Kind::character, c}; }
    static constexpr KeyEvent special(std::uint8_t scan) { return {Kind::special, scan}; }
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Scan codes of the special keys the game's keyboard recognises.
namespace scan_code {
// F1-F10 are 3Bh-44h; F11, F12 85h, 86h.
constexpr std::uint8_t function_key(int n) {
    return static_cast<std::uint8_t>(n <= 10 ? 0x3A + n : 0x84 + (n - 10));
}
// Shift+F1-F10 54h-5Dh, Shift+F11/F12 87h/88h.
constexpr std::uint8_t shift_function_key(int n) {
    return static_cast<std::uint8_t>(n <= 10 ? 0x53 + n : 0x86 + (n - 10));
}
// Ctrl+F1-F10 5Eh-67h, Ctrl+F11/F12 89h/8Ah.
constexpr std::uint8_t ctrl_function_key(int n) {
    return static_cast<std::uint8_t>(n <= 10 ? 0x5D + n : 0x88 + (n - 10));
}
// Alt+F1-F10 68h-71h, Alt+F11/F12 8Bh/8Ch.
constexpr std::uint8_t alt_function_key(int n) {
    return static_cast<std::uint8_t>(n <= 10 ? 0x67 + n : 0x8A + (n - 10));
}

inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t ctrl_left = 0x73;
inline constexpr std::uint8_t ctrl_right = 0x74;
inline constexpr std::uint8_t ctrl_end = 0x75;
inline constexpr std::uint8_t ctrl_page_down = 0x76;
inline constexpr std::uint8_t ctrl_home = 0x77;
inline constexpr std::uint8_t ctrl_page_up = 0x84;
inline constexpr std::uint8_t shift_tab = 0x0F;
inline constexpr std::uint8_t ctrl_2 = 0x03;
inline constexpr std::uint8_t ctrl_print_screen = 0x72;
// Alt+1-Alt+9 78h-80h, Alt+0 81h.
constexpr std::uint8_t alt_digit(char d) {
    return static_cast<std::uint8_t>(d == '0' ? 0x81 : 0x77 + (d - '0'));
}
inline constexpr std::uint8_t alt_minus = 0x82;
inline constexpr std::uint8_t alt_equals = 0x83;
// Alt+letter: the letter key's own scan code ('a'-'z' or 'A'-'Z').
std::uint8_t alt_letter(char letter);
}  // namespace scan_code

// Whether a scan code is one of the recognised special keys.
bool is_recognised_special(std::uint8_t scan);

// The PC's key rules, for every front end: what the BIOS delivers for a key pressed
// with modifiers. It looks at Alt first, then Ctrl, then Shift; Shift on a cursor or
// editing key gives the plain key; only some keys have a Ctrl or an Alt form, and
// for the others the result is nothing (the PC has no code the game could see).
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The keys that are not typed as text (bios_key relies on this order).
// clang-format off
enum class PcKey : std::uint8_t {
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    home, up, page_up, left, right, end, down, page_down, insert, del,
    enter, escape, backspace, tab, print_screen
};
// clang-format on
// F1-F12 by number.
constexpr PcKey pc_function_key(int n) {
    return static_cast<PcKey>(static_cast<int>(PcKey::f1) + n - 1);
}

// The event for a named key with modifiers, or nothing.
std::optional<KeyEvent> bios_key(PcKey key, KeyModifiers mods);
// A key of the main block, named by the character it types without Shift ('a'-'z',
// '0'-'9', punctuation, ' '). Without Ctrl or Alt: that character (a letter in upper
// case with Shift; other shifted characters are the layout's, so pass the text).
std::optional<KeyEvent> bios_key(char unshifted, KeyModifiers mods);

class Keyboard {
public:
    // The BIOS buffer's size: a key that arrives while this many wait is dropped.
    static constexpr std::size_t capacity = 15;

    // A key arrives (oldest is delivered first). False when the buffer was full and
    // the key is dropped. A soft-key text being delivered takes no room in it.
    bool push(KeyEvent key);
    // How many keys have arrived so far, the dropped ones too: a player is there.
    std::uint64_t keys_arrived() const { return keys_arrived_; }

    // "" when nothing is waiting; one character for a character key or the next byte of
    // a soft-key text; code 0 and the scan code for a recognised special key.
    std::string poll_key();
    // One character if a key can be delivered now: the character, the next soft-key
    // byte, or code 0 for a special key (its scan code is dropped). Nothing otherwise.
    std::optional<char> read_key_now();
    // Whether a key or a soft-key byte is waiting to be delivered.
    bool key_waiting() const;

    // number: 1-10 for F1-F10, 30 for F11, 31 for F12. Keeps the first 15 bytes; an
    // empty text removes the key's text. Returns false (changing nothing) for any other number.
    bool set_soft_key(int number, std::string_view text);

    // Drops every buffered key and the rest of a soft-key text.
    void discard_pending();

private:
    std::deque<KeyEvent> buffer_;
    std::array<std::string, 12> soft_keys_;     // F1-F12
    std::string expansion_;                     // unread rest of the text being delivered
    std::optional<std::uint8_t> last_special_;  // scan code of the special key just taken
    std::uint64_t keys_arrived_ = 0;
};

}  // namespace quimble
