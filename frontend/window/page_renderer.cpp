#include "frontend/window/page_renderer.h"

#include <algorithm>
#include <cassert>

namespace quimble {

bool render_page(const Display& display, const CellFont& font, std::span<std::uint32_t> pixels) {
    assert(pixels.size() >= page_pixels);
    const auto page = display.screen.page();
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = argb_of(display.colours[i]);
    bool blinks = false;

    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * screen_columns + column) * 2;
            const std::uint8_t attribute = page[at + 1];
            const std::uint32_t fg = colours[attribute & 0x0F];
            const std::uint32_t bg = colours[(attribute >> 4) & 0x07];
            blinks = blinks || (attribute & 0x80) != 0;
            const bool hidden = (attribute & 0x80) != 0 && !display.blink_visible;
            const Glyph& glyph = font.glyphs[page[at]];
            std::uint32_t* out = pixels.data() +
                                 static_cast<std::size_t>(row * glyph_height) * page_width_px +
                                 static_cast<std::size_t>(column * glyph_width);
            for (int y = 0; y < glyph_height; ++y, out += page_width_px) {
                const unsigned bits = hidden ? 0u : glyph[static_cast<std::size_t>(y)];
                for (int x = 0; x < glyph_width; ++x) out[x] = (bits & (0x80u >> x)) != 0 ? fg : bg;
            }
        }
    }
    return blinks;
}

void scale_pixels(std::span<const std::uint32_t> page, int scale, std::span<std::uint32_t> out) {
    const std::size_t out_width = static_cast<std::size_t>(page_width_px * scale);
    assert(out.size() >= page_pixels * static_cast<std::size_t>(scale * scale));
    for (int y = 0; y < page_height_px; ++y) {
        std::uint32_t* line = out.data() + static_cast<std::size_t>(y * scale) * out_width;
        const std::uint32_t* in = page.data() + static_cast<std::size_t>(y) * page_width_px;
        for (int x = 0; x < page_width_px; ++x) {
            std::fill_n(line + x * scale, scale, in[x]);
        }
        for (int k = 1; k < scale; ++k) std::copy_n(line, out_width, line + k * out_width);
    }
}

}  // namespace quimble
