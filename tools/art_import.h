// Text-mode art from common editors, to and from a screen page.
//
// .ANS: text with the escape codes of DOS's ANSI.SYS (colours, cursor moves, clears),
// wrapping at 80 columns or at the width a SAUCE record gives. .BIN: character and
// attribute pairs row by row, 80 columns (160 bytes a row) unless a SAUCE record names
// another width. .XB: the "XBIN" header, an optional palette and font (not used here),
// then the cells, plain or run-length compressed. A SAUCE record and the Ctrl-Z before
// it are taken off first. Art of another size is cropped or padded (blanks, light grey
// on black) to 80 x 25, with a warning.
//
// Only the cells that land on the page are kept, and the file is read through a small
// window, so memory does not grow with the size a file has or claims.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture_source.h"

namespace quimble {

// Random access to the bytes of an art file.
class ArtBytes {
public:
    virtual ~ArtBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` from `at` on; fewer bytes only at the end of the file.
    virtual std::size_t read(std::uint64_t at, std::span<std::uint8_t> out) const = 0;
};

class SpanBytes final : public ArtBytes {
public:
    explicit SpanBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t read(std::uint64_t at, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

struct ImportResult {
    bool ok = false;
    std::string error;                  // one line, when !ok
    std::vector<std::string> warnings;  // one line each
};

// Imports .ANS, .BIN or .XB art, told apart by the SAUCE record, the XBin signature,
// a start with ESC [ or the name (`name`, the file's name, ending in .ans, .asc or .ice).
// A SAUCE record naming any other kind of data is refused.
ImportResult import_art(const ArtBytes& file, std::string_view name, Page& page);

// The page as an 80-column .BIN: 4000 bytes, then Ctrl-Z and a SAUCE record that names
// the width (80 columns) and says the top attribute bit is blink, not bright background.
std::vector<std::uint8_t> export_bin(const Page& page);

}  // namespace quimble
