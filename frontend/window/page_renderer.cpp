// Drawing cells into the page's pixels, and finding the runs of cells that changed so
// the window redraws only those.
#include "frontend/window/page_renderer.h"

#include <algorithm>
#include <cassert>

namespace quimble {

// Turns the 80 x 25 cells of a text page into pixels, and compares two pages to find the blocks of
// cells that need drawing again. A page holds two bytes a cell, character then attribute, row by
// row, and both functions index it in the same way. The blocks from changed_cells have the form
// that render_page takes as its area, so a caller can draw just those. Nothing is remembered
// between calls: the caller has to keep the earlier page.
bool render_page(const Display& display, const CellFont& font, std::span<std::uint32_t> pixels,
                 CellArea area) {
    assert(pixels.size() >= page_pixels);
    const auto page = display.screen.page();
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = argb_of(display.colours[i]);
    // Asked of the whole page, not of the area, so drawing one cell still reports a blinking cell
    // elsewhere.
    const bool blinks = any_cell_blinks(page);

    // The area is clipped to the screen at both ends; one that lies outside draws nothing.
    const int last_row = std::min(area.row + area.rows, screen_rows);
    const int last_column = std::min(area.column + area.columns, screen_columns);
    for (int row = std::max(area.row, 0); row < last_row; ++row) {
        for (int column = std::max(area.column, 0); column < last_column; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * screen_columns + column) * 2;
            const std::uint8_t character = page[at];
            const Attribute attribute{page[at + 1]};
            const std::uint32_t fg = colours[attribute.foreground()];
            const std::uint32_t bg = colours[attribute.background()];
            const bool hidden = attribute.glyph_hidden(display.blink_visible);
            const bool ninth = extends_to_ninth_column(character);
            const Glyph& glyph = font.glyphs[character];
            std::uint32_t* out = pixels.data() +
                                 static_cast<std::size_t>(row * glyph_height) * page_width_px +
                                 static_cast<std::size_t>(column * cell_width_px);
            for (int y = 0; y < glyph_height; ++y, out += page_width_px) {
                // A hidden glyph counts as empty rows, so background overwrites the dots drawn
                // before.
                const unsigned bits = hidden ? 0u : glyph[static_cast<std::size_t>(y)];
                for (int x = 0; x < glyph_width; ++x) out[x] = (bits & (0x80u >> x)) != 0 ? fg : bg;
                out[glyph_width] = ninth && (bits & 1u) != 0 ? fg : bg;
            }
        }
    }
    return blinks;
}

std::vector<CellArea> changed_cells(std::span<const std::uint8_t> now,
                                    std::span<const std::uint8_t> before, bool blink_changed) {
    assert(now.size() >= page_bytes && before.size() >= page_bytes);
    std::vector<CellArea> areas;
    for (int row = 0; row < screen_rows; ++row) {
        // An empty run: while no cell differs, last stays at -1 and the row is skipped.
        int first = screen_columns;
        int last = -1;
        for (int column = 0; column < screen_columns; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * screen_columns + column) * 2;
            const bool blinking =
                Attribute{now[at + 1]}.blinks() || Attribute{before[at + 1]}.blinks();
            if (now[at] != before[at] || now[at + 1] != before[at + 1] ||
                (blink_changed && blinking)) {
                first = std::min(first, column);
                last = column;
            }
        }
        if (last < 0) continue;
        // Only a row directly below joins the area, which then spans the columns of both. Columns
        // 10-12 of row 3 and 40-41 of row 4 give one area of 2 rows from column 10, 42 - 10 = 32
        // wide.
        if (!areas.empty() && areas.back().row + areas.back().rows == row) {
            CellArea& a = areas.back();  // the run goes on: widen it
            const int end = std::max(a.column + a.columns, last + 1);
            a.column = std::min(a.column, first);
            a.columns = end - a.column;
            a.rows += 1;
        } else {
            areas.push_back({row, first, 1, last + 1 - first});
        }
    }
    return areas;
}

}  // namespace quimble
