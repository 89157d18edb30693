/*
 * Checks three things cell by cell: the pixels of the rendered text page, the search for changed
 * cells, and the glyphs behind both. The PageRenderer tests write character and attribute bytes
 * into screen_, render into pixels_ and read pixels back, so expected positions follow from cells
 * of 9 x 16 pixels. Screen, colours and pixels last from one render to the next within a test, and
 * a change to the first two shows once the page is rendered again. The BoxDrawing and CellFont
 * tests leave the page out and look at glyph bytes: 16 rows of eight pixels, the leftmost in the
 * top bit.
 */
#include "frontend/window/page_renderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "console/palette.h"
#include "tests/window/psf_fixtures.h"

namespace quimble {
namespace {

// Goes through two tables: each of the 16 attribute colour numbers picks an EGA colour number from
// the palette's initial entries, and ega_rgb turns that into RGB. Tests index the result by
// attribute number, so colours_[14] is the foreground of 0x1E.
std::array<Rgb, 16> standard_colours() {
    std::array<Rgb, 16> c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = ega_rgb(Palette::initial_entries[i]);
    return c;
}

// GoogleTest builds a new fixture for every test, so a recoloured palette or a written cell does
// not carry over to the next one.
class PageRenderer : public ::testing::Test {
protected:
    PageRenderer() {
        std::string error;
        font_ = parse_psf(test::psf1_fixture(), error);
        cells_ = make_cell_font(&*font_);
    }
    // Rows and columns count from 1, while the screen's bytes count from 0 with two to a cell, the
    // character first. put(3, 5, ...) writes at ((3 - 1) * 80 + 5 - 1) * 2 = 328.
    void put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        const std::uint8_t bytes[] = {character, attribute};
        screen_.store_bytes(static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2, bytes);
    }
    // Passes on the result of render_page, which tells whether the page has blinking cells, not
    // whether drawing worked. Tests that look only at pixels ignore it.
    bool render(bool blink_visible = true) {
        return render_page(Display{screen_, colours_, blink_visible}, cells_, pixels_);
    }
    // Pixels lie row by row, 720 to a row, and count from 0 unlike the cells of put(). The last
    // one, (719, 399), is at 399 * 720 + 719 = 287999. Coordinates are not checked, so callers
    // must stay on the page.
    std::uint32_t pixel(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * page_width_px + static_cast<std::size_t>(x)];
    }
    // The 9 x 16 pixels of a cell as '#' (foreground) and '.' (background).
    std::vector<std::string> cell_picture(int row, int column, std::uint32_t fg,
                                          std::uint32_t bg) const {
        std::vector<std::string> lines;
        for (int y = 0; y < glyph_height; ++y) {
            std::string line;
            for (int x = 0; x < cell_width_px; ++x) {
                const std::uint32_t p = pixel((column - 1) * 9 + x, (row - 1) * 16 + y);
                // A pixel of neither colour becomes '?', so a wrong colour fails the comparison
                // instead of passing as background. The foreground is tested first, so fg and bg
                // must differ for the picture to mean anything.
                line += p == fg ? '#' : p == bg ? '.' : '?';
            }
            lines.push_back(line);
        }
        return lines;
    }

    std::optional<PsfFont> font_;
    CellFont cells_;
    TextScreen screen_;
    std::array<Rgb, 16> colours_ = standard_colours();
    std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(page_pixels);
};

TEST_F(PageRenderer, GlyphPixelsInForegroundOnBackground) {
    screen_.clear();
    // Attribute 0x1E splits into foreground 14 (low four bits) and background 1 (bits 4 to 6); bit
    // 7 is clear, so render() must report no blinking.
    put(3, 5, 'A', 0x1E);  // yellow on blue
    EXPECT_FALSE(render());
    const std::uint32_t yellow = argb_of(colours_[14]);
    const std::uint32_t blue = argb_of(colours_[1]);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Bit 7 is the leftmost pixel, so 0x80 >> x selects column x. Row 0 of the fixture's
            // glyph is 0x81 and lights columns 0 and 7; the other rows are 65 = 0x41 and light
            // columns 1 and 7.
            const bool lit = (test::fixture_row(65, y) & (0x80 >> x)) != 0;
            EXPECT_EQ(pixel(4 * 9 + x, 2 * 16 + y), lit ? yellow : blue) << x << "," << y;
        }
        EXPECT_EQ(pixel(4 * 9 + 8, 2 * 16 + y), blue) << "a letter's ninth column is its gap";
    }
    // The cells around keep the cleared page's light grey on black.
    EXPECT_EQ(pixel(3 * 9 + 8, 2 * 16), argb_of(colours_[0]));
    // The first column of the cell to the right, in the letter's last pixel row: a glyph drawn one
    // pixel too wide would show here.
    EXPECT_EQ(pixel(5 * 9, 2 * 16 + 15), argb_of(colours_[0]));
    EXPECT_EQ(pixel(719, 399), argb_of(colours_[0]));
}

