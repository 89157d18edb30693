#include "frontend/web/browser_keys.h"

#include "console/cp437.h"
#include "console/utf8.h"

namespace quimble {

namespace {

struct Navigation {
    std::string_view key;
    std::uint8_t plain;
    std::uint8_t with_ctrl;  // 0: the PC has no Ctrl form
};

// The keypad's keys with Num Lock off arrive under these same names.
constexpr Navigation navigation[] = {
    {"Home", scan_code::home, scan_code::ctrl_home},
    {"ArrowUp", scan_code::up, 0},
    {"PageUp", scan_code::page_up, scan_code::ctrl_page_up},
    {"ArrowLeft", scan_code::left, scan_code::ctrl_left},
    {"ArrowRight", scan_code::right, scan_code::ctrl_right},
    {"End", scan_code::end, scan_code::ctrl_end},
    {"ArrowDown", scan_code::down, 0},
    {"PageDown", scan_code::page_down, scan_code::ctrl_page_down},
    {"Insert", scan_code::insert, 0},
    {"Delete", scan_code::del, 0},
};

std::optional<KeyEvent> character(int c) {
    return KeyEvent::character(static_cast<std::uint8_t>(c));
}
std::optional<KeyEvent> special(std::uint8_t scan) {
    return KeyEvent::special(scan);
}

// The one character a printable key types, if `key` is one.
std::optional<char32_t> typed(std::string_view key) {
    std::size_t at = 0;
    const auto c = next_code_point(key, at);
    if (!c || at != key.size()) return std::nullopt;
    return c;
}

// F1-F12 from "F1"-"F12".
int function_number(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
    int n = 0;
    for (const char c : key.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? n : 0;
}

}  // namespace

std::optional<KeyEvent> key_from_browser(const BrowserKeyPress& press) {
    if (press.meta) return std::nullopt;
    const bool ctrl = press.ctrl && !press.altgraph;
    const bool alt = press.alt && !press.altgraph;
    const bool shift = press.shift;
    const std::string_view key = press.key;

    if (const int n = function_number(key)) {
        // The BIOS looks at Alt first, then Ctrl, then Shift.
        return special(alt     ? scan_code::alt_function_key(n)
                       : ctrl  ? scan_code::ctrl_function_key(n)
                       : shift ? scan_code::shift_function_key(n)
                               : scan_code::function_key(n));
    }
    for (const Navigation& n : navigation) {
        if (key != n.key) continue;
        if (alt) return std::nullopt;
        if (ctrl) return n.with_ctrl != 0 ? special(n.with_ctrl) : std::nullopt;
        return special(n.plain);  // Shift gives the plain key, as on the PC
    }
    if (key == "Enter") return alt ? std::nullopt : character(ctrl ? 10 : 13);
    if (key == "Backspace") return alt ? std::nullopt : character(ctrl ? 127 : 8);
    if (key == "Escape") return alt ? std::nullopt : character(27);
    if (key == "Tab") {
        if (alt || ctrl) return std::nullopt;
        return shift ? special(scan_code::shift_tab) : character(9);
    }
    if (key == "PrintScreen") {
        return ctrl && !alt ? special(scan_code::ctrl_print_screen) : std::nullopt;
    }

    const auto c = typed(key);
    if (!ctrl && !alt) {
        if (!c) return std::nullopt;  // Shift, Dead, Unidentified and the like
        if (*c >= 0x20 && *c < 0x7F) return character(static_cast<int>(*c));
        if (const auto byte = cp437_byte(*c); byte && *byte >= 0x80) return character(*byte);
        return std::nullopt;
    }

    // The top row by place, as the PC's scan codes are.
    const std::string_view code = press.code;
    if (code.size() == 6 && code.starts_with("Digit")) {
        const char digit = code[5];
        if (alt) return special(scan_code::alt_digit(digit));
        if (digit == '2') return special(scan_code::ctrl_2);
        if (digit == '6') return character(30);
        return std::nullopt;
    }
    if (code == "Minus") return alt ? special(scan_code::alt_minus) : character(31);
    if (code == "Equal") return alt ? special(scan_code::alt_equals) : std::nullopt;

    // Letters by what the layout makes of the key; a layout without Latin letters
    // gives them by place.
    char letter = 0;
    if (c && *c < 0x80 && ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))) {
        letter = static_cast<char>(*c | 0x20);
    } else if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        letter = static_cast<char>(code[3] | 0x20);
    }
    if (letter != 0) {
        if (alt) return special(scan_code::alt_letter(letter));
        return character(letter - 'a' + 1);
    }
    if (!alt && c) {
        if (*c == '[') return character(27);
        if (*c == '\\') return character(28);
        if (*c == ']') return character(29);
    }
    return std::nullopt;
}

bool game_reads(const BrowserKeyPress& press) {
    if (!key_from_browser(press)) return false;
    if ((press.ctrl || press.alt) && !press.altgraph) return false;
    const std::string_view key = press.key;
    return typed(key).has_value() || key == "Enter" || key == "Backspace" || key == "Escape" ||
           key == "Tab" || key == "F1";
}

}  // namespace quimble
