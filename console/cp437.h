// The PC character set, code page 437, as glyphs: every byte 0-255 has one, control
// codes 1-31 and 127 included (the video hardware draws them all).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quimble {

// The Unicode character that looks like the byte's glyph (0 shows as a blank).
char32_t cp437_glyph(std::uint8_t byte);
// The byte whose glyph is `c`, if there is one.
std::optional<std::uint8_t> cp437_byte(char32_t c);
// Appends the byte's glyph in UTF-8.
void append_glyph_utf8(std::string& out, std::uint8_t byte);

}  // namespace quimble
