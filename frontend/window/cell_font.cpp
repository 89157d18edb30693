// The glyphs of the line graphics, blocks and shades drawn by rule, so neighbours join
// whatever font is installed; the rest copied from the console font when there is one.
#include "frontend/window/cell_font.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "console/cp437.h"

namespace quimble {

namespace {

// Box-drawing lines: single ones on column 3 and row 7, double ones on columns 1 and 5
// and rows 5 and 9, so every line leaves the cell where its neighbour's starts.
constexpr int single_x = 3;
// Row 7 lies midway between the double lines' rows 5 and 9, as column 3 does between their columns
// 1 and 5, so a single line meets the middle of a double one.
constexpr int single_y = 7;
constexpr int centre = 7;  // where a line that goes on meets its other half (rows)

// One box-drawing character as the weight of the line leaving the cell on each side. box_glyph
// works from these four numbers alone, so a character is changed by editing its digits in
// box_arms.
struct Arms {
    int up, down, left, right;  // 0 none, 1 single, 2 double
};

// 179-218 in order; the digits are up, down, left, right.
constexpr std::string_view box_arms[] = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",
    "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",
    "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",
    "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101"};

// The first and the last row of a horizontal arm, and the first and last column of a
// vertical one.
int top_of(int weight) {
    // Weight 0 gives the single line's row too, as in the three helpers below, so callers test for
    // a missing arm themselves before relying on the answer.
    return weight == 2 ? 5 : single_y;
}
int bottom_of(int weight) {
    return weight == 2 ? 9 : single_y;
}
int left_of(int weight) {
    return weight == 2 ? 1 : single_x;
}
int right_of(int weight) {
    return weight == 2 ? 5 : single_x;
}

// Collects the strokes of one glyph. Pixels are only ever added, so strokes may overlap or meet on
// a shared pixel in whatever order they are drawn.
class Canvas {
public:
    // Both ends are included, here and in vline: from 0 to glyph_width - 1 reaches both edges of
    // the cell. A start beyond the end draws nothing.
    void hline(int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) set(x, y);
    }
    void vline(int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) set(x, y);
    }
    void set(int x, int y) {
        // Column 0 is the top bit, so column 3 sets 0x80 >> 3 = 0x10. Nothing checks the range: x
        // must be 0 to 7 and y 0 to 15.
        glyph_[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    }
    Glyph glyph() const { return glyph_; }

private:
    Glyph glyph_{};
};

