/*
 * Checks the code page 437 table in both directions and its UTF-8 output, against an optional
 * reference file and fixed expectations.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quimble {
namespace {

TEST(Cp437, MatchesTheReferenceTable) {
    const std::filesystem::path file = std::filesystem::path(QUIMBLE_TESTDATA) / "cp437.txt";
    std::ifstream in(file);
    if (!in) {
        GTEST_SKIP() << "no optional test data at " << file.string();
    }
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string byte_hex, code_point;
        fields >> byte_hex >> code_point;
        const auto byte = static_cast<std::uint8_t>(std::stoi(byte_hex, nullptr, 16));
        // The first two characters are a prefix, skipped so that only hexadecimal digits are
        // parsed.
        const auto glyph = static_cast<char32_t>(std::stoul(code_point.substr(2), nullptr, 16));
        EXPECT_EQ(cp437_glyph(byte), glyph) << byte_hex;
        ++rows;
    }
    EXPECT_EQ(rows, 256);
}

TEST(Cp437, EveryGlyphIsPrintableAndMapsBack) {
    // An int counter, since a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        const char32_t g = cp437_glyph(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << b;
        // The round trip also proves these 255 glyphs distinct: of two bytes sharing one, the
        // reverse lookup could return only one.
        if (b != 0) {
            EXPECT_EQ(cp437_byte(g), b) << b;
        }
    }
    EXPECT_EQ(cp437_byte(U' '), 0x20);  // the blank of 0 belongs to the space
    EXPECT_EQ(cp437_byte(U'\u20AC'), std::nullopt);
}

TEST(Cp437, Utf8Encoding) {
    std::string out;
    // One, two and three byte encodings: 0x82 is U+00E9, giving C3 A9, and 0xDB is U+2588, giving
    // E2 96 88.
    for (std::uint8_t b : std::initializer_list<std::uint8_t>{0x41, 0x82, 0xDB, 0x01, 0x00, 0xFF}) {
        append_glyph_utf8(out, b);
    }
    EXPECT_EQ(out, "A\xc3\xa9\xe2\x96\x88\xe2\x98\xba \xc2\xa0");
}

}  // namespace
}  // namespace quimble
