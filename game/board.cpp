// The puzzle screen, drawn with the console's text operations in the order the game
// draws it. Characters are code page 437 box pieces.
#include "game/board.h"

#include <string>

#include "console/console.h"
#include "game/letters.h"
#include "game/tiles.h"

namespace quimble {

namespace {

// Paints a fixed 80 by 25 screen through cursor moves, colour changes and text. Position and
// colours are held by the console, so each write depends on the calls before it. The full board
// goes first, since it clears the screen; the input box and the scored tiles are then painted over
// it.
std::string chars(int code, int count = 1) {
    return std::string(count, static_cast<char>(code));
}

std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += piece;
    return result;
}

// Each piece is five cells wide, the step of tile_column(), so neighbouring tiles touch without
// overlapping.
const std::string tile_top = chars(218) + chars(196, 3) + chars(191);
const std::string tile_middle = chars(179) + chars(32, 3) + chars(179);
const std::string tile_bottom = chars(192) + chars(196, 3) + chars(217);

}  // namespace

void draw_board(Console& console) {
    console.set_colours(8, 1);
    console.clear_screen();

    console.set_colours(7, 1);
    console.move_cursor(1, 1);
    console.write_text(chars(218));
    // 78 dashes and two corners fill the 80 columns.
    console.write_text(chars(196, 78));
    console.write_text(chars(191));

    for (int row = 2; row <= 24; ++row) {
        console.set_colours(7, 1);
        console.move_cursor(row, 1);
        console.write_text(chars(179));
        console.set_colours(7, 1);
        console.move_cursor(row, 80);
        console.write_text(chars(179));
    }

    // The last corner lands in row 25, column 80 and leaves a wrap pending; row 25
    // lies outside the scrolling region, so nothing moves.
    console.set_colours(7, 1);
    console.move_cursor(25, 1);
    console.write_text(chars(192));
    console.write_text(chars(196, 78));
    console.write_text(chars(217));

    // r runs 1, 4, 7, 10, 13, 16, so the tiles start at rows 3 to 18 and the last one ends at row
    // 20. show_attempt() adds 3 to tile_row before it draws, which puts attempt 1 at row 3 and
    // attempt 6 at row 18, exactly over these frames. Change the two together.
    for (int r = 1; r <= 16; r += 3) {
        console.set_colours(empty_tile_foreground, empty_tile_background);
        console.move_cursor(r + 2, tile_column(1));
        // Five tiles from column 28 reach column 52.
        console.write_line(repeated(tile_top, 5));
        console.set_colours(empty_tile_foreground, empty_tile_background);
        console.move_cursor(r + 3, tile_column(1));
        console.write_line(repeated(tile_middle, 5));
        console.set_colours(empty_tile_foreground, empty_tile_background);
        console.move_cursor(r + 4, tile_column(1));
        console.write_line(repeated(tile_bottom, 5));
    }

    console.move_cursor(2, 3);
    console.set_colours(7, 1);
    console.write_line("QUIMBLE");
    // Seven letters from column 72 end at column 78, inside the frame at column 80.
    console.move_cursor(24, 72);
    console.set_colours(7, 1);
    console.write_text("QUIMBLE");
    console.move_cursor(24, 3);
    console.set_colours(8, 1);
    console.write_text("PRESS ESC TO EXIT");
}

void draw_input_box(Console& console) {
    console.set_colours(9, 0);
    console.move_cursor(22, 37);
    console.write_text(chars(218) + chars(196, 5) + chars(191));
    console.move_cursor(23, 37);
    console.write_text(chars(179) + chars(32, 5) + chars(179));
    console.move_cursor(24, 37);
    console.write_text(chars(192) + chars(196, 5) + chars(217));
    // These colours stay in force for read_guess(), which sets none before it writes the typed
    // letters. show_attempt() changes them, so the box is drawn again before each attempt.
    console.set_colours(15, 0);
    console.move_cursor(23, 38);
    console.write_text(".....");
}

// Sets no colours, so the caller must do it first. The letter has to be one byte: an empty one
// would pull the right border one cell to the left.
void draw_tile(Console& console, int row, int column, std::string_view letter) {
    console.move_cursor(row, column);
    console.write_text(tile_top);
    console.move_cursor(row + 1, column);
    console.write_text(chars(179) + chars(32));
    console.write_text(upper_case(letter));
    console.write_text(chars(32) + chars(179));
    console.move_cursor(row + 2, column);
    console.write_text(tile_bottom);
}

}  // namespace quimble