// Each arm runs from the cell's edge to where it meets the crossing lines: a single arm
// stops on the near line of a double crossing that goes on, on the far line of one
// that turns; each line of a double arm stops on the crossing arm on its own side, or
// goes round the corner to the far side.
Glyph box_glyph(Arms a) {
    Canvas c;
    // The weight of the crossing line, 0 if there is none. It counts as going through only when
    // both of its arms are there with the same weight; otherwise it turns or ends here.
    const int h = std::max(a.left, a.right);
    const bool h_through = a.left == a.right && a.left > 0;
    const int v = std::max(a.up, a.down);
    const bool v_through = a.up == a.down && a.up > 0;

    if (a.up == 1) {
        // With a lower arm, or nothing to cross, the stroke ends on row 7, where the lower one
        // starts. Byte 207 (1022) stops at row 5, the near line of the double; byte 190 (1020)
        // runs on to row 9, so that it closes the corner with both lines.
        const int end = a.down > 0 || h == 0 ? centre : h_through ? top_of(h) : bottom_of(h);
        c.vline(single_x, 0, end);
    }
    if (a.down == 1) {
        // The upper arm's rule upside down: byte 209 (0122) starts at row 9, the near line seen
        // from below, and byte 184 (0120) at row 5, the far one.
        const int start = a.up > 0 || h == 0 ? centre : h_through ? bottom_of(h) : top_of(h);
        c.vline(single_x, start, glyph_height - 1);
    }
    if (a.left == 1) {
        // The same choice by columns: byte 182 (2210) stops at column 1, the first line of the
        // double it runs into, while byte 189 (2010) goes on to column 5 to close the corner.
        const int end = a.right > 0 || v == 0 ? single_x : v_through ? left_of(v) : right_of(v);
        c.hline(single_y, 0, end);
    }
    if (a.right == 1) {
        // Mirrored from the left arm: byte 199 (2201) starts at column 5 and byte 211 (2001) at
        // column 1.
        const int start = a.left > 0 || v == 0 ? single_x : v_through ? right_of(v) : left_of(v);
        c.hline(single_y, start, glyph_width - 1);
    }
    // Double arms: each of the two lines with the crossing arm on its side (`own`)
    // and the one across (`other`).
    const auto v_end = [&](int own, int other, bool goes_on) {
        // Byte 188 (2020) shows the two sides: the line in column 1 has the left arm on its side
        // and stops at row 5, while column 5 has no right arm and goes round to row 9. When the
        // double goes on below and this side is free, it ends on row 7 to meet its lower half, so
        // the line stays unbroken.
        return own > 0 ? top_of(own) : goes_on ? centre : bottom_of(other);
    };
    const auto v_start = [&](int own, int other, bool goes_on) {
        return own > 0 ? bottom_of(own) : goes_on ? centre : top_of(other);
    };
    const auto h_end = [&](int own, int other, bool goes_on) {
        return own > 0 ? left_of(own) : goes_on ? single_x : right_of(other);
    };
    const auto h_start = [&](int own, int other, bool goes_on) {
        return own > 0 ? right_of(own) : goes_on ? single_x : left_of(other);
    };
    if (a.up == 2) {
        // Column 1 has the left arm on its side and column 5 the right one, hence the swapped
        // arguments. Exchanging them would put the gap of a tee on the wrong side.
        c.vline(1, 0, v_end(a.left, a.right, a.down > 0));
        c.vline(5, 0, v_end(a.right, a.left, a.down > 0));
    }
    if (a.down == 2) {
        c.vline(1, v_start(a.left, a.right, a.up > 0), glyph_height - 1);
        c.vline(5, v_start(a.right, a.left, a.up > 0), glyph_height - 1);
    }
    if (a.left == 2) {
        // For the horizontal lines the sides are up and down: row 5 faces the upper arm, row 9 the
        // lower. In byte 188 (2020) row 5 stops at column 1 and row 9 at column 5, fitting the
        // vertical lines' ends at rows 5 and 9.
        c.hline(5, 0, h_end(a.up, a.down, a.right > 0));
        c.hline(9, 0, h_end(a.down, a.up, a.right > 0));
    }
    if (a.right == 2) {
        c.hline(5, h_start(a.up, a.down, a.left > 0), glyph_width - 1);
        c.hline(9, h_start(a.down, a.up, a.left > 0), glyph_width - 1);
    }
    return c.glyph();
}

// Two alternating rows make a shade. The cell has an even number of rows, so row 15 is odd and the
// next cell's row 0 carries the pattern on without a seam.
Glyph rows_of(std::uint8_t even, std::uint8_t odd) {
    Glyph g{};
    for (int y = 0; y < glyph_height; ++y) g[static_cast<std::size_t>(y)] = y % 2 == 0 ? even : odd;
    return g;
}

// Rows y0 to y1, both included, get the same eight pixels; the rest stay blank. Both must lie
// within 0 to 15.
Glyph band(int y0, int y1, std::uint8_t bits) {
    Glyph g{};
    for (int y = y0; y <= y1; ++y) g[static_cast<std::size_t>(y)] = bits;
    return g;
}

