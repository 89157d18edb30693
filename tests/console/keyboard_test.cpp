/*
 * Checks the key buffer, the soft keys and the rules that turn a PC key with its modifiers into a
 * key event. Events are pushed into a Keyboard and taken out by two reads: poll_key gives a whole
 * key as a string, and read_key_now gives one byte. Both take from the same state, first from the
 * rest of a soft key's text and then from the buffer, so mixing them must not lose or reorder
 * anything. No clock or back end is involved.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace quimble {
namespace {

using std::string_literals::operator""s;

constexpr std::uint8_t ctrl_break_scan =
    0x00;  // Ctrl+Break: a key without character, not recognised

TEST(Keyboard, PollWithNothingPressedIsEmpty) {
    Keyboard keyboard;
    // Polling an empty keyboard is repeated to show that it leaves nothing behind. The read gives
    // no value at all, which is different from the NUL it gives for a special key.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keyboard.poll_key(), "");
        EXPECT_FALSE(keyboard.read_key_now());
    }
}

// What each kind of key gives to each of the two reads.
TEST(Keyboard, KeyKinds) {
    struct Case {
        const char* name;
        KeyEvent key;
        std::string polled;
        std::optional<char> read;
    };
    // A recognised special key polls as NUL and its scan code, so F2 gives two bytes, while an
    // unrecognised one polls as an empty string. The single read gives NUL for both kinds. The s
    // suffix is needed wherever the text starts with a NUL.
    const Case cases[] = {
        {"letter", KeyEvent::character('q'), "q", 'q'},
        {"Enter", KeyEvent::character(13), "\r", '\r'},
        {"Escape", KeyEvent::character(27), "\x1b", '\x1b'},
        {"Ctrl+C is a character", KeyEvent::character(3), "\x03", '\x03'},
        {"character 219", KeyEvent::character(219), "\xdb", '\xdb'},
        {"F2 without text", KeyEvent::special(scan_code::function_key(2)), "\0\x3c"s, '\0'},
        {"F12 without text", KeyEvent::special(scan_code::function_key(12)), "\0\x86"s, '\0'},
        {"Left", KeyEvent::special(scan_code::left), "\0\x4b"s, '\0'},
        {"Alt+A", KeyEvent::special(scan_code::alt_letter('a')), "\0\x1e"s, '\0'},
        {"Ctrl+2", KeyEvent::special(scan_code::ctrl_2), "\0\x03"s, '\0'},
        {"Ctrl+Break", KeyEvent::special(ctrl_break_scan), "", '\0'},
        {"keypad 5", KeyEvent::special(0x4C), "", '\0'},
    };
    for (const Case& c : cases) {
        // Each read gets its own keyboard because taking a key removes it. The unrecognised keys
        // must be gone too, although the poll returned nothing for them.
        Keyboard polled;
        polled.push(c.key);
        EXPECT_EQ(polled.poll_key(), c.polled) << c.name;
        EXPECT_FALSE(polled.key_waiting()) << c.name;
        Keyboard read;
        read.push(c.key);
        EXPECT_EQ(read.read_key_now(), c.read) << c.name;
        EXPECT_FALSE(read.read_key_now()) << c.name << ": the scan code is dropped";
    }
}

TEST(Keyboard, PollSkipsUnrecognisedKeysToTheNext) {
    Keyboard keyboard;
    keyboard.push(KeyEvent::special(ctrl_break_scan));
    keyboard.push(KeyEvent::special(0x4C));
    keyboard.push(KeyEvent::character('x'));
    EXPECT_EQ(keyboard.poll_key(), "x");
}

TEST(Keyboard, KeepsEveryKeyInOrder) {
    Keyboard keyboard;
    const std::string typed = "the quick brown fox jumps over the lazy dog";
    std::string got;
    // Typed while the game is busy, taken whenever the buffer fills up.
    for (const char c : typed) {
        // The text has 43 characters, so the 16th and the 31st are refused. The buffer is then
        // emptied and the same character pushed again, since a refused key is not kept; the last
        // 13 are collected after the loop.
        if (!keyboard.push(KeyEvent::character(static_cast<std::uint8_t>(c)))) {
            while (const auto k = keyboard.read_key_now()) {
                got += *k;
            }
            ASSERT_TRUE(keyboard.push(KeyEvent::character(static_cast<std::uint8_t>(c))));
        }
    }
    while (const auto c = keyboard.read_key_now()) {
        got += *c;
    }
    EXPECT_EQ(got, typed);
}

// The BIOS buffer holds 15 keys; keys arriving while it is full are lost, not queued.
TEST(Keyboard, FifteenKeysWaitAndTheRestAreDropped) {
    Keyboard keyboard;
    int kept = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        kept += keyboard.push(KeyEvent::character(static_cast<std::uint8_t>(c))) ? 1 : 0;
    }
    // The letters a to o fill the 15 places and p to z are lost. Taking a leaves 14, so Escape
    // fits and the exclamation mark does not.
    EXPECT_EQ(kept, 15);
    EXPECT_EQ(keyboard.poll_key(), "a");
    EXPECT_TRUE(keyboard.push(KeyEvent::character(27)));  // one place came free
    EXPECT_FALSE(keyboard.push(KeyEvent::character('!')));
    std::string got;
    while (const auto c = keyboard.read_key_now()) {
        got += *c;
    }
    EXPECT_EQ(got, "bcdefghijklmno\x1b");
}

// A soft key takes one place however long its text: the text is delivered from the
// expansion, beside the buffer, and its bytes never crowd out keys.
TEST(SoftKeys, ExpansionTakesNoPlaceInTheBuffer) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.set_soft_key(2, "0123456789ABCDE"));
    ASSERT_TRUE(keyboard.push(KeyEvent::special(scan_code::function_key(2))));
    // The soft key and 14 times x make 15 keys, so y is refused. Polling "0" frees the soft key's
    // place for z, although 14 bytes of its text are still to come, and these are read before the
    // first x.
    for (int i = 1; i < 15; ++i) {
        ASSERT_TRUE(keyboard.push(KeyEvent::character('x'))) << i;
    }
    EXPECT_FALSE(keyboard.push(KeyEvent::character('y')));
    EXPECT_EQ(keyboard.poll_key(), "0");  // the key left the buffer, its text goes on
    EXPECT_TRUE(keyboard.push(KeyEvent::character('z')));
    EXPECT_FALSE(keyboard.push(KeyEvent::character('y')));
    std::string got;
    while (const auto c = keyboard.read_key_now()) {
        got += *c;
    }
    EXPECT_EQ(got, "123456789ABCDE" + std::string(14, 'x') + "z");
}

TEST(Keyboard, RecognisedSpecialKeys) {
    struct Case {
        std::uint8_t scan;
        bool recognised;
    };
    // Edges of each run of the table, and neighbours that are not keys the game sees.
    const Case cases[] = {
        {0x01, false}, {0x02, false}, {0x03, true},  {0x0E, false}, {0x0F, true},  {0x10, true},
        {0x19, true},  {0x1A, false}, {0x1D, false}, {0x1E, true},  {0x26, true},  {0x27, false},
        {0x2B, false}, {0x2C, true},  {0x32, true},  {0x33, false}, {0x3A, false}, {0x3B, true},
        {0x44, true},  {0x45, false}, {0x46, false}, {0x47, true},  {0x49, true},  {0x4A, false},
        {0x4B, true},  {0x4C, false}, {0x4D, true},  {0x4E, false}, {0x4F, true},  {0x53, true},
        {0x54, true},  {0x71, true},  {0x72, true},  {0x77, true},  {0x78, true},  {0x83, true},
        {0x84, true},  {0x86, true},  {0x8C, true},  {0x8D, false}, {0xFF, false}, {0x00, false},
    };
    for (const Case& c : cases) {
        // Without the cast to int the stream would print the scan code as a character, and
        // std::hex would have no effect.
        EXPECT_EQ(is_recognised_special(c.scan), c.recognised) << std::hex << int{c.scan};
    }
}

TEST(Keyboard, AltLetterScanCodes) {
    // Alt+A to Alt+Z in alphabetical order.
    const std::uint8_t expected[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // Scan codes follow the rows of the keyboard and not the alphabet, hence a full table instead
    // of a formula. Both cases of a letter must give the same code.
    for (int i = 0; i < 26; ++i) {
        const char upper = static_cast<char>('A' + i);
        const char lower = static_cast<char>('a' + i);
        EXPECT_EQ(scan_code::alt_letter(upper), expected[i]) << upper;
        EXPECT_EQ(scan_code::alt_letter(lower), expected[i]) << lower;
        EXPECT_TRUE(is_recognised_special(expected[i])) << upper;
    }
}

// The PC's rules for a key with modifiers, which every front end uses.
TEST(Keyboard, BiosKeyRules) {
    // The three flags are shift, ctrl and alt, in that order.
    const KeyModifiers none{}, shift{true, false, false}, ctrl{false, true, false},
        alt{false, false, true}, ctrl_shift{true, true, false}, all{true, true, true};
    // Both helpers return an optional, so that the tables can list an event next to std::nullopt,
    // which stands for a key press that gives nothing.
    const auto sp = [](std::uint8_t s) { return std::optional(KeyEvent::special(s)); };
    const auto ch = [](int c) {
        return std::optional(KeyEvent::character(static_cast<std::uint8_t>(c)));
    };
    struct Named {
        const char* name;
        PcKey key;
        KeyModifiers mods;
        std::optional<KeyEvent> event;
    };
    // With several modifiers held, Alt counts before Ctrl and Ctrl before Shift: F10 with all
    // three gives Alt's 0x71, and Ctrl+Shift+F5 gives Ctrl's 0x62. A combination without a code
    // gives no event; it does not fall back to the plain key, as Alt+Left shows.
    const Named named[] = {
        {"F1", PcKey::f1, none, sp(0x3B)},
        {"Shift+F12", PcKey::f12, shift, sp(0x88)},
        {"Ctrl+Shift+F5 is Ctrl", pc_function_key(5), ctrl_shift, sp(0x62)},
        {"Alt first", pc_function_key(10), all, sp(0x71)},
        {"Shift+Home is Home", PcKey::home, shift, sp(0x47)},
        {"Ctrl+PgDn", PcKey::page_down, ctrl, sp(0x76)},
        {"Ctrl+Up has no code", PcKey::up, ctrl, std::nullopt},
        {"Alt+Left has no code", PcKey::left, alt, std::nullopt},
        {"Ctrl+Enter", PcKey::enter, ctrl, ch(10)},
        {"Ctrl+Backspace", PcKey::backspace, ctrl, ch(127)},
        {"Shift+Escape", PcKey::escape, shift, ch(27)},
        {"Alt+Escape", PcKey::escape, alt, std::nullopt},
        {"Shift+Tab", PcKey::tab, shift, sp(0x0F)},
        {"Ctrl+Shift+Tab is Ctrl+Tab", PcKey::tab, ctrl_shift, std::nullopt},
        {"Ctrl+PrtSc", PcKey::print_screen, ctrl, sp(0x72)},
        {"PrtSc", PcKey::print_screen, none, std::nullopt},
    };
    for (const Named& c : named) {
        EXPECT_EQ(bios_key(c.key, c.mods), c.event) << c.name;
    }
    struct Typed {
        char key;
        KeyModifiers mods;
        std::optional<KeyEvent> event;
    };
    // Ctrl with a letter gives its place in the alphabet, 1 for a and 26 for Z, whatever its case.
    // Among the other characters only some have a Ctrl code: 6, the minus and the backslash give
    // characters, 2 gives a special key, and 3 gives nothing.
    const Typed typed[] = {
        {'a', none, ch('a')},      {'a', shift, ch('A')}, {'a', ctrl, ch(1)},
        {'Z', ctrl_shift, ch(26)}, {'q', alt, sp(0x10)},  {'q', all, sp(0x10)},
        {'2', ctrl, sp(0x03)},     {'6', ctrl, ch(30)},   {'3', ctrl, std::nullopt},
        {'0', alt, sp(0x81)},      {'-', ctrl, ch(31)},   {'=', alt, sp(0x83)},
        {'=', ctrl, std::nullopt}, {'\\', ctrl, ch(28)},  {']', alt, std::nullopt},
        {';', ctrl, std::nullopt}, {'!', none, ch('!')},
    };
    for (const Typed& c : typed) {
        EXPECT_EQ(bios_key(c.key, c.mods), c.event)
            << c.key << c.mods.shift << c.mods.ctrl << c.mods.alt;
    }
}

TEST(SoftKeys, NumbersAccepted) {
    struct Case {
        int number;
        bool ok;
        std::uint8_t scan;  // the key it sets
    };
    // Numbers 1 to 10 are F1 to F10, but F11 and F12 are 30 and 31, so 11 is refused. The scan
    // code of a refused number is not used.
    const Case cases[] = {{1, true, 0x3B}, {10, true, 0x44}, {30, true, 0x85}, {31, true, 0x86},
                          {0, false, 0},   {11, false, 0},   {14, false, 0},   {15, false, 0},
                          {26, false, 0},  {27, false, 0},   {29, false, 0},   {32, false, 0},
                          {-1, false, 0}};
    for (const Case& c : cases) {
        Keyboard keyboard;
        EXPECT_EQ(keyboard.set_soft_key(c.number, "k"), c.ok) << c.number;
        if (c.ok) {
            keyboard.push(KeyEvent::special(c.scan));
            EXPECT_EQ(keyboard.poll_key(), "k") << c.number;
        }
    }
}

// The expansion is one state that both reads take bytes from.
TEST(SoftKeys, ExpansionSharedByBothReads) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.set_soft_key(2, "abc"));
    keyboard.push(KeyEvent::special(scan_code::function_key(2)));
    keyboard.push(KeyEvent::character('z'));
    EXPECT_EQ(keyboard.poll_key(), "a");
    // The buffer still holds z here, but the next read must give b: the rest of the expansion goes
    // before any key behind it.
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_key_now(), 'b');
    EXPECT_EQ(keyboard.poll_key(), "c");
    EXPECT_EQ(keyboard.read_key_now(), 'z');
    EXPECT_FALSE(keyboard.key_waiting());
}

TEST(SoftKeys, TextKeptToFifteenBytesAndEmptyRemoves) {
    Keyboard keyboard;
    // Of these 20 bytes the first 15 are kept, the ten digits and A to E; the rest is cut off and
    // the call is not refused.
    keyboard.set_soft_key(1, "0123456789ABCDEFGHIJ");
    keyboard.push(KeyEvent::special(scan_code::function_key(1)));
    std::string got;
    while (const auto c = keyboard.read_key_now()) {
        got += *c;
    }
    EXPECT_EQ(got, "0123456789ABCDE");

    keyboard.set_soft_key(1, "\xdb");
    keyboard.push(KeyEvent::special(scan_code::function_key(1)));
    EXPECT_EQ(keyboard.read_key_now(), '\xdb');

    // An empty text takes the soft key away, so F1 gives NUL and its scan code 0x3B again instead
    // of an empty expansion.
    keyboard.set_soft_key(1, "");
    keyboard.push(KeyEvent::special(scan_code::function_key(1)));
    EXPECT_EQ(keyboard.poll_key(), "\0\x3b"s);
}

TEST(Keyboard, DiscardPendingDropsBufferAndExpansion) {
    Keyboard keyboard;
    keyboard.set_soft_key(3, "xyz");
    keyboard.push(KeyEvent::special(scan_code::function_key(3)));
    keyboard.push(KeyEvent::character('q'));
    // After this poll y and z wait in the expansion and q in the buffer, so the discard has
    // something to drop in both places.
    EXPECT_EQ(keyboard.poll_key(), "x");
    keyboard.discard_pending();
    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.poll_key(), "");
}

}  // namespace
}  // namespace quimble
