/*
 * Checks the two routes by which a window's keyboard reaches the game. A press is mapped straight
 * to a PC key when it has one, and ordinary typing arrives as UTF-8 text that is turned into code
 * page 437 characters. Between them, press_swallows_text decides whether the text that follows a
 * press is dropped, so that one keystroke does not count twice. The tests feed plain values to
 * these functions and open no window.
 */
#include "frontend/window/key_map.h"

// The key map is built only where the build has SDL's headers.
#ifdef QUIMBLE_HAVE_SDL_HEADERS
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace quimble {
namespace {

// The short names stand for the left-hand modifiers; cases that need the right-hand ones spell out
// SDL's constant. For Alt the side matters: the right one is AltGr, which types characters.
constexpr unsigned none = KMOD_NONE;
constexpr unsigned shift = KMOD_LSHIFT;
constexpr unsigned ctrl = KMOD_LCTRL;
constexpr unsigned alt = KMOD_LALT;
constexpr unsigned num = KMOD_NUM;

KeyEvent ch(int c) {
    return KeyEvent::character(static_cast<std::uint8_t>(c));
}
// Takes an int so that the table can use plain hex codes; values must fit in a byte, as the cast
// would cut off the rest.
KeyEvent sp(int scan) {
    return KeyEvent::special(static_cast<std::uint8_t>(scan));
}

struct Case {
    const char* what;
    // The key's place on the keyboard, whatever the layout.
    int scancode;
    // What the layout puts on that key. Letters go by this one: the place of A with keycode q and
    // Ctrl gives 17, which is Ctrl+Q.
    int keycode;
    unsigned modifiers;
    // Empty when the press itself gives no key, either because the PC has none or because the
    // character comes later as text.
    std::optional<KeyEvent> expected;
};

TEST(KeyMap, PressesGiveThePcsKeys) {
    // F1 to F10 run on from a base for each modifier: 0x3B plain, 0x54 Shift, 0x5E Ctrl, 0x68 Alt.
    // Ctrl+F5 is 0x5E + 4 = 0x62, and F2 with all three held is 0x68 + 1 = 0x69, since Alt wins.
    // F11 and F12 lie outside those runs, in pairs from 0x85: plain, Shift, Ctrl, Alt.
    const Case cases[] = {
        // Keys with a character of their own, whatever text follows.
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, none, ch(13)},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, num, ch(13)},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, ctrl, ch(10)},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, none, ch(8)},
        {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, ctrl, ch(127)},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, none, ch(27)},
        {"Shift+Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, shift, ch(27)},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, none, ch(9)},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, sp(0x0F)},
        {"Alt+Tab", SDL_SCANCODE_TAB, SDLK_TAB, alt, std::nullopt},
        // Function keys: Alt before Ctrl before Shift, as the BIOS looks.
        {"F1", SDL_SCANCODE_F1, SDLK_F1, none, sp(0x3B)},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, none, sp(0x44)},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, none, sp(0x85)},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, none, sp(0x86)},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, shift, sp(0x54)},
        {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, shift, sp(0x88)},
        {"Ctrl+F5", SDL_SCANCODE_F5, SDLK_F5, ctrl, sp(0x62)},
        {"Ctrl+F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_RCTRL, sp(0x89)},
        {"Alt+F10", SDL_SCANCODE_F10, SDLK_F10, alt, sp(0x71)},
        {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, alt, sp(0x8C)},
        {"Ctrl+Shift+Alt+F2", SDL_SCANCODE_F2, SDLK_F2, ctrl | shift | alt, sp(0x69)},
        // Cursor and editing keys, the keypad's with Num Lock off.
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, none, sp(0x47)},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, none, sp(0x48)},
        {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, none, sp(0x49)},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, none, sp(0x4B)},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, none, sp(0x4D)},
        {"End", SDL_SCANCODE_END, SDLK_END, none, sp(0x4F)},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, none, sp(0x50)},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, none, sp(0x51)},
        {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, none, sp(0x52)},
        {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, none, sp(0x53)},
        {"Shift+Left is Left", SDL_SCANCODE_LEFT, SDLK_LEFT, shift, sp(0x4B)},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, ctrl, sp(0x73)},
        {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, ctrl, sp(0x74)},
        {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, ctrl, sp(0x75)},
        {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, ctrl, sp(0x76)},
        {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, ctrl, sp(0x77)},
        {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, ctrl, sp(0x84)},
        {"Ctrl+Up: none on the PC", SDL_SCANCODE_UP, SDLK_UP, ctrl, std::nullopt},
        {"Alt+Left: none on the PC", SDL_SCANCODE_LEFT, SDLK_LEFT, alt, std::nullopt},
        {"keypad 7, Num Lock off", SDL_SCANCODE_KP_7, SDLK_KP_7, none, sp(0x47)},
        {"keypad . , Num Lock off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, none, sp(0x53)},
        {"keypad 4 with Ctrl", SDL_SCANCODE_KP_4, SDLK_KP_4, ctrl, sp(0x73)},
        {"keypad 7, Num Lock on: text", SDL_SCANCODE_KP_7, SDLK_KP_7, num, std::nullopt},
        // Ctrl and Alt with letters (by layout) and the top row (by place).
        {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, ctrl, ch(1)},
        {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, ctrl, ch(26)},
        {"Ctrl+C is a character", SDL_SCANCODE_C, SDLK_c, ctrl, ch(3)},
        {"Ctrl+Shift+M", SDL_SCANCODE_M, SDLK_m, ctrl | shift, ch(13)},
        {"Ctrl+Q on a layout where that key is A", SDL_SCANCODE_A, SDLK_q, ctrl, ch(17)},
        {"Alt+A", SDL_SCANCODE_A, SDLK_a, alt, sp(0x1E)},
        {"Alt+Q", SDL_SCANCODE_Q, SDLK_q, alt, sp(0x10)},
        {"Alt+Z", SDL_SCANCODE_Z, SDLK_z, alt | shift, sp(0x2C)},
        {"Alt+1", SDL_SCANCODE_1, SDLK_1, alt, sp(0x78)},
        {"Alt+9", SDL_SCANCODE_9, SDLK_9, alt, sp(0x80)},
        {"Alt+0", SDL_SCANCODE_0, SDLK_0, alt, sp(0x81)},
        {"Alt+-", SDL_SCANCODE_MINUS, SDLK_MINUS, alt, sp(0x82)},
        {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, alt, sp(0x83)},
        {"Ctrl+2", SDL_SCANCODE_2, SDLK_2, ctrl, sp(0x03)},
        {"Ctrl+6", SDL_SCANCODE_6, SDLK_6, ctrl, ch(30)},
        {"Ctrl+-", SDL_SCANCODE_MINUS, SDLK_MINUS, ctrl, ch(31)},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, ctrl, ch(27)},
        {"Ctrl+3: none", SDL_SCANCODE_3, SDLK_3, ctrl, std::nullopt},
        {"Ctrl+PrtSc", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, ctrl, sp(0x72)},
        {"PrtSc alone", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, none, std::nullopt},
        // Text keys give nothing themselves: their text input does.
        {"a", SDL_SCANCODE_A, SDLK_a, none, std::nullopt},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, shift, std::nullopt},
        {"AltGr+q (right Alt)", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, std::nullopt},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, none, std::nullopt},
        {"a shift key alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift, std::nullopt},
    };
    for (const Case& c : cases) {
        // A mismatch is reported with the case's name and the loop goes on, so one run lists all
        // the failing rows.
        EXPECT_EQ(key_from_press({c.scancode, c.keycode, c.modifiers}), c.expected) << c.what;
    }
}

