// The puzzle screen cell by cell against its layout, and single tiles.
#include "game/board.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "puzzle_rig.h"
#include "tests/fixtures/page.h"

namespace quimble::testing {
namespace {

// The cast keeps a code above 127, such as 218, in one byte. Rig::text casts the same way when it
// reads cells back, so the strings compare equal even where char is signed.
std::string codes(int code, int count = 1) {
    return std::string(count, static_cast<char>(code));
}

// The layout of the puzzle screen after draw_board() and draw_input_box().
Page puzzle_layout() {
    Page p = filled_page(32, 0x18);  // blanks, 8 on 1
    // An attribute has the background in its high four bits and the foreground in the low four:
    // 0x17 is 7 on 1.
    put_text(p, 1, 1, codes(218) + codes(196, 78) + codes(191), 0x17);
    for (int row = 2; row <= 24; ++row) {
        put_text(p, row, 1, codes(179), 0x17);
        put_text(p, row, 80, codes(179), 0x17);
    }
    put_text(p, 25, 1, codes(192) + codes(196, 78) + codes(217), 0x17);
    for (int n = 1; n <= 6; ++n) {
        for (int k = 0; k < 5; ++k) {
            // The tiles start at columns 28, 33, 38, 43 and 48 and touch each other. Their top
            // rows run from 3 to 18, so the last tile ends at row 20, clear of the input box that
            // starts at row 22.
            const int column = 28 + 5 * k;
            put_text(p, 3 * n, column, codes(218) + codes(196, 3) + codes(191), 0x08);
            put_text(p, 3 * n + 1, column, codes(179) + codes(32, 3) + codes(179), 0x08);
            put_text(p, 3 * n + 2, column, codes(192) + codes(196, 3) + codes(217), 0x08);
        }
    }
    put_text(p, 2, 3, "QUIMBLE", 0x17);
    put_text(p, 24, 72, "QUIMBLE", 0x17);
    put_text(p, 24, 3, "PRESS ESC TO EXIT", 0x18);
    put_text(p, 22, 37, codes(218) + codes(196, 5) + codes(191), 0x09);
    put_text(p, 23, 37, codes(179) + codes(32, 5) + codes(179), 0x09);
    put_text(p, 24, 37, codes(192) + codes(196, 5) + codes(217), 0x09);
    // Has to come after the box, whose middle row has just put blanks in 0x09 into columns 38 to
    // 42.
    put_text(p, 23, 38, ".....", 0x0F);
    return p;
}

TEST(Board, PuzzleScreenMatchesLayoutCellByCell) {
    Rig rig;
    // Something on the screen first, so the clearing shows.
    rig.console.set_colours(14, 4);
    rig.console.clear_screen();
    rig.console.write_text("leftover");

    draw_board(rig.console);
    EXPECT_EQ(rig.console.screen().foreground(), 8);
    EXPECT_EQ(rig.console.screen().background(), 1);
    draw_input_box(rig.console);
    // 15 on 0 is the field's own 0x0F, so letters typed next match the dots.
    EXPECT_EQ(rig.console.screen().foreground(), 15);
    EXPECT_EQ(rig.console.screen().background(), 0);

    const Page expected = puzzle_layout();
    int mismatches = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const Cell want = cell_of(expected, row, column);
            const Cell got = rig.cell(row, column);
            if (got.character != want.character || got.attribute != want.attribute) {
                // Every mismatch is counted but just the first ten are reported, so a shifted row
                // does not flood the log; int{} prints the codes as numbers.
                if (++mismatches <= 10) {
                    ADD_FAILURE() << "row " << row << " column " << column << ": character "
                                  << int{got.character} << " attribute " << int{got.attribute}
                                  << ", expected " << int{want.character} << " attribute "
                                  << int{want.attribute};
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Board, TileCoversOneEmptyTileAndShowsItsLetterUpperCased) {
    Rig rig;
    draw_board(rig.console);
    rig.console.set_colours(15, 2);
    // draw_tile takes no colour and draws in the console's current one: 15 on 2 is 0x2F, which
    // tile_colour reads as 'g'. Column 33 is the second tile, hence "egeee" below.
    draw_tile(rig.console, 6, 33, "q");

    EXPECT_EQ(tile_colours(rig, 6),
              "eg"
              "eee");
    EXPECT_EQ(rig.text(6, 33, 5), codes(218) + codes(196, 3) + codes(191));
    EXPECT_EQ(rig.text(7, 33, 5), codes(179) + " Q " + codes(179));
    EXPECT_EQ(rig.text(8, 33, 5), codes(192) + codes(196, 3) + codes(217));
    // The rows around it are untouched.
    EXPECT_EQ(tile_colours(rig, 3), "eeeee");
    EXPECT_EQ(tile_colours(rig, 9), "eeeee");
}

}  // namespace
}  // namespace quimble::testing