TEST_F(PageRenderer, BlinkingCellsShowOnlyTheirBackgroundInTheHiddenPhase) {
    screen_.clear();
    put(1, 1, 'A', 0xF4);  // blinking red on light grey: bit 7 is blink, not a bright background
    const std::uint32_t red = argb_of(colours_[4]);
    const std::uint32_t grey = argb_of(colours_[7]);
    EXPECT_TRUE(render(true));
    // Row 0 of a fixture glyph is 0x81, hence the two outer pixels; the ninth column stays
    // background because 'A' is not a line graphic.
    EXPECT_EQ(cell_picture(1, 1, red, grey)[0], "#......#.");
    render(false);
    // All 16 rows must be the cell's own grey, not '?': the hidden phase still paints the
    // background and leaves nothing of the letter from the render before.
    for (const std::string& line : cell_picture(1, 1, red, grey)) EXPECT_EQ(line, ".........");
}

TEST_F(PageRenderer, PaletteColoursRecolourEveryCellOfThatNumber) {
    screen_.clear();
    put(10, 10, 219, 0x01);  // blue block on black
    put(10, 11, ' ', 0x10);  // blank on blue
    // The cells are already written, and only the colour table changes from here on. Colour 1 is
    // the foreground of one cell and the background of the other, so both uses must follow it;
    // colour 0 is checked on a cleared cell.
    colours_[1] = ega_rgb(4);
    colours_[0] = ega_rgb(2);
    render();
    EXPECT_EQ(pixel(9 * 9 + 3, 9 * 16 + 3), argb_of(ega_rgb(4)));
    EXPECT_EQ(pixel(10 * 9 + 3, 9 * 16 + 3), argb_of(ega_rgb(4)));
    EXPECT_EQ(pixel(0, 0), argb_of(ega_rgb(2)));
}

TEST_F(PageRenderer, BlocksAndShadesAreExact) {
    // The counts follow from the shapes: the right half block has four glyph columns plus the
    // repeated ninth, 5 * 16 = 80, while the left half has 4 * 16 = 64. The shades light 2, 4 and
    // 6 pixels in every row, giving 32, 64 and 96.
    struct Case {
        std::uint8_t byte;
        std::string_view top, bottom;  // rows 0 and 15
        int lit;                       // of 144 pixels
    };
    // Blocks are line graphics (their ninth column repeats the eighth); shades are not.
    const Case cases[] = {
        {219, "#########", "#########", 144}, {220, ".........", "#########", 72},
        {223, "#########", ".........", 72},  {221, "####.....", "####.....", 64},
        {222, "....#####", "....#####", 80},  {176, "#...#....", "..#...#..", 32},
        {177, "#.#.#.#..", ".#.#.#.#.", 64},  {178, ".###.###.", "##.###.#.", 96}};
    for (const Case& c : cases) {
        put(5, 5, c.byte, 0x0F);
        render();
        const auto picture = cell_picture(5, 5, argb_of(colours_[15]), argb_of(colours_[0]));
        EXPECT_EQ(picture[0], c.top) << int{c.byte};
        // Row 15 of 177 and 178 has its eighth pixel lit and its ninth dark, which shows that
        // shades do not extend.
        EXPECT_EQ(picture[15], c.bottom) << int{c.byte};
        int lit = 0;
        for (const auto& line : picture)
            lit += static_cast<int>(std::count(line.begin(), line.end(), '#'));
        EXPECT_EQ(lit, c.lit) << int{c.byte};
    }
    // Half blocks split at row 8.
    put(5, 5, 220, 0x0F);
    render();
    EXPECT_EQ(cell_picture(5, 5, argb_of(colours_[15]), argb_of(colours_[0]))[7], ".........");
    EXPECT_EQ(cell_picture(5, 5, argb_of(colours_[15]), argb_of(colours_[0]))[8], "#########");
}

