// Pictures read from files by the tools: a picture source (a name ending in .txt) or a
// screen image, the latter read exactly as the game reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/picture_source.h"

namespace quimble {

// A file the tools cannot use; what() is one line that names the file.
struct PictureFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A regular file, whole; larger than any picture or art file is an error.
std::vector<std::uint8_t> read_picture_file(const std::filesystem::path& path);

bool is_source_name(const std::filesystem::path& path);

Page load_source_file(const std::filesystem::path& path);
// A header that does not name a whole text screen adds a warning; the page holds what
// reaches the text page.
Page load_image_file(const std::filesystem::path& path, std::vector<std::string>& warnings);
// Either of the two, by the file's name.
Page load_picture(const std::filesystem::path& path, std::vector<std::string>& warnings);

}  // namespace quimble
