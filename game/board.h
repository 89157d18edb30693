// The puzzle screen: the blue screen with its frame, six rows of five empty tiles,
// the name twice, the exit hint, the input box; and one tile with its letter.
#pragma once

#include <string_view>

namespace quimble {

class Console;

// Everything but the input box; leaves the colours at 8 on 1.
void draw_board(Console& console);
// The input box at rows 22-24, columns 37-43, and five dots at row 23, column 38;
// leaves the colours at 15 on 0.
void draw_input_box(Console& console);
// A tile of 5 x 3 cells with its upper left at (row, column), in the current colours,
// the letter upper-cased in its middle.
void draw_tile(Console& console, int row, int column, std::string_view letter);

}  // namespace quimble
