// Pixels to a PNG file (8 bits a channel), for looking at pages as pictures and for the
// program's icon. The one PNG encoder of the tree: zlib packs the rows, every call's
// result is checked.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quimble {

// RGB drops the alpha byte of each pixel; RGBA keeps it.
enum class PngChannels { rgb, rgba };

// `pixels` are 0xAARRGGBB, row by row, width x height of them. Throws
// std::runtime_error when zlib cannot pack them.
std::vector<std::uint8_t> encode_png(std::span<const std::uint32_t> pixels, int width, int height,
                                     PngChannels channels = PngChannels::rgb);

}  // namespace quimble
