// The browser's keys to the PC's: one table of presses and what the game receives,
// and which presses the page keeps from the browser.
#include "frontend/web/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace quimble {
namespace {

constexpr int S = 1, C = 2, A = 4, M = 8, G = 16;  // Shift, Ctrl, Alt, Meta, AltGraph

struct Case {
    const char* key;
    const char* code;
    int modifiers;
    std::optional<KeyEvent> expected;
    bool kept_from_browser;
};

BrowserKeyPress press_of(const Case& c) {
    return {c.key,
            c.code,
            (c.modifiers & S) != 0,
            (c.modifiers & C) != 0,
            (c.modifiers & A) != 0,
            (c.modifiers & M) != 0,
            (c.modifiers & G) != 0};
}

KeyEvent ch(int c) {
    return KeyEvent::character(static_cast<std::uint8_t>(c));
}
KeyEvent sp(std::uint8_t scan) {
    return KeyEvent::special(scan);
}

TEST(BrowserKeys, PressesGiveThePcKeys) {
    const Case cases[] = {
        // Characters by what the layout types, whatever the place.
        {"a", "KeyA", 0, ch('a'), true},
        {"A", "KeyA", S, ch('A'), true},
        {"q", "KeyA", 0, ch('q'), true},  // AZERTY
        {" ", "Space", 0, ch(' '), true},
        {"/", "Slash", 0, ch('/'), true},
        {"é", "Digit2", 0, ch(0x82), true},       // code page 437's e acute
        {"€", "KeyE", G, std::nullopt, false},    // no such character on the PC
        {"@", "KeyQ", C | A | G, ch('@'), true},  // AltGr as Ctrl+Alt (Windows)
        // Named keys by `key`: the keypad's Enter is Enter.
        {"Enter", "Enter", 0, ch(13), true},
        {"Enter", "NumpadEnter", 0, ch(13), true},
        {"Enter", "Enter", C, ch(10), false},
        {"Backspace", "Backspace", 0, ch(8), true},
        {"Backspace", "Backspace", C, ch(127), false},
        {"Escape", "Escape", 0, ch(27), true},
        {"Tab", "Tab", 0, ch(9), true},
        {"Tab", "Tab", S, sp(scan_code::shift_tab), true},
        {"F1", "F1", 0, sp(0x3B), true},
        {"F5", "F5", 0, sp(0x3F), false},  // reload stays the browser's
        {"F12", "F12", 0, sp(0x86), false},
        {"F1", "F1", S, sp(0x54), true},
        {"F1", "F1", C, sp(0x5E), false},
        {"F1", "F1", A | C, sp(0x68), false},  // Alt before Ctrl, as the BIOS
        {"Home", "Numpad7", 0, sp(scan_code::home), false},
        {"ArrowUp", "ArrowUp", S, sp(scan_code::up), false},
        // Ctrl+Down and Ctrl+Up are no PC keys: the page's own, to its buttons and back.
        {"ArrowUp", "ArrowUp", C, std::nullopt, false},
        {"ArrowDown", "ArrowDown", C, std::nullopt, false},
        {"ArrowLeft", "ArrowLeft", C, sp(scan_code::ctrl_left), false},
        {"ArrowLeft", "ArrowLeft", A, std::nullopt, false},
        {"PrintScreen", "PrintScreen", C, sp(scan_code::ctrl_print_screen), false},
        // With Ctrl or Alt: the PC's control characters and Alt codes.
        {"c", "KeyC", C, ch(3), false},
        {"w", "KeyW", C, ch(23), false},  // closing the tab stays the browser's
        {"x", "KeyX", A, sp(scan_code::alt_letter('x')), false},
        {"ф", "KeyA", C, ch(1), false},  // a layout without Latin letters: by place
        {"1", "Digit1", A, sp(scan_code::alt_digit('1')), false},
        {"2", "Digit2", C, sp(scan_code::ctrl_2), false},
        {"6", "Digit6", C, ch(30), false},
        {"3", "Digit3", C, std::nullopt, false},
        {"-", "Minus", C, ch(31), false},
        {"=", "Equal", A, sp(scan_code::alt_equals), false},
        {"[", "BracketLeft", C, ch(27), false},
        {"\\", "Backslash", C, ch(28), false},
        // Nothing for modifiers, dead keys, and the system's shortcuts.
        {"Shift", "ShiftLeft", S, std::nullopt, false},
        {"Dead", "BracketLeft", 0, std::nullopt, false},
        {"Unidentified", "", 0, std::nullopt, false},
        {"a", "KeyA", M, std::nullopt, false},
        {"F13", "F13", 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.code << " modifiers " << c.modifiers);
        EXPECT_EQ(key_from_browser(press_of(c)), c.expected);
        EXPECT_EQ(game_reads(press_of(c)), c.kept_from_browser);
    }
}

}  // namespace
}  // namespace quimble
