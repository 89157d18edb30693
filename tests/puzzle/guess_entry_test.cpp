// Typing a guess into the input box: what the field shows after each kind of key, what
// comes back, and Escape.
#include "game/guess_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "puzzle_rig.h"

namespace quimble::testing {
namespace {

struct EntryCase {
    const char* what;
    std::vector<KeyEvent> keys;
    std::string field;  // row 23, columns 38-42, once the keys are used up
    // 38 plus the number of letters held: three give 41, and a full field gives 43, one past its
    // last cell.
    int cursor_column;
};

std::vector<KeyEvent> chars(std::string_view text) {
    std::vector<KeyEvent> keys;
    // Going through uint8_t keeps \x80 at 128 where char is signed, instead of a negative code.
    for (const char c : text) keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(c)));
    return keys;
}

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GuessEntry, FieldAfterKeys) {
    // Codes 64, 91, 96 and 123 sit just outside A-Z (65-90) and a-z (97-122), so they catch a
    // range check that is off by one. The literal ending in \xFF is split before its b because a
    // hex escape swallows every hex digit that follows it.
    const std::vector<EntryCase> cases{
        {"letters shown upper-cased", chars("cRa"), "CRA..", 41},
        {"backspace removes the last", chars("cra\b"), "CR...", 40},
        {"backspace with none held", chars("\b\b"), ".....", 38},
        {"enter refused under five", chars("cr\r"), "CR...", 40},
        {"enter refused with none", chars("\r"), ".....", 38},
        {"a sixth letter ignored", chars("abcdefg"), "ABCDE", 43},
        {"another fifth after backspace", chars("abcde\bz"), "ABCDZ", 43},
        {"digits, blank, tab, punctuation, 64, 91, 96, 123 ignored",
         chars("a1 \t@[`{.") + chars("b"), "AB...", 40},
        {"codes above 127 ignored",
         chars("a\x80\xC8\xDB\xE1\xFF"
               "b"),
         "AB...", 40},
        {"special keys give no letter",
         chars("a") +
             std::vector{KeyEvent::special(scan_code::left),
                         KeyEvent::special(scan_code::function_key(1)),
                         KeyEvent::special(scan_code::alt_letter('x'))} +
             chars("b"),
         "AB...", 40},
        {"ctrl+h is a backspace", chars("ab\x08"), "A....", 39},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        draw_board(rig.console);
        draw_input_box(rig.console);
        const auto before = rig.console.screen().page();
        // A separate copy, taken before read_guess runs, so that later writes to the screen cannot
        // alter the baseline.
        const std::vector<std::uint8_t> baseline(before.begin(), before.end());
        for (const KeyEvent& k : c.keys) rig.backend.press(k);

        float row = 23;
        float column = 38;
        // No case holds an Enter that is accepted, so read_guess keeps asking for keys until the
        // script runs out and ScriptEnded is thrown. That leaves the screen as it stood after the
        // last key, ready for the checks below.
        EXPECT_THROW(read_guess(rig.console, row, column, "", 5), ScriptEnded);

        EXPECT_EQ(rig.text(23, 38, 5), c.field);
        EXPECT_EQ(rig.console.cursor_row(), 23);
        EXPECT_EQ(rig.console.cursor_column(), c.cursor_column);
        // Nothing else on the screen moved or changed: no scroll from the field's line end.
        const auto after = rig.console.screen().page();
        int changed_elsewhere = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const std::size_t cell = i / 2;
            // The page has two bytes per cell, character then attribute, and counts from 0, so row
            // 23, columns 38 to 42 become 22 and 37 to 41. The field's first cell is 22 * 80 + 37
            // = 1797, with its attribute at byte 3595.
            const bool in_field = cell / 80 == 22 && cell % 80 >= 37 && cell % 80 <= 41;
            if (!in_field && after[i] != baseline[i]) ++changed_elsewhere;
            if (in_field && i % 2 == 1) {
                EXPECT_EQ(after[i], 0x0F);
            }
        }
        EXPECT_EQ(changed_elsewhere, 0);
    }
}

TEST(GuessEntry, ReturnsLettersAsTypedOnEnterAtFive) {
    Rig rig;
    draw_input_box(rig.console);
    // The two backspaces empty the field again, so the first "Cr" must not show up in the result.
    rig.backend.type(
        "Cr\b\bCraNe\r"
        "more");
    float row = 23;
    float column = 38;
    EXPECT_EQ(read_guess(rig.console, row, column, "", 5), "CraNe");
    EXPECT_EQ(rig.text(23, 38, 5), "CRANE");
    // Keys after the Enter are left for the next attempt.
    EXPECT_EQ(rig.console.keyboard().read_key_now(), 'm');
}

TEST(GuessEntry, PromptMovesTheFieldAndTheCallersPosition) {
    Rig rig;
    rig.console.set_colours(14, 1);
    rig.console.clear_screen();
    rig.backend.type("hello\r");
    float row = 10;
    float column = 5;
    EXPECT_EQ(read_guess(rig.console, row, column, "Word: ", 5), "hello");
    EXPECT_EQ(row, 10.0f);
    // The field starts after the six characters of the prompt, 5 + 6 = 11, and read_guess writes
    // that back into the caller's variable.
    EXPECT_EQ(column, 11.0f);
    EXPECT_EQ(rig.text(10, 5, 11), "Word: HELLO");
    EXPECT_EQ(rig.cell(10, 11).attribute, 0x1E);
}

TEST(GuessEntry, EnterNeedsExactlyFiveWhateverTheLimit) {
    Rig rig;
    // With limit 7 all seven letters are held and the first Enter is refused; two backspaces leave
    // five, and the second Enter is accepted.
    rig.backend.type("abcdefg\r\b\b\r");
    float row = 23;
    float column = 38;
    EXPECT_EQ(read_guess(rig.console, row, column, "", 7), "abcde");

    Rig below;
    below.backend.type("abcde\r");
    row = 23;
    column = 38;
    // With limit 4 the e is dropped, Enter finds four letters and is refused, and the script runs
    // out.
    EXPECT_THROW(read_guess(below.console, row, column, "", 4), ScriptEnded);
    EXPECT_EQ(below.text(23, 38, 5), "ABCD.");
}

TEST(GuessEntry, EscapeEndsTheProgramEvenWithFiveHeld) {
    Rig rig;
    draw_board(rig.console);
    draw_input_box(rig.console);
    // Split because \x1bf would be read as a single escape. If Escape were ignored, the script
    // would run out after the f and throw ScriptEnded instead of ProgramEnd.
    rig.backend.type(
        "abcde\x1b"
        "f");
    float row = 23;
    float column = 38;
    EXPECT_THROW(read_guess(rig.console, row, column, "", 5), ProgramEnd);

    EXPECT_EQ(rig.text(1, 1, 8), "Bye-bye!");
    int others = 0;
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell cell = rig.cell(r, c);
            EXPECT_EQ(cell.attribute, 0x07) << r << "," << c;
            // Counts non-blank cells outside the eight that hold the farewell, so leftovers of the
            // board or the box would show here.
            if ((r != 1 || c > 8) && cell.character != ' ') ++others;
        }
    }
    EXPECT_EQ(others, 0);
    EXPECT_EQ(rig.console.cursor_row(), 2);
    EXPECT_EQ(rig.console.cursor_column(), 1);
}

}  // namespace
}  // namespace quimble::testing
