// Text-mode art from common editors, to and from a screen page.
//
// .BIN: character/attribute pairs row by row, 80 columns (160 bytes a row) unless a
// SAUCE record names another width. .XB: the "XBIN" header, an optional palette and
// font (not used here), then the cells, plain or run-length compressed. A SAUCE record
// and the Ctrl-Z before it are taken off first. Art of another size is cropped or
// padded (blanks, light grey on black) to 80 x 25, with a warning.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/picture_source.h"

namespace quimble {

struct ImportResult {
    bool ok = false;
    std::string error;                  // one line, when !ok
    std::vector<std::string> warnings;  // one line each
};

ImportResult import_bin(std::span<const std::uint8_t> file, Page& page);
ImportResult import_xbin(std::span<const std::uint8_t> file, Page& page);

// 4000 bytes: the page as an 80-column .BIN.
std::vector<std::uint8_t> export_bin(const Page& page);

// The file without its SAUCE record (and the comment block before it), if it has one;
// `width` takes the record's character width when it names one.
std::span<const std::uint8_t> strip_sauce(std::span<const std::uint8_t> file, int& width);

}  // namespace quimble
