/*
 * Exercises the 25 by 80 text page: attributes, text placement, scrolling, cursor moves and the
 * generation counter. Each cell is a character byte followed by an attribute byte. After a write
 * that fills column 80 the raw column stands at 81, a pending wrap that the next output or line
 * end resolves, and many checks depend on it. Ordinary text scrolls rows 1 to 24 and leaves row 25
 * alone, while console output scrolls all 25. The MarkedScreen tests see a scroll as letters that
 * have moved up.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace quimble {
namespace {

// A page whose rows are told apart by their letter: row r holds 80 times 'A' + r - 1
// ('Y' on row 25), so a scroll shows as letters moving up a row.
class MarkedScreen : public ::testing::Test {
protected:
    // Eighty characters fit a row exactly and leave the wrap pending, so filling row 25 scrolls
    // nothing. Table tests call this again to refill the page for each case; it does not reset
    // colours set by the case before.
    void SetUp() override {
        for (int row = 1; row <= screen_rows; ++row) {
            screen.move_cursor(row, 1);
            screen.write_text(std::string(80, marker(row)));
        }
    }
    static char marker(int row) { return static_cast<char>('A' + row - 1); }
    // Reads characters alone; a wrong attribute does not show here and needs its own check.
    std::string row_text(int row) const {
        std::string text;
        for (int column = 1; column <= screen_columns; ++column) {
            text += static_cast<char>(screen.cell(row, column).character);
        }
        return text;
    }
    std::string marked_row(int row) const { return std::string(80, marker(row)); }

    TextScreen screen;
};

TEST(Attribute, FromColours) {
    struct Case {
        int fg, bg;
        std::uint8_t attribute;
    };
    // The low four bits of the foreground and the low three of the background are kept, and
    // foreground bit 16 moves to the top bit. 30 on 1 is 14 + 1 x 16 + 128 = 9Eh; 15 on 9 loses
    // the 8 and becomes 1Fh.
    const Case cases[] = {
        {7, 0, 0x07},  {15, 0, 0x0F}, {15, 2, 0x2F}, {14, 1, 0x1E},  {27, 0, 0x8B},
        {30, 1, 0x9E}, {15, 9, 0x1F}, {7, 8, 0x07},  {31, 15, 0xFF}, {16, 0, 0x80},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(attribute_of(c.fg, c.bg), c.attribute) << c.fg << " on " << c.bg;
        TextScreen screen;
        ASSERT_TRUE(screen.set_colours(c.fg, c.bg));
        screen.write_text("x");
        EXPECT_EQ(screen.cell(1, 1).attribute, c.attribute) << c.fg << " on " << c.bg;
    }
}

TEST(Colours, OutOfRangeChangesNothing) {
    struct Case {
        int fg, bg;
    };
    // (15, 16): a valid foreground is not stored when the background fails.
    const Case cases[] = {{32, 0}, {-1, 0}, {0, 16}, {0, -1}, {15, 16}, {32, 16}};
    for (const Case& c : cases) {
        TextScreen screen;
        // Known colours first, so a call that stored one value before refusing the other would
        // show.
        ASSERT_TRUE(screen.set_colours(14, 1));
        EXPECT_FALSE(screen.set_colours(c.fg, c.bg)) << c.fg << " on " << c.bg;
        EXPECT_EQ(screen.foreground(), 14);
        EXPECT_EQ(screen.background(), 1);
        EXPECT_EQ(screen.current_attribute(), 0x1E);
    }
}

// Writes without a scroll: where the text lands and where the cursor ends.
TEST_F(MarkedScreen, WriteTextPlacement) {
    struct Segment {
        int row, column;
        int length;
    };
    struct Case {
        const char* name;
        int row, column;
        int length;
        Segment first, second;  // second.length 0 when the text stays on one line
        // The raw position keeps column 81 while a wrap is pending. The reported one has already
        // moved on: raw 10,81 reads as 11,1, and from rows 24 and 25 it reads as 24,1.
        int raw_row, raw_column;
        int cursor_row, cursor_column;
    };
    // Text that would pass column 80 starts on the next line: 78 + 5 - 1 = 82 does not fit, 76 + 5
    // - 1 = 80 does. Text longer than a row cannot fit anywhere, so it runs on from column 1 but
    // still moves down first when it starts at column 5.
    const Case cases[] = {
        {"does not fit: next line", 10, 78, 5, {11, 1, 5}, {0, 0, 0}, 11, 6, 11, 6},
        {"fits exactly: wrap pending", 10, 76, 5, {10, 76, 5}, {0, 0, 0}, 10, 81, 11, 1},
        {"long from column 1 continues", 10, 1, 85, {10, 1, 80}, {11, 1, 5}, 11, 6, 11, 6},
        {"long from column 5 starts on next line",
         10,
         5,
         85,
         {11, 1, 80},
         {12, 1, 5},
         12,
         6,
         12,
         6},
        {"full row 24 does not scroll", 24, 1, 80, {24, 1, 80}, {0, 0, 0}, 24, 81, 24, 1},
        {"row 25 column 80", 25, 80, 1, {25, 80, 1}, {0, 0, 0}, 25, 81, 24, 1},
        {"row 23 pending wrap reports row 24", 23, 71, 10, {23, 71, 10}, {0, 0, 0}, 23, 81, 24, 1},
        {"empty text", 7, 9, 0, {7, 9, 0}, {0, 0, 0}, 7, 9, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(screen.move_cursor(c.row, c.column));
        std::string text;
        for (int i = 0; i < c.length; ++i) {
            // Lower-case letters cannot be confused with the capitals that mark the rows.
            text += static_cast<char>('a' + i % 26);
        }
        screen.write_text(text);
        // Runs on across both segments, so the second one is compared with the rest of the same
        // text. The check after the loops catches a table entry whose segments do not add up to
        // its length.
        int written = 0;
        for (const Segment& s : {c.first, c.second}) {
            for (int i = 0; i < s.length; ++i, ++written) {
                EXPECT_EQ(screen.cell(s.row, s.column + i).character, text[written])
                    << s.row << "," << s.column + i;
            }
        }
        EXPECT_EQ(written, c.length);
        EXPECT_EQ(row_text(1), marked_row(1)) << "scrolled";
        EXPECT_EQ(screen.raw_row(), c.raw_row);
        EXPECT_EQ(screen.raw_column(), c.raw_column);
        EXPECT_EQ(screen.cursor_row(), c.cursor_row);
        EXPECT_EQ(screen.cursor_column(), c.cursor_column);
    }
}

TEST_F(MarkedScreen, CharacterAfterFullRow24ScrollsRegion) {
    screen.move_cursor(24, 1);
    screen.write_text(std::string(80, '#'));
    EXPECT_EQ(row_text(1), marked_row(1));
    // The full row left a wrap pending, and this character is what forces the scroll. Rows 1 to 24
    // move up one, the signs land on row 23, and the letter starts a blank row 24.
    screen.write_text("z");
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(row_text(row), marked_row(row + 1)) << row;
    }
    EXPECT_EQ(row_text(23), std::string(80, '#'));
    EXPECT_EQ(row_text(24), "z" + std::string(79, ' '));
    EXPECT_EQ(row_text(25), marked_row(25));
    EXPECT_EQ(screen.raw_row(), 24);
    EXPECT_EQ(screen.raw_column(), 2);
}

// Line ends from rows 24 and 25 scroll rows 1-24 once and never touch row 25.
TEST_F(MarkedScreen, LineEndAtBottomScrollsRowsAbove25) {
    struct Case {
        const char* name;
        int row, column;
        const char* before;  // write_text first
        const char* line;    // then write_line
    };
    // The second case leaves a wrap pending on row 25. The empty line resolves it with a single
    // scroll, not one for the wrap and another for the line end.
    const Case cases[] = {
        {"write_line on row 25", 25, 1, "", "HI"},
        {"empty write_line after row 25 column 80", 25, 80, "q", ""},
        {"write_line on row 24", 24, 1, "", "HI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Set after the page has been filled, so 17h (1 x 16 + 7) on the new blank row must come
        // from the current colours.
        screen.set_colours(7, 1);
        screen.move_cursor(c.row, c.column);
        screen.write_text(c.before);
        screen.write_line(c.line);
        for (int row = 1; row <= 23; ++row) {
            // The text was written over the start of row 24 and then scrolled up, so row 23 shows
            // HI followed by 78 of row 24's marker, 'X'.
            if (c.row == 24 && row == 23) {
                EXPECT_EQ(row_text(23), "HI" + std::string(78, marker(24)));
            } else {
                EXPECT_EQ(row_text(row), marked_row(row + 1)) << row;
            }
        }
        EXPECT_EQ(row_text(24), std::string(80, ' '));
        EXPECT_EQ(screen.cell(24, 1).attribute, 0x17) << "blank row takes the current attribute";
        const std::string row25 = row_text(25);
        if (c.row == 25) {
            // Text written on row 25 stays where it was put: "HI" from column 1, or the single "q"
            // in column 80.
            EXPECT_EQ(row25.substr(c.column - 1,
                                   std::string(c.before).size() + std::string(c.line).size()),
                      std::string(c.before) + c.line);
        } else {
            EXPECT_EQ(row25, marked_row(25));
        }
        EXPECT_EQ(screen.raw_row(), 24);
        EXPECT_EQ(screen.raw_column(), 1);
    }
}

TEST_F(MarkedScreen, EmptyLineDuringPendingWrapMovesOneLine) {
    screen.move_cursor(10, 71);
    // Ten characters from column 71 end in column 80 and leave the wrap pending. The empty line
    // then goes to row 11, not 12, and does not blank the row it reaches.
    screen.write_text("0123456789");
    screen.write_line("");
    EXPECT_EQ(screen.raw_row(), 11);
    EXPECT_EQ(screen.raw_column(), 1);
    EXPECT_EQ(row_text(11), marked_row(11));
    // An empty write_text at a pending wrap changes nothing, not even the cursor.
    screen.move_cursor(12, 80);
    screen.write_text("x");
    screen.write_text("");
    EXPECT_EQ(screen.raw_column(), 81);
    EXPECT_EQ(screen.raw_row(), 12);
}

TEST(MoveCursor, Range) {
    struct Case {
        int row, column;
        bool ok;
    };
    const Case cases[] = {{25, 1, true}, {1, 80, true}, {26, 1, false},
                          {0, 1, false}, {1, 0, false}, {1, 81, false}};
    for (const Case& c : cases) {
        TextScreen screen;
        // A refused call must keep both coordinates, including the one that was in range.
        screen.move_cursor(5, 6);
        EXPECT_EQ(screen.move_cursor(c.row, c.column), c.ok) << c.row << "," << c.column;
        EXPECT_EQ(screen.raw_row(), c.ok ? c.row : 5);
        EXPECT_EQ(screen.raw_column(), c.ok ? c.column : 6);
    }
}

TEST(MoveCursor, OmittedKeepsValueAndPendingWrap) {
    TextScreen screen;
    screen.move_cursor(3, 80);
    screen.write_text("x");
    // Leaving out the column keeps the raw value 81, so the wrap now belongs to row 7. Giving a
    // column, as the next call does, ends it.
    ASSERT_TRUE(screen.move_cursor(7, std::nullopt));
    EXPECT_EQ(screen.raw_row(), 7);
    EXPECT_EQ(screen.raw_column(), 81) << "the wrap stays pending without a column";
    ASSERT_TRUE(screen.move_cursor(std::nullopt, 4));
    EXPECT_EQ(screen.raw_row(), 7);
    EXPECT_EQ(screen.raw_column(), 4);
    // Leaving out one coordinate does not excuse the other: it is still checked, and a refusal
    // changes nothing.
    EXPECT_FALSE(screen.move_cursor(std::nullopt, 81));
    EXPECT_FALSE(screen.move_cursor(26, std::nullopt));
    EXPECT_EQ(screen.raw_row(), 7);
    EXPECT_EQ(screen.raw_column(), 4);
}

TEST(Clear, BlanksInCurrentAttributeAndHomesCursor) {
    TextScreen screen;
    screen.move_cursor(25, 1);
    screen.write_text("abc");
    screen.set_colours(7, 1);
    screen.clear();
    // Characters lie at even offsets and attributes at odd ones, so each step covers one cell.
    for (std::size_t i = 0; i < page_bytes; i += 2) {
        ASSERT_EQ(screen.page()[i], 0x20) << i;
        ASSERT_EQ(screen.page()[i + 1], 0x17) << i;
    }
    EXPECT_EQ(screen.raw_row(), 1);
    EXPECT_EQ(screen.raw_column(), 1);
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 1);
}

// The presenter skips work while the generation stands still, so it must move on a real
// change and only then.
TEST(Generation, GrowsOnlyWhenBytesChange) {
    // One screen serves all the steps below, and each builds on the bytes left by the one before,
    // so their order matters.
    TextScreen screen;
    const auto unchanged = [&](auto&& operation, const char* what) {
        const auto before = screen.generation();
        operation();
        EXPECT_EQ(screen.generation(), before) << what;
    };
    const auto changed = [&](auto&& operation, const char* what) {
        const auto before = screen.generation();
        operation();
        EXPECT_GT(screen.generation(), before) << what;
    };
    unchanged([&] { screen.clear(); }, "clearing a blank page");
    // A line end on row 24 does scroll, but blanks move onto equal blanks and no byte changes.
    unchanged(
        [&] {
            screen.move_cursor(24, 1);
            screen.write_line("");
        },
        "scrolling blanks");
    changed(
        [&] {
            screen.move_cursor(3, 5);
            screen.write_text("FAQ");
        },
        "new text");
    unchanged(
        [&] {
            screen.move_cursor(3, 5);
            screen.write_text("FAQ");
        },
        "same text again");
    // Attribute bytes count as well: the letters stay the same and the generation must still grow.
    changed(
        [&] {
            screen.set_colours(14, 0);
            screen.move_cursor(3, 5);
            screen.write_text("FAQ");
        },
        "same text, new colour");
    // Row 3, column 5 is cell 2 x 80 + 4 = 164, at byte 328. It holds 'F' with 0Eh since the step
    // before, so storing these two bytes changes nothing.
    const std::uint8_t same[] = {'F', 0x0E};
    unchanged([&] { screen.store_bytes(std::size_t{2 * 80 + 4} * 2, same); },
              "storing the bytes held");
    unchanged([&] { screen.store_bytes(page_bytes, same); }, "storing beyond the page");
    changed(
        [&] {
            screen.move_cursor(24, 1);
            screen.write_line("");
        },
        "scrolling the text up");
}

TEST(StoreBytes, DropsWhatLiesBeyondThePage) {
    TextScreen screen;
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    // Offset 3998 is the last cell, so bytes 1 and 2 fill it and 3 and 4 are dropped.
    screen.store_bytes(page_bytes - 2, bytes);
    EXPECT_EQ(screen.cell(25, 80).character, 1);
    EXPECT_EQ(screen.cell(25, 80).attribute, 2);
}

// The error report's console output: no fit rule, and row 25 scrolls the whole page.
TEST_F(MarkedScreen, ConsoleOutputScrollsWholePage) {
    screen.move_cursor(25, 79);
    screen.write_console_text("abcd", 0x07);  // no fit rule: "ab" on row 25, then wraps
    // Index 78 is column 79. The wrap from row 25 scrolled the whole page, which carried "ab" up
    // to row 24 before "cd" was written below it.
    EXPECT_EQ(row_text(24).substr(78), "ab");
    EXPECT_EQ(row_text(25), "cd" + std::string(78, ' '));
    EXPECT_EQ(row_text(1), marked_row(2));
    // A line end on row 25 scrolls all rows again, and the cursor stays on row 25 instead of going
    // back to row 24 as after write_line.
    screen.console_line_end(0x07);
    EXPECT_EQ(row_text(24), "cd" + std::string(78, ' '));
    EXPECT_EQ(screen.raw_row(), 25);
    EXPECT_EQ(screen.raw_column(), 1);
    // A pending wrap first moves to the next line, then CR LF moves once more.
    screen.move_cursor(10, 80);
    screen.write_console_text("x", 0x07);
    screen.console_line_end(0x07);
    // From the pending wrap on row 10 the cursor goes to 11 and then 12, one row further than
    // write_line("") goes from the same state.
    EXPECT_EQ(screen.raw_row(), 12);
    EXPECT_EQ(screen.raw_column(), 1);
}

}  // namespace
}  // namespace quimble
