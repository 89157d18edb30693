// The tables from SDL's scan codes and key codes to the PC's keys; what each gives with
// its modifiers is the PC's rule, bios_key.
#include "frontend/window/key_map.h"

#include <SDL_keyboard.h>

#include "console/cp437.h"
#include "console/utf8.h"

namespace quimble {

namespace {

KeyModifiers modifiers_of(unsigned m) {
    // Right Alt is left alone: on many layouts it is AltGr and types characters.
    return {(m & KMOD_SHIFT) != 0, (m & KMOD_CTRL) != 0, (m & KMOD_LALT) != 0};
}

struct Navigation {
    int scancode;
    int keypad_scancode;  // the same key on the keypad with Num Lock off
    PcKey key;
};

constexpr Navigation navigation[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, PcKey::home},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, PcKey::up},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, PcKey::page_up},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, PcKey::left},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, PcKey::right},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, PcKey::end},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, PcKey::down},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, PcKey::page_down},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, PcKey::insert},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, PcKey::del},
};

// The keys that type no text, by their place on the keyboard.
std::optional<PcKey> named_key(int sc, bool num_lock) {
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        return pc_function_key(sc - SDL_SCANCODE_F1 + 1);
    }
    for (const Navigation& n : navigation) {
        if (sc == n.scancode || (sc == n.keypad_scancode && !num_lock)) return n.key;
    }
    switch (sc) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return PcKey::enter;
        case SDL_SCANCODE_BACKSPACE:
            return PcKey::backspace;
        case SDL_SCANCODE_ESCAPE:
            return PcKey::escape;
        case SDL_SCANCODE_TAB:
            return PcKey::tab;
        case SDL_SCANCODE_PRINTSCREEN:
            return PcKey::print_screen;
        default:
            return std::nullopt;
    }
}

// The main block's key as the character it types unshifted: the top row by place, as
// the PC's scan codes are, the letters and brackets by what the layout makes of them.
std::optional<char> main_block_key(const SdlKeyPress& press) {
    const int sc = press.scancode;
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return static_cast<char>('1' + (sc - SDL_SCANCODE_1));
    }
    if (sc == SDL_SCANCODE_0) return '0';
    if (sc == SDL_SCANCODE_MINUS) return '-';
    if (sc == SDL_SCANCODE_EQUALS) return '=';
    const int k = press.keycode;
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<char>('a' + (k - SDLK_a));
    if (k == SDLK_LEFTBRACKET) return '[';
    if (k == SDLK_BACKSLASH) return '\\';
    if (k == SDLK_RIGHTBRACKET) return ']';
    return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> key_from_press(const SdlKeyPress& press) {
    const KeyModifiers mods = modifiers_of(press.modifiers);
    if (const auto key = named_key(press.scancode, (press.modifiers & KMOD_NUM) != 0)) {
        return bios_key(*key, mods);
    }
    if (!mods.ctrl && !mods.alt) return std::nullopt;  // text input brings the character
    const auto c = main_block_key(press);
    return c ? bios_key(*c, mods) : std::nullopt;
}

bool press_swallows_text(const SdlKeyPress& press) {
    const KeyModifiers m = modifiers_of(press.modifiers);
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
