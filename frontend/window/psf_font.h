// Linux console fonts (PSF version 1 and 2, optionally gzipped) with their Unicode
// tables, read so the window can draw the PC's characters in a VGA-style face.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quimble {

struct PsfFont {
    int width = 0;
    int height = 0;
    int row_bytes = 0;  // bytes of one glyph row: (width + 7) / 8
    int glyph_count = 0;
    std::vector<std::uint8_t> bitmaps;  // glyph_count glyphs, height rows each
    // Without a Unicode table the glyphs stand in code page order, the console's default.
    bool has_table = false;
    std::unordered_map<char32_t, int> glyph_of;  // from the Unicode table (first glyph wins)

    // Row `y` of glyph `index`, leftmost pixel in the top bit of the first byte.
    std::span<const std::uint8_t> row(int index, int y) const;
    // The glyph that shows `c`, if the table names one.
    std::optional<int> find(char32_t c) const;
};

// Parses the bytes of a PSF file (already unpacked). On failure returns nothing with a
// one-line reason in `error`; no input makes it read outside the bytes.
std::optional<PsfFont> parse_psf(std::span<const std::uint8_t> bytes, std::string& error);

// Reads a PSF file, gzipped or not. Fails like parse_psf, also for unreadable files.
std::optional<PsfFont> load_psf_file(const std::filesystem::path& path, std::string& error);

}  // namespace quimble
