// Importing .BIN and .XB art, exporting .BIN.
#include "tools/art_import.h"

#include <algorithm>
#include <cstring>

namespace quimble {

namespace {

constexpr std::size_t sauce_bytes = 128;
constexpr std::size_t comment_line_bytes = 64;
constexpr std::uint8_t ctrl_z = 0x1A;
constexpr std::uint8_t pad_attribute = 0x07;

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Copies a width x height grid of cells onto the page, cropping and padding.
void place_cells(std::span<const std::uint8_t> cells, int width, int height, Page& page,
                 ImportResult& result) {
    for (std::size_t i = 0; i < page.size(); i += 2) {
        page[i] = 0x20;
        page[i + 1] = pad_attribute;
    }
    for (int row = 0; row < std::min(height, screen_rows); ++row) {
        for (int column = 0; column < std::min(width, screen_columns); ++column) {
            const std::size_t from = (static_cast<std::size_t>(row) * width + column) * 2;
            const std::size_t to = (static_cast<std::size_t>(row) * screen_columns + column) * 2;
            page[to] = cells[from];
            page[to + 1] = cells[from + 1];
        }
    }
    if (width != screen_columns || height != screen_rows) {
        result.warnings.push_back("the art is " + std::to_string(width) + " x " +
                                  std::to_string(height) + "; cropped or padded to 80 x 25");
    }
}

}  // namespace

std::span<const std::uint8_t> strip_sauce(std::span<const std::uint8_t> file, int& width) {
    if (file.size() < sauce_bytes) return file;
    const auto record = file.subspan(file.size() - sauce_bytes);
    if (std::memcmp(record.data(), "SAUCE", 5) != 0) return file;
    const std::uint8_t data_type = record[94];
    const std::uint8_t file_type = record[95];
    if (data_type == 5 && file_type > 0) {
        width = file_type * 2;  // binary text keeps half its width in the file type
    }
    std::size_t end = file.size() - sauce_bytes;
    const std::size_t comment_bytes = 5 + record[104] * comment_line_bytes;
    if (record[104] > 0 && end >= comment_bytes &&
        std::memcmp(file.data() + end - comment_bytes, "COMNT", 5) == 0) {
        end -= comment_bytes;
    }
    return file.first(end);
}

ImportResult import_bin(std::span<const std::uint8_t> file, Page& page) {
    ImportResult result;
    int width = screen_columns;
    auto data = strip_sauce(file, width);
    // The end-of-file mark: cells come in pairs, so an odd last Ctrl-Z is no cell.
    if (data.size() % 2 == 1 && data.back() == ctrl_z) {
        data = data.first(data.size() - 1);
    }
    if (data.empty()) {
        result.error = "no cells in the file";
        return result;
    }
    if (width <= 0 || width > 1000) {
        result.error = "the SAUCE record names a width of " + std::to_string(width);
        return result;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 2;
    std::vector<std::uint8_t> cells(data.begin(), data.end());
    if (cells.size() % row_bytes != 0) {
        result.warnings.push_back("the last row is incomplete; padded with blanks");
        while (cells.size() % row_bytes != 0) {
            cells.push_back(cells.size() % 2 == 0 ? 0x20 : pad_attribute);
        }
    }
    place_cells(cells, width, static_cast<int>(cells.size() / row_bytes), page, result);
    result.ok = true;
    return result;
}

ImportResult import_xbin(std::span<const std::uint8_t> file, Page& page) {
    constexpr std::size_t header_bytes = 11;
    enum : std::uint8_t {
        has_palette = 1,
        has_font = 2,
        compressed = 4,
        bright_backgrounds = 8,
        has_512_characters = 16
    };
    ImportResult result;
    int sauce_width = 0;
    const auto data = strip_sauce(file, sauce_width);
    if (data.size() < header_bytes || std::memcmp(data.data(), "XBIN\x1A", 5) != 0) {
        result.error = "not an XBin file (no \"XBIN\" signature)";
        return result;
    }
    const int width = word_at(data, 5);
    const int height = word_at(data, 7);
    const int font_height = data[9] == 0 ? 16 : data[9];
    const std::uint8_t flags = data[10];
    if (width == 0 || height == 0) {
        result.error = "the XBin header names an empty picture";
        return result;
    }
    std::size_t at = header_bytes;
    if (flags & has_palette) {
        at += 48;
        result.warnings.push_back("the art's own palette is not used");
    }
    if (flags & has_font) {
        at += static_cast<std::size_t>(font_height) * ((flags & has_512_characters) ? 512 : 256);
        result.warnings.push_back("the art's own font is not used");
    }
    if (flags & bright_backgrounds) {
        result.warnings.push_back("bright backgrounds show as blinking characters");
    }
    if (at > data.size()) {
        result.error = "the file ends inside the XBin palette or font";
        return result;
    }
    const std::size_t cell_count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> cells;
    cells.reserve(cell_count * 2);
    const auto truncated = [&] {
        result.error = "the XBin data end after " + std::to_string(cells.size() / 2) + " of " +
                       std::to_string(cell_count) + " cells";
        return result;
    };
    if (!(flags & compressed)) {
        if (data.size() - at < cell_count * 2) {
            cells.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
            cells.resize(cells.size() / 2 * 2);
            return truncated();
        }
        cells.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + cell_count * 2));
    } else {
        // Runs: the top two bits say what repeats (nothing, the character, the
        // attribute, both), the low six bits give the run length less one.
        while (cells.size() < cell_count * 2) {
            if (at >= data.size()) return truncated();
            const std::uint8_t code = data[at++];
            const int kind = code >> 6;
            const std::size_t count =
                std::min<std::size_t>((code & 0x3F) + 1u, cell_count - cells.size() / 2);
            const std::size_t needed = kind == 0 ? count * 2 : kind == 3 ? 2 : count + 1;
            if (data.size() - at < needed) return truncated();
            for (std::size_t k = 0; k < count; ++k) {
                switch (kind) {
                    case 0:
                        cells.push_back(data[at + 2 * k]);
                        cells.push_back(data[at + 2 * k + 1]);
                        break;
                    case 1:  // one character, an attribute per cell
                        cells.push_back(data[at]);
                        cells.push_back(data[at + 1 + k]);
                        break;
                    case 2:  // one attribute, a character per cell
                        cells.push_back(data[at + 1 + k]);
                        cells.push_back(data[at]);
                        break;
                    default:
                        cells.push_back(data[at]);
                        cells.push_back(data[at + 1]);
                        break;
                }
            }
            at += needed;
        }
    }
    place_cells(cells, width, height, page, result);
    result.ok = true;
    return result;
}

std::vector<std::uint8_t> export_bin(const Page& page) {
    return {page.begin(), page.end()};
}

}  // namespace quimble