// SDL reports typed text as an event of its own after the press, so the answer here must agree
// with what key_from_press gave.
TEST(KeyMap, TextAfterCtrlAltOrAMappedKeyIsDropped) {
    EXPECT_FALSE(press_swallows_text({SDL_SCANCODE_A, SDLK_a, none}));
    EXPECT_FALSE(press_swallows_text({SDL_SCANCODE_A, SDLK_a, shift}));
    // AltGr must let its text through, or characters such as @ on many layouts could not be typed.
    EXPECT_FALSE(press_swallows_text({SDL_SCANCODE_Q, SDLK_q, KMOD_RALT}));
    // With Num Lock on, the keypad's 7 gives no key of its own, so its digit has to come from the
    // text.
    EXPECT_FALSE(press_swallows_text({SDL_SCANCODE_KP_7, SDLK_KP_7, num}));
    EXPECT_TRUE(press_swallows_text({SDL_SCANCODE_A, SDLK_a, alt}));
    // Ctrl+3 maps to no key, yet its text is dropped too: a Ctrl press must not turn into a plain
    // 3.
    EXPECT_TRUE(press_swallows_text({SDL_SCANCODE_3, SDLK_3, ctrl}));
    // With Num Lock off this press has already given Home; a digit on top of it would be a second
    // key.
    EXPECT_TRUE(press_swallows_text({SDL_SCANCODE_KP_7, SDLK_KP_7, none}));
}

TEST(KeyMap, TextBecomesCodePage437Characters) {
    using Keys = std::vector<KeyEvent>;
    EXPECT_EQ(keys_from_text("a"), Keys{ch('a')});
    // The extra parentheses are needed: the preprocessor would split the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(keys_from_text("Hi!"), (Keys{ch('H'), ch('i'), ch('!')}));
    EXPECT_EQ(keys_from_text(" "), Keys{ch(' ')});
    EXPECT_EQ(keys_from_text("\xC3\xA9"), Keys{ch(0x82)}) << "e acute";
    // Two characters of two bytes each, so the decoder has to take up again at the right byte
    // after the first.
    EXPECT_EQ(keys_from_text("\xC3\x9C\xC2\xA3"), (Keys{ch(0x9A), ch(0x9C)})) << "U umlaut, pound";
    EXPECT_EQ(keys_from_text("\xE2\x96\x88"), Keys{ch(219)}) << "full block";
    EXPECT_EQ(keys_from_text("\xE2\x82\xAC"), Keys{}) << "euro: not in code page 437";
    EXPECT_EQ(keys_from_text("\xE2\x98\xBA"), Keys{}) << "the smiley is a control code's picture";
    // 127 can still come from Ctrl+Backspace, but as a press and not as text.
    EXPECT_EQ(keys_from_text("\x7F\x01"), Keys{}) << "control codes are no text";
    // A four-byte character without a counterpart is dropped whole, and the x after it survives.
    EXPECT_EQ(keys_from_text("\xF0\x9F\x98\x80x"), Keys{ch('x')}) << "emoji dropped";
    // C3 expects a continuation byte, but x is not one, so C3 alone is skipped and x is kept. FF
    // never occurs in UTF-8, and E2 96 lacks its third byte at the end of the text.
    EXPECT_EQ(keys_from_text("\xC3x\xFF\xE2\x96"), Keys{ch('x')}) << "broken UTF-8 skipped";
}

}  // namespace
}  // namespace quimble

#endif  // QUIMBLE_HAVE_SDL_HEADERS
