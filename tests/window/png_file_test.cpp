/*
 * Encodes two tiny pictures of 3 x 2 pixels and takes the PNG bytes apart again without a PNG
 * reader. A walk over the chunks checks lengths, checksums and header fields and gathers the
 * compressed data, which zlib then unpacks for comparison with bytes written out by hand. One case
 * has three channels and the other four, and both go through the same steps.
 */
#include "frontend/window/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace quimble {
namespace {

// PNG stores numbers with the highest byte first: 0, 0, 1, 2 reads as 258. The caller makes sure
// that four bytes are there.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Each row is a filter byte (0) and the pixels' channels: RGB drops the alpha byte,
// RGBA puts it last.
TEST(PngFile, ChunksAreWholeAndThePixelsComeBack) {
    // Pixels are 0xAARRGGBB. A raw row is 1 + 3 * 3 = 10 bytes for RGB and 1 + 3 * 4 = 13 for
    // RGBA, so the two rows make 20 and 26.
    struct Case {
        PngChannels channels;
        std::vector<std::uint32_t> pixels;  // 3 x 2
        int colour_type;
        std::vector<std::uint8_t> raw;
    };
    const Case cases[] = {
        {PngChannels::rgb,
         {0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFFAA5500, 0xFF0000AA, 0xFF55FF55},
         2,
         {0, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0,    0,    0,
          0, 0xAA, 0x55, 0,    0,    0,    0xAA, 0x55, 0xFF, 0x55}},
        {PngChannels::rgba,
         {0x80102030, 0xFFFFFFFF, 0x00000000, 0x01AA5500, 0x7F0000AA, 0xFE55FF55},
         6,
         {0, 0x10, 0x20, 0x30, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,
          0, 0xAA, 0x55, 0,    0x01, 0,    0,    0xAA, 0x7F, 0x55, 0xFF, 0x55, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour_type);
        const auto png = encode_png(c.pixels, 3, 2, c.channels);
        ASSERT_GE(png.size(), 8u);
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

        std::vector<std::string> types;
        std::vector<std::uint8_t> idat;
        // Starts after the 8-byte signature. A chunk has 12 bytes around its data: length, type
        // and checksum, four each.
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const std::uint32_t length = u32_at(png, at);
            // Must come before the checksum, which reads as many bytes as the length field claims.
            ASSERT_LE(at + 12 + length, png.size());
            const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                   png.begin() + static_cast<std::ptrdiff_t>(at + 8));
            types.push_back(type);
            // The checksum covers the type and the data but not the length field, hence the start
            // at + 4 and the 4 extra bytes.
            const uLong crc = crc32(0L, png.data() + at + 4, length + 4);
            EXPECT_EQ(u32_at(png, at + 8 + length), crc) << type;
            if (type == "IHDR") {
                EXPECT_EQ(u32_at(png, at + 8), 3u);
                EXPECT_EQ(u32_at(png, at + 12), 2u);
                EXPECT_EQ(png[at + 16], 8);              // bits
                EXPECT_EQ(png[at + 17], c.colour_type);  // RGB or RGBA
            }
            if (type == "IDAT")
                idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
            at += 12 + length;
        }
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

        std::vector<std::uint8_t> raw(c.raw.size());
        // Goes in as the room in the buffer and comes back as the bytes unpacked. Too much data
        // makes uncompress fail, too little shows in the size check after it.
        uLongf raw_size = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), static_cast<uLong>(idat.size())),
                  Z_OK);
        ASSERT_EQ(raw_size, raw.size());
        EXPECT_EQ(raw, c.raw);
    }
}

}  // namespace
}  // namespace quimble