TEST_F(PageRenderer, TheNinthColumnRepeatsTheEighthForLineGraphicsOnly) {
    // Every character, in a grid of 16 x 16 like a character chart, with a font whose
    // glyphs fill their eighth column where they have one.
    const CellFont real = [] {
        std::string note;
        return load_cell_font(note);
    }();
    const std::uint32_t fg = argb_of(colours_[15]);
    const std::uint32_t bg = argb_of(colours_[1]);
    // The fixture font has known bytes, and its row 0 of 0x81 lights the eighth column of every
    // glyph it supplies; the loaded font runs the same rule over other shapes.
    for (const CellFont* font : std::array<const CellFont*, 2>{&cells_, &real}) {
        screen_.clear();
        // Byte b goes to row 1 + b / 16 and column 1 + b % 16, so 0xC4 stands in row 13, column 5.
        // The pixel sums below use the same quotient and remainder without the 1, as pixels count
        // from 0.
        for (int b = 0; b < 256; ++b)
            put(1 + b / 16, 1 + b % 16, static_cast<std::uint8_t>(b), 0x1F);
        render_page(Display{screen_, colours_, true}, *font, pixels_);
        int lit_ninths = 0;
        for (int b = 0; b < 256; ++b) {
            const int x = (b % 16) * 9;
            const int y0 = (b / 16) * 16;
            for (int y = y0; y < y0 + 16; ++y) {
                const std::uint32_t eighth = pixel(x + 7, y);
                const std::uint32_t ninth = pixel(x + 8, y);
                EXPECT_EQ(ninth,
                          extends_to_ninth_column(static_cast<std::uint8_t>(b)) ? eighth : bg)
                    << "character " << b << ", pixel row " << y - y0;
                // Counts lit ninth columns, so that the test cannot pass on a page where the
                // eighth and ninth columns are all background.
                lit_ninths += ninth == fg;
            }
        }
        EXPECT_GT(lit_ninths, 0);
    }
    // Both sides of each end of the range: 0xC0 to 0xDF extend, their neighbours do not. The
    // shades 176 to 178 lie below it, the blocks 219 to 223 inside it.
    EXPECT_FALSE(extends_to_ninth_column(0xBF));
    EXPECT_TRUE(extends_to_ninth_column(0xC0));
    EXPECT_TRUE(extends_to_ninth_column(0xDF));
    EXPECT_FALSE(extends_to_ninth_column(0xE0));
}

TEST_F(PageRenderer, LinesAndBlocksJoinAcrossCells) {
    // A frame of single lines, a row of full blocks and rows of half blocks.
    screen_.clear();
    // Corner 218 is in the extending range, so its arm fills the ninth column and meets the next
    // cell. Corner 191 is not and needs no extension, since its arm goes left.
    put(2, 1, 218, 0x07);
    for (int c = 2; c < 80; ++c) put(2, c, 196, 0x07);
    put(2, 80, 191, 0x07);
    for (int c = 1; c <= 80; ++c) {
        put(4, c, 219, 0x07);
        put(5, c, 221, 0x07);
        put(6, c, 222, 0x07);
    }
    render();
    const std::uint32_t grey = argb_of(colours_[7]);
    // Counts over the whole width, so a pixel lit outside the expected stretch is found as well as
    // a gap inside it.
    const auto lit_in_row = [&](int y) {
        int n = 0;
        for (int x = 0; x < page_width_px; ++x) n += pixel(x, y) == grey;
        return n;
    };
    // The horizontal line (pixel row 7 of its cells) runs unbroken from the corner's
    // upright (pixel 3) to the other corner's upright.
    for (int x = 3; x <= 79 * 9 + 3; ++x) EXPECT_EQ(pixel(x, 16 + 7), grey) << x;
    // From pixel 3 to pixel 79 * 9 + 3 = 714, both included, makes 712. An equal count means
    // nothing is lit left of the first corner's upright or right of the last one's.
    EXPECT_EQ(lit_in_row(16 + 7), 79 * 9 + 1);
    EXPECT_EQ(lit_in_row(3 * 16 + 5), page_width_px);
    // Four of nine columns are lit in each cell: 80 * 4 = 320 pixels. The right halves in the next
    // check have five, 400 pixels, because their ninth column repeats the eighth.
    EXPECT_EQ(lit_in_row(4 * 16 + 5), page_width_px * 4 / 9);
    EXPECT_EQ(lit_in_row(5 * 16 + 5), page_width_px * 5 / 9);
}

