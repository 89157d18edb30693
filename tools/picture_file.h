// Pictures read from files by the tools: a picture source (a name ending in .txt) or a
// screen image, the latter read exactly as the game reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/art_import.h"
#include "tools/picture_source.h"

namespace quimble {

// A file the tools cannot use; what() is one line that names the file.
struct PictureFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An input opened as the game opens its pictures: a regular file only, never waiting
// on a pipe or device. Read piecewise, so a large file costs no memory.
class PictureFile final : public ArtBytes {
public:
    explicit PictureFile(const std::filesystem::path& path);
    ~PictureFile() override;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t at, std::span<std::uint8_t> out) const override;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Writes `bytes` to `path`, made or emptied first; a device named there (/dev/null,
// another terminal) is written to, never made the program's controlling terminal.
// PictureFileError, naming the file and why, when it cannot be written whole.
void write_output_file(const std::filesystem::path& path, std::string_view bytes);

// After writing to standard output: "" when all of it went, else one line saying why
// not (a full disk, a closed output).
std::string standard_output_error();

// A regular file, whole; larger than any picture source is an error.
std::vector<std::uint8_t> read_picture_file(const std::filesystem::path& path);

// .BIN or .XB art as a page, its warnings added to `warnings`.
Page import_art_file(const std::filesystem::path& path, std::vector<std::string>& warnings);

bool is_source_name(const std::filesystem::path& path);

Page load_source_file(const std::filesystem::path& path);
// A header that does not name a whole text screen adds a warning; the page holds what
// reaches the text page.
Page load_image_file(const std::filesystem::path& path, std::vector<std::string>& warnings);
// Either of the two, by the file's name.
Page load_picture(const std::filesystem::path& path, std::vector<std::string>& warnings);

}  // namespace quimble