// A picture of up to 16 rows, '#' lit, starting at `first_row`.
Glyph picture(int first_row, std::initializer_list<std::string_view> rows) {
    // Columns past the eighth are dropped, but rows are not counted: first_row plus the number of
    // rows must not exceed 16. Characters other than '#' leave the pixel dark.
    Glyph g{};
    int y = first_row;
    for (const std::string_view row : rows) {
        for (std::size_t x = 0; x < row.size() && x < glyph_width; ++x) {
            if (row[x] == '#')
                g[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
        ++y;
    }
    return g;
}

Glyph inverted(Glyph g) {
    // ~ works on an int, so the cast keeps just the row's eight bits: 0x18 becomes 0xE7. The glyph
    // comes in by value, so the caller's picture is unchanged.
    for (auto& row : g) row = static_cast<std::uint8_t>(~row);
    return g;
}

// A triangle pointing right (or left), one column wider each row to the middle.
Glyph pointer(bool right) {
    Glyph g{};
    for (int y = 2; y <= 14; ++y) {
        // Row 2 is 1 pixel wide, row 8 is 7 and row 14 is 1 again. Column 7 is never lit, and the
        // left-pointing one mirrors within columns 0 to 6.
        const int width = 7 - std::abs(y - 8);
        for (int i = 0; i < width; ++i) {
            const int x = right ? i : 6 - i;
            g[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
    }
    return g;
}

// 5 x 7 letters, each row drawn twice, one column in from the left.
struct Small {
    // builtin_glyph reads five characters from each of the seven rows without checking their
    // length, so every string must be padded with spaces to five.
    char c;
    std::string_view rows[7];
};

// Searched from the top by character, so the order is free. Letters are listed in upper case only,
// since builtin_glyph converts before it looks.
constexpr Small small_letters[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {';', {"     ", " ##  ", " ##  ", "     ", " ##  ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'"', {" # # ", " # # ", "     ", "     ", "     ", "     ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'*', {"     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "}},
    {'<', {"   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "}},
    {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
    {'_', {"     ", "     ", "     ", "     ", "     ", "     ", "#####"}},
};

}  // namespace

std::optional<Glyph> drawn_glyph(std::uint8_t byte) {
    switch (byte) {
        case 176:
            // Two of every eight pixels are lit here, four for 177 and six for 178: a quarter, a
            // half and three quarters. The odd rows are shifted against the even ones, which
            // spreads the dots.
            return rows_of(0x88, 0x22);
        case 177:
            return rows_of(0xAA, 0x55);
        case 178:
            return rows_of(0x77, 0xDD);
        case 219:
            return band(0, 15, 0xFF);
        case 220:
            // Rows 8 to 15, the exact complement of 223's rows 0 to 7. The halves 221 and 222
            // split the columns four and four in the same way, so each pair fills a cell without
            // overlap.
            return band(8, 15, 0xFF);
        case 221:
            return band(0, 15, 0xF0);
        case 222:
            return band(0, 15, 0x0F);
        case 223:
            return band(0, 7, 0xFF);
        default:
            break;
    }
    if (byte >= 179 && byte <= 218) {
        // The table starts at 179, so 218 reads entry 39, "0101": single arms down and right, the
        // upper left corner. The range test above keeps the index within its 40 entries.
        const std::string_view d = box_arms[byte - 179];
        return box_glyph({d[0] - '0', d[1] - '0', d[2] - '0', d[3] - '0'});
    }
    // No value means the glyph is not fixed by rule, and make_cell_font goes on to the font.
    return std::nullopt;
}

std::optional<Glyph> spare_glyph(std::uint8_t byte) {
    const Glyph face = picture(2, {"  ####  ", " #    # ", "#      #", "# #  # #", "#      #",
                                   "#      #", "# #  # #", "#  ##  #", " #    # ", "  ####  "});
    // Used for byte 9 and, inverted, for byte 10.
    const Glyph ring =
        picture(5, {"  ####  ", " ##  ## ", " #    # ", " #    # ", " ##  ## ", "  ####  "});
    // Fills rows 3 to 12. Byte 18 shows it as it is and byte 23 adds a bar below, so a change here
    // alters both.
    const Glyph up_down = picture(3, {"   ##   ", "  ####  ", " ###### ", "   ##   ", "   ##   ",
                                      "   ##   ", "   ##   ", " ###### ", "  ####  ", "   ##   "});
    switch (byte) {
        case 1:
            return face;
        case 2:
            return picture(2, {"  ####  ", " ###### ", "########", "## ## ##", "########",
                               "########", "## ## ##", "###  ###", " ###### ", "  ####  "});
        case 3:
            return picture(4, {" ## ##  ", "####### ", "####### ", "####### ", " #####  ",
                               "  ###   ", "   #    "});
        case 4:
            return picture(4, {"   #    ", "  ###   ", " #####  ", "####### ", " #####  ",
                               "  ###   ", "   #    "});
        case 5:
            return picture(3, {"   ##   ", "  ####  ", "  ####  ", "   ##   ", " ## ## #",
                               "########", " ## ## #", "   ##   ", "  ####  "});
        case 6:
            return picture(3, {"   #    ", "  ###   ", " #####  ", "####### ", "####### ",
                               " # # #  ", "   #    ", "  ###   "});
        case 7:
            return picture(6, {"   ##   ", "  ####  ", "  ####  ", "   ##   "});
        case 8:
            // The same dot as byte 7, dark on a lit cell; the two pictures are written out
            // separately and have to be changed together.
            return inverted(picture(6, {"   ##   ", "  ####  ", "  ####  ", "   ##   "}));
        case 9:
            return ring;
        case 10:
            return inverted(ring);
        case 11:
            return picture(3, {"   #####", "      ##", "     # #", " ####  #", "##  ##  ",
                               "##  ##  ", "##  ##  ", "##  ##  ", " ####   "});
        case 12:
            return picture(3, {"  ####  ", " ##  ## ", " ##  ## ", " ##  ## ", "  ####  ",
                               "   ##   ", " ###### ", "   ##   ", "   ##   "});
        case 13:
            return picture(3, {"   ###  ", "   ## # ", "   ##  #", "   ##   ", "   ##   ",
                               "   ##   ", " ####   ", "#####   ", " ###    "});
        case 14:
            return picture(3, {"  ######", "  ######", "  #    #", "  #    #", "  #    #",
                               "  #    #", "###  ###", "###  ###"});
        case 15:
            return picture(4, {"   ##   ", "## ## ##", "  ####  ", "###  ###", "  ####  ",
                               "## ## ##", "   ##   "});
        case 16:
            return pointer(true);
        case 17:
            return pointer(false);
        case 18:
            return up_down;
        case 22:
            // Column 7 stays dark, so a run of these shows as separate bars.
            return band(10, 12, 0xFE);
        case 23: {
            Glyph g = up_down;
            // Columns 1 to 6 on row 14; row 13 stays blank and keeps the bar apart from the
            // arrow's tip on row 12.
            g[14] = 0x7E;
            return g;
        }
        case 24:
            return picture(3, {"   ##   ", "  ####  ", " ###### ", "   ##   ", "   ##   ",
                               "   ##   ", "   ##   ", "   ##   ", "   ##   "});
        case 25:
            return picture(3, {"   ##   ", "   ##   ", "   ##   ", "   ##   ", "   ##   ",
                               "   ##   ", " ###### ", "  ####  ", "   ##   "});
        case 26:
            return picture(5, {"    #   ", "    ##  ", "####### ", "    ##  ", "    #   "});
        case 27:
            return picture(5, {"  #     ", " ##     ", "####### ", " ##     ", "  #     "});
        case 28:
            return picture(7, {"##      ", "##      ", "##      ", "####### "});
        case 29:
            return picture(6, {"  #  #  ", " ##  ## ", "########", " ##  ## ", "  #  #  "});
        case 30:
            return picture(5, {"   #    ", "  ###   ", "  ###   ", " #####  ", " #####  ",
                               "####### ", "####### "});
        case 31:
            return picture(5, {"####### ", "####### ", " #####  ", " #####  ", "  ###   ",
                               "  ###   ", "   #    "});
        case 127:
            return picture(4, {"   #    ", "  ###   ", " ## ##  ", "##   ## ", "##   ## ",
                               "##   ## ", "####### "});
        default:
            return std::nullopt;
    }
}

std::optional<Glyph> builtin_glyph(std::uint8_t byte) {
    // An empty glyph, not nullopt: these bytes are known and meant to be blank.
    if (byte == 0 || byte == ' ' || byte == 255) return Glyph{};
    // 'g' is 103 - 97 + 65 = 71, 'G'. Other bytes pass unchanged and find nothing if the table
    // lacks them.
    const char c =
        byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : static_cast<char>(byte);
    for (const Small& s : small_letters) {
        if (s.c != c) continue;
        Glyph g{};
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                if (s.rows[y][static_cast<std::size_t>(x)] != '#') continue;
                // The shift by one puts the letter in columns 1 to 5, leaving a gap to the next
                // cell on both sides.
                const auto bit = static_cast<std::uint8_t>(0x80 >> (x + 1));
                // Letter row 0 fills rows 1 and 2, and row 6 fills rows 13 and 14, so rows 0 and
                // 15 stay blank between lines of text.
                g[1 + 2 * static_cast<std::size_t>(y)] |= bit;
                g[2 + 2 * static_cast<std::size_t>(y)] |= bit;
            }
        }
        return g;
    }
    return std::nullopt;
}

CellFont make_cell_font(const PsfFont* font) {
    // A font of another size counts as no font at all; its glyphs are neither scaled nor cropped.
    const bool usable =
        font != nullptr && font->width == glyph_width && font->height == glyph_height;
    CellFont cells;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        Glyph& out = cells.glyphs[static_cast<std::size_t>(b)];
        // Tried before the font, so the font's own lines and blocks are never used, even where it
        // has them.
        if (const auto drawn = drawn_glyph(byte)) {
            out = *drawn;
            continue;
        }
        std::optional<int> index;
        if (usable) {
            // With a table the font is searched for the character this byte stands for; without
            // one its glyphs are taken to be in byte order, and a short font simply lacks the
            // later bytes.
            index = font->has_table ? font->find(cp437_glyph(byte))
                                    : (b < font->glyph_count ? std::optional(b) : std::nullopt);
        }
        if (byte == 0) index.reset();  // an empty cell, whatever the font has there
        if (index) {
            for (int y = 0; y < glyph_height; ++y) {
                // One byte holds the whole row, because a usable font is exactly 8 pixels wide.
                out[static_cast<std::size_t>(y)] = font->row(*index, y)[0];
            }
            // Counts copied glyphs only. The 48 drawn by rule and byte 0 never come from the font,
            // so the most it can reach is 207.
            ++cells.from_font;
        } else if (const auto spare = spare_glyph(byte)) {
            // Fills a gap in a usable font as well as standing in when there is none. The small
            // letters below are held back to the second case, so they never mix with a real font's
            // letters.
            out = *spare;
        } else if (const auto small = builtin_glyph(byte); small && !usable) {
            out = *small;
        }
        // Anything else stays blank.
    }
    return cells;
}

std::vector<std::filesystem::path> font_candidates() {
    std::vector<std::filesystem::path> paths;
    // An empty variable counts as unset. A path given here is tried first but does not replace the
    // others: if it fails to load, the search goes on.
    if (const char* own = std::getenv("QUIMBLE_FONT"); own != nullptr && *own != '\0') {
        paths.emplace_back(own);
    }
    // The VGA faces of console-setup-linux where a system has them, else Unifont's
    // (psf-unifont: fonts only, no services).
    for (const char* name : {"Uni2-VGA16.psf.gz", "Uni1-VGA16.psf.gz", "Lat15-VGA16.psf.gz",
                             "Unifont-APL8x16.psf.gz"}) {
        // The paths are listed without looking whether they exist; load_cell_font finds out by
        // trying them.
        paths.push_back(std::filesystem::path("/usr/share/consolefonts") / name);
    }
    return paths;
}

CellFont load_cell_font(std::string& note) {
    std::string first_error;
    // Returns at the first font that fits, leaving `note` as the caller passed it; it is written
    // only when every candidate has failed.
    for (const auto& path : font_candidates()) {
        std::string error;
        if (const auto font = load_psf_file(path, error)) {
            if (font->width == glyph_width && font->height == glyph_height)
                return make_cell_font(&*font);
            // A font that loads but has the wrong size is treated like one that failed, and the
            // next path is tried.
            error = path.string() + ": glyphs are not 8 x 16";
        }
        // The first failure is the one reported. With QUIMBLE_FONT set that is the player's own
        // file, which tells more than the last standard path tried.
        if (first_error.empty()) first_error = error;
    }
    note =
        "no 8 x 16 console font found (" + first_error + "); install psf-unifont for the letters";
    return make_cell_font(nullptr);
}

}  // namespace quimble
