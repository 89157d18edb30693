// The 80 x 25 page as pixels, as a VGA shows text: 8 x 16 cells, 640 x 400 in all.
// Pure, so tests and the screenshot tool use exactly what the window shows.
#pragma once

#include <cstdint>
#include <span>

#include "console/backend.h"
#include "frontend/window/cell_font.h"

namespace quimble {

inline constexpr int page_width_px = screen_columns * glyph_width;  // 640
inline constexpr int page_height_px = screen_rows * glyph_height;   // 400
inline constexpr std::size_t page_pixels = static_cast<std::size_t>(page_width_px) * page_height_px;

// 0xFFRRGGBB, the layout of SDL's ARGB8888.
constexpr std::uint32_t argb_of(Rgb c) {
    return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
           static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// Draws every cell in its colours after the palette; a blinking cell shows only its
// background while `blink_visible` is false. `pixels` holds page_pixels, row by row.
// Returns whether any cell blinks.
bool render_page(const Display& display, const CellFont& font, std::span<std::uint32_t> pixels);

// Each pixel of a 640 x 400 image as a `scale` x `scale` square (for crisp scaling).
void scale_pixels(std::span<const std::uint32_t> page, int scale, std::span<std::uint32_t> out);

}  // namespace quimble
