#include "frontend/window/key_map.h"

#include <SDL_keyboard.h>

#include "console/cp437.h"
#include "console/utf8.h"

namespace quimble {

namespace {

struct Modifiers {
    bool shift, ctrl, alt;
};

Modifiers modifiers_of(unsigned m) {
    // Right Alt is left alone: on many layouts it is AltGr and types characters.
    return {(m & KMOD_SHIFT) != 0, (m & KMOD_CTRL) != 0, (m & KMOD_LALT) != 0};
}

struct Navigation {
    int scancode;
    int keypad_scancode;  // the same key on the keypad with Num Lock off
    std::uint8_t plain;
    std::uint8_t with_ctrl;  // 0: the PC has no Ctrl form
};

constexpr Navigation navigation[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, scan_code::home, scan_code::ctrl_home},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, scan_code::up, 0},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, scan_code::page_up, scan_code::ctrl_page_up},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, scan_code::left, scan_code::ctrl_left},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, scan_code::right, scan_code::ctrl_right},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, scan_code::end, scan_code::ctrl_end},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, scan_code::down, 0},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, scan_code::page_down, scan_code::ctrl_page_down},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, scan_code::insert, 0},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, scan_code::del, 0},
};

std::optional<KeyEvent> character(int c) {
    return KeyEvent::character(static_cast<std::uint8_t>(c));
}
std::optional<KeyEvent> special(std::uint8_t scan) {
    return KeyEvent::special(scan);
}

}  // namespace

std::optional<KeyEvent> key_from_press(const SdlKeyPress& press) {
    const auto [shift, ctrl, alt] = modifiers_of(press.modifiers);
    const int sc = press.scancode;

    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        const int n = sc - SDL_SCANCODE_F1 + 1;
        // The BIOS looks at Alt first, then Ctrl, then Shift.
        return special(alt     ? scan_code::alt_function_key(n)
                       : ctrl  ? scan_code::ctrl_function_key(n)
                       : shift ? scan_code::shift_function_key(n)
                               : scan_code::function_key(n));
    }
    const bool num_lock = (press.modifiers & KMOD_NUM) != 0;
    for (const Navigation& n : navigation) {
        if (sc != n.scancode && (sc != n.keypad_scancode || num_lock)) continue;
        if (alt) return std::nullopt;
        if (ctrl) return n.with_ctrl != 0 ? special(n.with_ctrl) : std::nullopt;
        return special(n.plain);  // Shift gives the plain key, as on the PC
    }
    switch (sc) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return alt ? std::nullopt : character(ctrl ? 10 : 13);
        case SDL_SCANCODE_BACKSPACE:
            return alt ? std::nullopt : character(ctrl ? 127 : 8);
        case SDL_SCANCODE_ESCAPE:
            return alt ? std::nullopt : character(27);
        case SDL_SCANCODE_TAB:
            if (alt || ctrl) return std::nullopt;
            return shift ? special(scan_code::shift_tab) : character(9);
        case SDL_SCANCODE_PRINTSCREEN:
            return ctrl && !alt ? special(scan_code::ctrl_print_screen) : std::nullopt;
        default:
            break;
    }
    if (!ctrl && !alt) return std::nullopt;  // text input brings the character

    // The top row by place, as the PC's scan codes are.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
        const char digit =
            sc == SDL_SCANCODE_0 ? '0' : static_cast<char>('1' + (sc - SDL_SCANCODE_1));
        if (alt) return special(scan_code::alt_digit(digit));
        if (digit == '2') return special(scan_code::ctrl_2);
        if (digit == '6') return character(30);
        return std::nullopt;
    }
    if (sc == SDL_SCANCODE_MINUS) return alt ? special(scan_code::alt_minus) : character(31);
    if (sc == SDL_SCANCODE_EQUALS) return alt ? special(scan_code::alt_equals) : std::nullopt;

    // Letters by what the layout makes of the key.
    const int k = press.keycode;
    if (k >= SDLK_a && k <= SDLK_z) {
        if (alt) return special(scan_code::alt_letter(static_cast<char>('a' + (k - SDLK_a))));
        return character(k - SDLK_a + 1);
    }
    if (!alt) {
        if (k == SDLK_LEFTBRACKET) return character(27);
        if (k == SDLK_BACKSLASH) return character(28);
        if (k == SDLK_RIGHTBRACKET) return character(29);
    }
    return std::nullopt;
}

bool press_swallows_text(const SdlKeyPress& press) {
    const Modifiers m = modifiers_of(press.modifiers);
    return m.ctrl || m.alt || key_from_press(press).has_value();
}

std::vector<KeyEvent> keys_from_text(std::string_view utf8) {
    std::vector<KeyEvent> keys;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto c = next_code_point(utf8, at);
        if (!c) continue;
        if (*c >= 0x20 && *c < 0x7F) {
            keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(*c)));
        } else if (const auto byte = cp437_byte(*c); byte && *byte >= 0x80) {
            keys.push_back(KeyEvent::character(*byte));
        }
    }
    return keys;
}

}  // namespace quimble