TEST_F(PageRenderer, AnAreaRedrawsOnlyItsCells) {
    screen_.clear();
    // Draws the whole cleared page first, since the partial renders below leave the pixels outside
    // their area as they were.
    render();
    put(3, 10, 219, 0x0E);
    put(4, 12, 'A', 0x8E);  // blinking
    // Only row 3 is drawn: the block shows, the letter below does not yet, and the
    // page is known to blink all the same.
    EXPECT_TRUE(
        render_page(Display{screen_, colours_, true}, cells_, pixels_, CellArea{2, 9, 1, 1}));
    // The area counts rows and columns from 0, as row, column, rows, columns: {2, 9, 1, 1} is the
    // cell written by put(3, 10, ...).
    EXPECT_EQ(pixel(9 * 9 + 4, 2 * 16 + 4), argb_of(colours_[14]));
    const auto blank = std::vector<std::string>(16, ".........");
    EXPECT_EQ(cell_picture(4, 12, argb_of(colours_[14]), argb_of(colours_[0])), blank);
    render_page(Display{screen_, colours_, true}, cells_, pixels_, CellArea{3, 11, 1, 1});
    EXPECT_NE(cell_picture(4, 12, argb_of(colours_[14]), argb_of(colours_[0])), blank);
}

TEST(ChangedCells, RunsOfRowsWithTheirChangedColumns) {
    std::vector<std::uint8_t> before(page_bytes, 0);
    // Counts from 0, unlike the fixture's put(), to match CellArea. It gives the offset of the
    // character byte; adding 1 reaches the attribute.
    const auto at = [](int row, int column) {
        return static_cast<std::size_t>(row * 80 + column) * 2;
    };
    auto now = before;
    EXPECT_TRUE(changed_cells(now, before, false).empty());
    // The third argument says that the blink phase has changed, which adds cells only where bit 7
    // of an attribute is set.
    EXPECT_TRUE(changed_cells(now, before, true).empty()) << "nothing blinks";

    now[at(2, 5)] = 'x';        // a character
    now[at(3, 70) + 1] = 0x1F;  // an attribute, on the next row: one run
    now[at(10, 0)] = 'y';       // a row of its own
    now[at(24, 79) + 1] = 0x07;
    // Rows 2 and 3 touch and become one area whose columns span both changes, 5 to 70, which is 66
    // columns. Rows 10 and 24 have unchanged rows around them and stay apart.
    EXPECT_EQ(changed_cells(now, before, false),
              (std::vector<CellArea>{{2, 5, 2, 66}, {10, 0, 1, 1}, {24, 79, 1, 1}}));

    // Blinking cells, before or now, change with the phase.
    before = now;
    now[at(12, 40) + 1] = 0x87;
    before[at(14, 3) + 1] = 0x8F;
    // Both pages now hold the same blinking cell. It is no change in itself, so it appears only in
    // the second list, where the phase has changed.
    now[at(14, 3) + 1] = 0x8F;
    EXPECT_EQ(changed_cells(now, before, false), (std::vector<CellArea>{{12, 40, 1, 1}}));
    EXPECT_EQ(changed_cells(now, before, true),
              (std::vector<CellArea>{{12, 40, 1, 1}, {14, 3, 1, 1}}));
    // Columns become 9 pixels and rows 16: x = 5 * 9 = 45, y = 2 * 16 = 32, width 66 * 9 = 594,
    // height 2 * 16 = 32.
    EXPECT_EQ(pixels_of(CellArea{2, 5, 2, 66}), (PixelRect{45, 32, 594, 32}));
}

// Box-drawing: what leaves each edge of the cell, so that neighbours join.
struct Edges {
    std::string top, bottom, left, right;
};

