// The browser's key presses to the PC's keys: characters in code page 437, and the
// BIOS scan codes of the special keys. Pure, so the whole table can be tested natively.
//
// Named keys (Enter, F1, ArrowUp) are matched by `key`, which does not depend on where
// the key sits: the keypad's Enter is Enter. With Ctrl or Alt held, digits and the
// keys beside them go by `code` (their place), letters by what the layout makes of them.
#pragma once

#include <optional>
#include <string_view>

#include "console/keyboard.h"

namespace quimble {

struct BrowserKeyPress {
    std::string_view key;   // KeyboardEvent.key: "a", "A", "Enter", "F1", "Dead"
    std::string_view code;  // KeyboardEvent.code: "KeyA", "Digit1", "NumpadEnter"
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;      // the system's own shortcuts: never a PC key
    bool altgraph = false;  // AltGr typing a character, whatever Ctrl and Alt say
};

// The PC key for a press; nothing for modifiers, dead keys, and keys the PC has no
// code for (Alt+arrow, Ctrl+Up).
std::optional<KeyEvent> key_from_browser(const BrowserKeyPress& press);

// Whether the browser's own action for the press is to be kept from happening: only
// for the keys the game reads (characters, Enter, Backspace, Escape, Tab, F1), so
// that the browser's shortcuts (Ctrl+W, F5, F11, F12) stay the browser's.
bool game_reads(const BrowserKeyPress& press);

}  // namespace quimble
