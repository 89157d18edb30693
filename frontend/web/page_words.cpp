// Each row's words: the cells' characters as UTF-8, the box, block and shading
// characters left out, each run of blanks and drawing between words made one space.
#include "frontend/web/page_words.h"

#include "console/cp437.h"

namespace quimble {

namespace {

// Code page 437's pictures rather than text: the control-code glyphs (faces, arrows,
// suits), the shades, boxes and blocks, the dots and the square.
bool drawing(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F || (byte >= 0xB0 && byte <= 0xDF) || byte == 0xF9 ||
           byte == 0xFA || byte == 0xFE || byte == 0xFF;
}

}  // namespace

std::vector<std::string> page_words(std::span<const std::uint8_t, page_bytes> page) {
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < 25; ++row) {
        std::string text;
        bool blank = false;
        for (std::size_t column = 0; column < 80; ++column) {
            const std::uint8_t byte = page[(row * 80 + column) * 2];
            if (byte == ' ' || drawing(byte)) {
                blank = !text.empty();
                continue;
            }
            if (blank) text += ' ';
            blank = false;
            append_glyph_utf8(text, byte);
        }
        rows.push_back(std::move(text));
    }
    return rows;
}

}  // namespace quimble
