// SDL's key presses and text to the PC's keys: characters in code page 437, and the
// BIOS scan codes of the special keys. Pure, so the whole table can be tested.
//
// A key that types a character comes as SDL text input right after its press; the
// press itself gives nothing. With Ctrl or (left) Alt held the press gives the PC's
// key and the text that follows it is dropped. Right Alt is AltGr and types text.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

namespace quimble {

struct SdlKeyPress {
    int scancode;        // SDL_Scancode: the key's place on the keyboard
    int keycode;         // SDL_Keycode: what the layout makes of it
    unsigned modifiers;  // SDL_Keymod bits held
};

// The PC key for a press; nothing for a key that types text, or one the PC has no
// code for (Alt+arrow, Ctrl+Up).
std::optional<KeyEvent> key_from_press(const SdlKeyPress& press);
// Whether text input following this press belongs to it and is dropped.
bool press_swallows_text(const SdlKeyPress& press);
// The characters of a text input, each as its code page 437 byte: plain ASCII and the
// characters of the upper half; others are dropped.
std::vector<KeyEvent> keys_from_text(std::string_view utf8);

}  // namespace quimble
