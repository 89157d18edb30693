// Screen-image files: a 7-byte header (marker FDh, segment, offset, length, all
// little-endian) and `length` bytes meant for segment:offset. Only the bytes that fall
// inside the text page, B800:0000 to B800:0F9F, ever reach the page.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/text_screen.h"

namespace quimble {

inline constexpr std::uint16_t text_page_segment = 0xB800;
inline constexpr std::size_t image_header_bytes = 7;

struct ImageHeader {
    std::uint8_t marker;
    std::uint16_t segment;
    std::uint16_t offset;
    std::uint16_t length;
};

// The header of a whole-screen image: FDh, B800h, 0, 4000.
inline constexpr ImageHeader whole_screen_header{0xFD, text_page_segment, 0, page_bytes};

// The little-endian 16-bit word at `at` (which must leave two bytes).
inline std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The header at the start of a file; nothing when the file is shorter than a header.
std::optional<ImageHeader> parse_image_header(std::span<const std::uint8_t> file);
std::array<std::uint8_t, image_header_bytes> header_bytes(const ImageHeader& header);
bool names_whole_screen(const ImageHeader& header);

// Outcome of loading: 0 when all went well, else the error number (53, 54, 70, 75, 76).
using ImageResult = int;

// Applies file contents to the page: header, then as many data bytes as are present
// (a short file leaves the bytes it has in place and gives 54). Pure.
ImageResult apply_screen_image(std::span<const std::uint8_t> file, TextScreen& screen);

// Finds `file_name` in `folder`, letter case not mattering in any part of the name.
// Returns the path that exists, or an empty path with the error number in `error`.
std::filesystem::path find_image_file(const std::filesystem::path& folder,
                                      std::string_view file_name, ImageResult& error);

// Opens a file for reading without ever blocking, accepting only a regular file: what
// the name points at is looked at first, so a folder, device or pipe is refused at once,
// never opened, with `not_regular` set. Returns the descriptor, or -1 with the error
// number (53, 75, 76) in `error`.
int open_image_file(const std::filesystem::path& path, ImageResult& error, bool& not_regular);

// Reads a regular file whole; a folder, device or pipe named like an image is an error,
// never a hang. Errors map from the real failure: 53, 70, 75, 76.
ImageResult read_image_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
// The same for a descriptor from open_image_file, which it closes.
ImageResult read_open_image_file(int fd, std::vector<std::uint8_t>& bytes);

// Looks in each folder in turn (the first where the file can be opened wins: a link to
// nothing, a link loop, a pipe, a folder or what may not be read is passed over), reads
// and applies the image. When no folder has it, the error is the first folder's.
ImageResult load_screen_image(std::span<const std::filesystem::path> folders,
                              std::string_view file_name, TextScreen& screen);

// Makes the 4007 bytes of a whole-screen image from a page.
std::vector<std::uint8_t> make_screen_image(std::span<const std::uint8_t, page_bytes> page);

}  // namespace quimble
