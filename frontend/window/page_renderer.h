// The 80 x 25 page as pixels, as a VGA shows text: 9 x 16 cells, 720 x 400 in all.
// The font's glyphs are 8 dots wide; the ninth column repeats the eighth for the line
// graphics C0h-DFh, so their lines and blocks join across cells, and is background for
// every other character, which gives letters their gap. Pure (no SDL), so tests, the
// screenshot tool and every front end that draws pixels show exactly the same page.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/backend.h"
#include "frontend/window/cell_font.h"
#include "frontend/window/sharp_scale.h"

namespace quimble {

inline constexpr int cell_width_px = glyph_width + 1;                 // 9
inline constexpr int page_width_px = screen_columns * cell_width_px;  // 720
inline constexpr int page_height_px = screen_rows * glyph_height;     // 400
inline constexpr std::size_t page_pixels = static_cast<std::size_t>(page_width_px) * page_height_px;

// Whether the ninth column of a character repeats its eighth (the VGA's line graphics).
constexpr bool extends_to_ninth_column(std::uint8_t character) {
    return character >= 0xC0 && character <= 0xDF;
}

// 0xFFRRGGBB, the layout of SDL's ARGB8888.
constexpr std::uint32_t argb_of(Rgb c) {
    return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
           static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// A block of cells: rows and columns counted from 0.
struct CellArea {
    int row = 0, column = 0, rows = screen_rows, columns = screen_columns;
    friend bool operator==(const CellArea&, const CellArea&) = default;
};

// Draws the cells of `area` (by default all) in their colours after the palette; a
// blinking cell shows only its background while `blink_visible` is false. `pixels`
// holds page_pixels, row by row; pixels of other cells are left as they are. Returns
// whether any cell of the page blinks.
bool render_page(const Display& display, const CellFont& font, std::span<std::uint32_t> pixels,
                 CellArea area = {});

// Where two pages (`page_bytes` each) differ: runs of text rows, each with the columns
// from its first to its last changed cell. A blink phase change also changes every
// blinking cell.
std::vector<CellArea> changed_cells(std::span<const std::uint8_t> now,
                                    std::span<const std::uint8_t> before, bool blink_changed);

// The page pixels of a block of cells.
constexpr PixelRect pixels_of(const CellArea& a) {
    return {a.column * cell_width_px, a.row * glyph_height, a.columns * cell_width_px,
            a.rows * glyph_height};
}

}  // namespace quimble