// Top and bottom are read left to right as 8 characters, left and right from the top down as 16.
// The right edge is the eighth column (bit 0), the one repeated into the ninth on the page.
Edges edges_of(const Glyph& g) {
    Edges e;
    for (int x = 0; x < 8; ++x) {
        e.top += (g[0] & (0x80 >> x)) ? '#' : '.';
        e.bottom += (g[15] & (0x80 >> x)) ? '#' : '.';
    }
    for (int y = 0; y < 16; ++y) {
        e.left += (g[static_cast<std::size_t>(y)] & 0x80) ? '#' : '.';
        e.right += (g[static_cast<std::size_t>(y)] & 0x01) ? '#' : '.';
    }
    return e;
}

TEST(BoxDrawing, EveryArmLeavesTheCellWhereItsNeighbourStarts) {
    // A single upright stands in column 3 and a double one in columns 1 and 5. Single arms to the
    // side lie in row 7, double ones in rows 5 and 9.
    const std::string none_h = "........", single_h = "...#....", double_h = ".#...#..";
    const std::string none_v(16, '.');
    std::string single_v = none_v, double_v = none_v;
    single_v[7] = '#';
    double_v[5] = double_v[9] = '#';
    // Indexed by the digits of the table below: 0 for no arm, 1 for a single line, 2 for a double
    // one. An upright crosses the top and bottom edges, so its patterns are the 8-wide ones.
    const std::string* vertical[] = {&none_h, &single_h, &double_h};
    const std::string* horizontal[] = {&none_v, &single_v, &double_v};
    // up, down, left, right of 179-218.
    const char* arms[] = {"1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200",
                          "0220", "2020", "2010", "1020", "0110", "1001", "1011", "0111",
                          "1101", "0011", "1111", "1102", "2201", "2002", "0202", "2022",
                          "0222", "2202", "0022", "2222", "1022", "2011", "0122", "0211",
                          "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101"};
    for (int b = 179; b <= 218; ++b) {
        // One entry for each character from 179 on. 218 takes entry 39, "0101": nothing up or
        // left, a single line down and right.
        const char* a = arms[b - 179];
        const auto glyph = drawn_glyph(static_cast<std::uint8_t>(b));
        ASSERT_TRUE(glyph) << b;
        const Edges e = edges_of(*glyph);
        EXPECT_EQ(e.top, *vertical[a[0] - '0']) << b;
        EXPECT_EQ(e.bottom, *vertical[a[1] - '0']) << b;
        EXPECT_EQ(e.left, *horizontal[a[2] - '0']) << b;
        EXPECT_EQ(e.right, *horizontal[a[3] - '0']) << b;
    }
}

// Both first and last are included, so rows 4 to 10 give seven lines.
std::vector<std::string> picture_of(const Glyph& g, int first, int last) {
    std::vector<std::string> lines;
    for (int y = first; y <= last; ++y) {
        std::string line;
        for (int x = 0; x < 8; ++x)
            line += (g[static_cast<std::size_t>(y)] & (0x80 >> x)) ? '#' : '.';
        lines.push_back(line);
    }
    return lines;
}

// The edge test above sees only the rim of a glyph; these pictures pin down its middle, where rows
// 5, 7 and 9 carry the horizontal lines.
TEST(BoxDrawing, CornersAndJoinsMeetCleanly) {
    using Lines = std::vector<std::string>;
    // Rows 4 to 10 of each, where the lines meet.
    EXPECT_EQ(picture_of(*drawn_glyph(218), 4, 10),  // single corner down and right
              (Lines{"........", "........", "........", "...#####", "...#....", "...#....",
                     "...#...."}));
    EXPECT_EQ(picture_of(*drawn_glyph(201), 4, 10),  // double corner: outer and inner lines
              (Lines{"........", ".#######", ".#......", ".#......", ".#......", ".#...###",
                     ".#...#.."}));
    EXPECT_EQ(picture_of(*drawn_glyph(206), 4, 10),  // double cross: four corners
              (Lines{".#...#..", "##...###", "........", "........", "........", "##...###",
                     ".#...#.."}));
    EXPECT_EQ(
        picture_of(*drawn_glyph(199), 4, 10),  // double upright, single arm out of its right line
        (Lines{".#...#..", ".#...#..", ".#...#..", ".#...###", ".#...#..", ".#...#..",
               ".#...#.."}));
    EXPECT_EQ(picture_of(*drawn_glyph(189), 4,
                         10),  // double up, single left: the arm reaches the far line
              (Lines{".#...#..", ".#...#..", ".#...#..", "######..", "........", "........",
                     "........"}));
    EXPECT_EQ(picture_of(*drawn_glyph(207), 4, 10),  // single up onto a double crossbar
              (Lines{"...#....", "########", "........", "........", "........", "########",
                     "........"}));
}

