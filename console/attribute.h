// How a VGA in text mode reads a cell's attribute byte (the inverse of attribute_of()
// in text_screen.h): bit 7 blinks, bits 4-6 are the background (eight colours only),
// bits 0-3 the foreground. Every renderer and the console read attributes through
// this, so they cannot disagree on what a cell shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quimble {

struct Attribute {
    std::uint8_t byte;

    constexpr bool blinks() const { return (byte & 0x80) != 0; }
    // Colour numbers 0-15 and 0-7, before the palette.
    constexpr std::size_t foreground() const { return byte & 0x0Fu; }
    constexpr std::size_t background() const { return (byte >> 4) & 0x07u; }
    // A blinking character shows only its background in the blink's hidden phase.
    constexpr bool glyph_hidden(bool blink_visible) const { return blinks() && !blink_visible; }
};

// Whether any cell of a page (character and attribute bytes in turn) blinks.
constexpr bool any_cell_blinks(std::span<const std::uint8_t> page) {
    for (std::size_t at = 1; at < page.size(); at += 2) {
        if (Attribute{page[at]}.blinks()) return true;
    }
    return false;
}

}  // namespace quimble
