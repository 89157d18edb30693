// The 256 glyphs the window draws, one per code page 437 byte, 8 x 16 pixels like
// the VGA's text mode. Letters come from a Linux console font; the block, shade and
// box-drawing characters are always drawn here so that neighbouring cells join.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/window/psf_font.h"

namespace quimble {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

// One byte a row, the leftmost pixel in bit 7.
using Glyph = std::array<std::uint8_t, glyph_height>;

struct CellFont {
    std::array<Glyph, 256> glyphs{};
    int from_font = 0;  // how many glyphs the console font gave
};

// Blocks 219-223, shades 176-178 and the box-drawing characters 179-218, exact.
std::optional<Glyph> drawn_glyph(std::uint8_t byte);
// Our own drawings of the control-code pictures (smileys, suits, arrows) and the
// house, for the fonts that lack them.
std::optional<Glyph> spare_glyph(std::uint8_t byte);
// A plain small letter set (digits, letters, common punctuation) for when no console
// font is to be had; lower case is drawn as upper case.
std::optional<Glyph> builtin_glyph(std::uint8_t byte);

// From a console font of 8 x 16 glyphs; without one (nullptr or another size) the
// built-in glyphs only.
CellFont make_cell_font(const PsfFont* font);

// The places looked at for a font, in order: $QUIMBLE_FONT if set, then the VGA faces
// of the console-setup fonts.
std::vector<std::filesystem::path> font_candidates();
// The first candidate that loads and is 8 x 16. When none is, the built-in glyphs
// and a one-line `note` saying so.
CellFont load_cell_font(std::string& note);

}  // namespace quimble
