// PNG's framing (signature, chunks with their CRCs) around zlib's packed rows; no
// filters, no interlace: the pictures are small and flat.
#include "frontend/window/png_file.h"

#include <zlib.h>

#include <cassert>
#include <stdexcept>
#include <string_view>

namespace quimble {

namespace {

// Builds a complete PNG in memory. The pixels are laid out as raw rows, compressed as one block
// and written behind the signature as three chunks: IHDR, a single IDAT and IEND. put_chunk frames
// each of them and uses put_u32 for PNG's big-endian numbers, as do the width and height in the
// header. The helpers append to the vector they are given, so the order of the calls is the order
// of the bytes in the file.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the start is taken once the
    // length is written.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::span<const std::uint32_t> pixels, int width, int height,
                                     PngChannels channels) {
    assert(pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool alpha = channels == PngChannels::rgba;
    // Each row: filter type 0, then R, G, B (and A) of each pixel.
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) *
                (1 + static_cast<std::size_t>(width) * (alpha ? 4 : 3)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
            // Shifts make the byte order independent of the machine: 0xFF112233 gives 11, 22, 33
            // and, with alpha, FF last.
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
            if (alpha) raw.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }
    // The worst case for this much data, so the output has room. compress2 replaces it with the
    // real length, to which the buffer is then cut.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        throw std::runtime_error("PNG data could not be compressed");
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    // 8 bits, RGB or RGBA, deflate, no filter choice, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace quimble
