#include "tools/picture_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "console/error.h"
#include "console/screen_image.h"

namespace quimble {

namespace fs = std::filesystem;

namespace {

// Larger than any picture or art file we take; keeps a stray huge file from eating memory.
constexpr std::uintmax_t max_input_bytes = 16u << 20;

[[noreturn]] void fail(const fs::path& path, const std::string& what) {
    throw PictureFileError(path.string() + ": " + what);
}

}  // namespace

std::vector<std::uint8_t> read_picture_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        fail(path, fs::exists(path, ec) ? "not a regular file" : "no such file");
    }
    if (fs::file_size(path, ec) > max_input_bytes) fail(path, "too large for a picture");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_source_name(const fs::path& path) {
    return path.extension() == ".txt";
}

Page load_source_file(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = read_picture_file(path);
    Page page{};
    std::string error;
    if (!compile_picture(std::string(bytes.begin(), bytes.end()), page, error)) fail(path, error);
    return page;
}

Page load_image_file(const fs::path& path, std::vector<std::string>& warnings) {
    std::error_code ec;
    if (!fs::exists(path, ec)) fail(path, "no such file");
    std::vector<std::uint8_t> bytes;
    if (const ImageResult error = read_image_file(path, bytes); error != 0) {
        fail(path, std::string(error_message(error)));
    }
    TextScreen screen;
    if (const ImageResult error = apply_screen_image(bytes, screen); error != 0) {
        fail(path, std::string(error_message(error)) +
                       (bytes.size() < image_header_bytes
                            ? " (shorter than the 7-byte header)"
                            : " (the data end before the header's length)"));
    }
    const ImageHeader header{bytes[0], static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8),
                             static_cast<std::uint16_t>(bytes[3] | bytes[4] << 8),
                             static_cast<std::uint16_t>(bytes[5] | bytes[6] << 8)};
    if (header.segment != text_page_segment || header.offset != 0 || header.length != page_bytes) {
        char what[160];
        std::snprintf(what, sizeof what,
                      "the header names %04X:%04X, %u bytes, not a whole text screen "
                      "(B800:0000, 4000 bytes); only what reaches the text page is kept",
                      header.segment, header.offset, header.length);
        warnings.emplace_back(what);
    }
    Page page{};
    std::copy(screen.page().begin(), screen.page().end(), page.begin());
    return page;
}

Page load_picture(const fs::path& path, std::vector<std::string>& warnings) {
    return is_source_name(path) ? load_source_file(path) : load_image_file(path, warnings);
}

}  // namespace quimble
