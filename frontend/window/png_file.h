// Pixels to a PNG file (8-bit RGB), for looking at pages as pictures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quimble {

// `pixels` are 0xFFRRGGBB, row by row, width x height of them.
std::vector<std::uint8_t> encode_png(std::span<const std::uint32_t> pixels, int width, int height);

}  // namespace quimble
