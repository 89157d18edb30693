// Small console fonts made byte by byte, so the loader is tested on known contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quimble::test {

// Glyph i of the fixtures: every row the byte i, except row 0, which is 0x81.
inline std::uint8_t fixture_row(int glyph, int y) {
    return y == 0 ? 0x81 : static_cast<std::uint8_t>(glyph);
}

inline void put_u16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Version 1, 256 glyphs of 8 x 16. Table: glyph 65 is 'A' and U+0391 (Greek Alpha);
// glyph 130 is U+00E9; glyph 1 is U+263A; glyph 2 names U+0042 only inside a sequence.
inline std::vector<std::uint8_t> psf1_fixture(bool with_table = true) {
    std::vector<std::uint8_t> b = {0x36, 0x04, static_cast<std::uint8_t>(with_table ? 0x02 : 0x00),
                                   16};
    for (int g = 0; g < 256; ++g)
        for (int y = 0; y < 16; ++y) b.push_back(fixture_row(g, y));
    if (!with_table) return b;
    for (int g = 0; g < 256; ++g) {
        if (g == 65) {
            put_u16(b, 0x41);
            put_u16(b, 0x391);
        } else if (g == 130) {
            put_u16(b, 0xE9);
        } else if (g == 1) {
            put_u16(b, 0x263A);
        } else if (g == 2) {
            put_u16(b, 0xFFFE);
            put_u16(b, 0x42);
            put_u16(b, 0x301);
        }
        put_u16(b, 0xFFFF);
    }
    return b;
}

// Version 2, `count` glyphs of width x height. Table: glyph 65 is "A", glyph 66 is
// U+2592 written in UTF-8, glyph 3 names U+0043 only inside a sequence.
inline std::vector<std::uint8_t> psf2_fixture(int count = 256, int width = 8, int height = 16) {
    std::vector<std::uint8_t> b = {0x72, 0xB5, 0x4A, 0x86};
    const int row_bytes = (width + 7) / 8;
    put_u32(b, 0);   // version
    put_u32(b, 32);  // header size
    put_u32(b, 1);   // has a Unicode table
    put_u32(b, static_cast<std::uint32_t>(count));
    put_u32(b, static_cast<std::uint32_t>(height * row_bytes));
    put_u32(b, static_cast<std::uint32_t>(height));
    put_u32(b, static_cast<std::uint32_t>(width));
    for (int g = 0; g < count; ++g)
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < row_bytes; ++i) b.push_back(fixture_row(g, y));
    for (int g = 0; g < count; ++g) {
        if (g == 65) b.push_back('A');
        if (g == 66) b.insert(b.end(), {0xE2, 0x96, 0x92});
        if (g == 3) b.insert(b.end(), {0xFE, 'C'});
        b.push_back(0xFF);
    }
    return b;
}

}  // namespace quimble::test
