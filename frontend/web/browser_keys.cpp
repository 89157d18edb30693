// The tables of the browser's named keys and the PC's rules (bios_key) applied to them;
// typed characters come through the one UTF-8 decoder.
#include "frontend/web/browser_keys.h"

#include "console/cp437.h"
#include "console/utf8.h"

namespace quimble {

namespace {

struct Named {
    std::string_view key;
    PcKey pc;
};

// The keypad's keys with Num Lock off arrive under these same names.
constexpr Named named[] = {
    {"Home", PcKey::home},
    {"ArrowUp", PcKey::up},
    {"PageUp", PcKey::page_up},
    {"ArrowLeft", PcKey::left},
    {"ArrowRight", PcKey::right},
    {"End", PcKey::end},
    {"ArrowDown", PcKey::down},
    {"PageDown", PcKey::page_down},
    {"Insert", PcKey::insert},
    {"Delete", PcKey::del},
    {"Enter", PcKey::enter},
    {"Backspace", PcKey::backspace},
    {"Escape", PcKey::escape},
    {"Tab", PcKey::tab},
    {"PrintScreen", PcKey::print_screen},
};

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

std::optional<PcKey> named_key(std::string_view key) {
    if (const int n = function_number(key)) return pc_function_key(n);
    for (const Named& n : named) {
        if (key == n.key) return n.pc;
    }
    return std::nullopt;
}

// The main block's key as the character it types unshifted: the top row by place, as
// the PC's scan codes are, the letters and brackets by what the layout makes of them
// (a layout without Latin letters gives them by place).
std::optional<char> main_block_key(const BrowserKeyPress& press, std::optional<char32_t> c) {
    const std::string_view code = press.code;
    if (code.size() == 6 && code.starts_with("Digit")) return code[5];
    if (code == "Minus") return '-';
    if (code == "Equal") return '=';
    if (c && ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))) {
        return static_cast<char>(*c | 0x20);
    }
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<char>(code[3] | 0x20);
    }
    if (c && (*c == '[' || *c == '\\' || *c == ']')) return static_cast<char>(*c);
    return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> key_from_browser(const BrowserKeyPress& press) {
    if (press.meta) return std::nullopt;
    const KeyModifiers mods{press.shift, press.ctrl && !press.altgraph,
                            press.alt && !press.altgraph};
    if (const auto key = named_key(press.key)) return bios_key(*key, mods);

    const auto c = typed(press.key);
    if (!mods.ctrl && !mods.alt) {
        if (!c) return std::nullopt;  // Shift, Dead, Unidentified and the like
        if (*c >= 0x20 && *c < 0x7F) return KeyEvent::character(static_cast<std::uint8_t>(*c));
        if (const auto byte = cp437_byte(*c); byte && *byte >= 0x80) {
            return KeyEvent::character(*byte);
        }
        return std::nullopt;
    }
    const auto key = main_block_key(press, c);
    return key ? bios_key(*key, mods) : std::nullopt;
}

bool game_reads(const BrowserKeyPress& press) {
    if (!key_from_browser(press)) return false;
    if ((press.ctrl || press.alt) && !press.altgraph) return false;
    const std::string_view key = press.key;
    return typed(key).has_value() || key == "Enter" || key == "Backspace" || key == "Escape" ||
           key == "Tab" || key == "F1";
}

}  // namespace quimble