TEST(CellFont, BytesTakeTheFontsGlyphForTheirCharacter) {
    std::string error;
    const auto font = parse_psf(test::psf1_fixture(), error);
    const CellFont cells = make_cell_font(&*font);
    const auto row0 = [&](int b) { return cells.glyphs[static_cast<std::size_t>(b)][0]; };
    // Compares row 3 because row 0 is 0x81 in every fixture glyph and could not tell one from
    // another; row 3 holds the glyph's own number.
    EXPECT_EQ(cells.glyphs['A'][3], test::fixture_row(65, 3));
    EXPECT_EQ(cells.glyphs[0x82][3], test::fixture_row(130, 3)) << "0x82 is e acute";
    EXPECT_EQ(cells.glyphs[1][3], test::fixture_row(1, 3)) << "the font's own smiley";
    EXPECT_EQ(cells.glyphs[2], *spare_glyph(2)) << "not in the font: our own drawing";
    EXPECT_EQ(cells.glyphs[219], *drawn_glyph(219)) << "blocks are always ours";
    // Row 0 tells here: had glyph 0 been taken from the font, it would be 0x81.
    EXPECT_EQ(row0(0), 0) << "byte 0 draws nothing";
    EXPECT_EQ(cells.glyphs['B'], Glyph{}) << "no glyph and no drawing: blank";
    // The three are 'A', 0x82 and 1. Drawn blocks and spare glyphs do not count.
    EXPECT_EQ(cells.from_font, 3);
}

TEST(CellFont, AFontWithoutTableIsInCodePageOrder) {
    std::string error;
    const auto font = parse_psf(test::psf1_fixture(false), error);
    const CellFont cells = make_cell_font(&*font);
    // The byte is the glyph number itself here, so 'B', blank with the table, now has its glyph
    // 66.
    EXPECT_EQ(cells.glyphs['B'][5], test::fixture_row('B', 5));
    EXPECT_EQ(cells.glyphs[0x82][5], test::fixture_row(0x82, 5));
    EXPECT_EQ(cells.glyphs[178], *drawn_glyph(178));
}

TEST(CellFont, WithoutAFontLettersAndLinesStillShow) {
    const CellFont cells = make_cell_font(nullptr);
    EXPECT_EQ(cells.from_font, 0);
    for (const unsigned char b : {'A', 'Z', '0', '9', '?', '!'})
        EXPECT_NE(cells.glyphs[static_cast<std::size_t>(b)], Glyph{}) << b;
    // Small letters share the capitals' drawings when there is no font.
    EXPECT_EQ(cells.glyphs['q'], cells.glyphs['Q']);
    EXPECT_NE(cells.glyphs['O'], cells.glyphs['0']);
    EXPECT_EQ(cells.glyphs[196], *drawn_glyph(196));
    EXPECT_EQ(cells.glyphs[' '], Glyph{});

    // A font of another size is not used either.
    std::string error;
    const auto big = parse_psf(test::psf2_fixture(256, 8, 14), error);
    // The font must parse, or the next check would not be about its size: it is a valid font with
    // rows of 14 instead of 16.
    ASSERT_TRUE(big) << error;
    EXPECT_EQ(make_cell_font(&*big).from_font, 0);
}

TEST(CellFont, EverySpareDrawingIsSomething) {
    std::set<Glyph> seen;
    for (int b = 1; b < 32; ++b) {
        const auto g = spare_glyph(static_cast<std::uint8_t>(b));
        // Not every byte needs a drawing; the count at the end keeps the test from passing with
        // most of them absent.
        if (!g) continue;
        EXPECT_NE(*g, Glyph{}) << b;
        // insert() reports false for a glyph already in the set, so two bytes with the same
        // drawing fail here.
        EXPECT_TRUE(seen.insert(*g).second) << b << " looks like another";
    }
    EXPECT_GE(seen.size(), 20u);
}

}  // namespace
}  // namespace quimble
