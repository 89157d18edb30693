#include "frontend/window/page_renderer.h"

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
            const std::uint8_t character = page[at];
            const std::uint8_t attribute = page[at + 1];
            const std::uint32_t fg = colours[attribute & 0x0F];
            const std::uint32_t bg = colours[(attribute >> 4) & 0x07];
            blinks = blinks || (attribute & 0x80) != 0;
            const bool hidden = (attribute & 0x80) != 0 && !display.blink_visible;
            const bool ninth = extends_to_ninth_column(character);
            const Glyph& glyph = font.glyphs[character];
            std::uint32_t* out = pixels.data() +
                                 static_cast<std::size_t>(row * glyph_height) * page_width_px +
                                 static_cast<std::size_t>(column * cell_width_px);
            for (int y = 0; y < glyph_height; ++y, out += page_width_px) {
                const unsigned bits = hidden ? 0u : glyph[static_cast<std::size_t>(y)];
                for (int x = 0; x < glyph_width; ++x) out[x] = (bits & (0x80u >> x)) != 0 ? fg : bg;
                out[glyph_width] = ninth && (bits & 1u) != 0 ? fg : bg;
            }
        }
    }
    return blinks;
}

}  // namespace quimble
