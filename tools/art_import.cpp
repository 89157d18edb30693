// Importing .BIN and .XB art, exporting .BIN.
#include "tools/art_import.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "console/screen_image.h"

namespace quimble {

namespace {

constexpr std::size_t sauce_bytes = 128;
constexpr std::size_t comment_line_bytes = 64;
constexpr std::uint8_t ctrl_z = 0x1A;
constexpr std::uint8_t pad_attribute = 0x07;
constexpr std::uint8_t binary_text_type = 5;
constexpr std::uint8_t character_type = 1;
constexpr std::uint8_t xbin_type = 6;
constexpr std::uint8_t ice_colours_flag = 1;

constexpr std::string_view save_as =
    "import takes ANSI art (.ANS), binary text (.BIN) and XBin (.XB)";

// What a SAUCE record at the end of a file says; `data_end` is where the art stops.
struct Sauce {
    bool present = false;
    std::uint8_t data_type = 0;
    std::uint8_t file_type = 0;
    std::uint8_t flags = 0;
    std::uint16_t character_width = 0;  // of character art, when given
    std::uint32_t file_size = 0;
    std::uint64_t data_end = 0;
};

// Looks for the record in the last 128 bytes. Without one, `present` stays false, the other fields
// stay zero and `data_end` is the file size, so callers can use the result unchecked.
Sauce read_sauce(const ArtBytes& file) {
    Sauce sauce;
    sauce.data_end = file.size();
    std::array<std::uint8_t, sauce_bytes> record{};
    if (file.size() < sauce_bytes || file.read(file.size() - sauce_bytes, record) != sauce_bytes ||
        std::memcmp(record.data(), "SAUCE", 5) != 0) {
        return sauce;
    }
    sauce.present = true;
    // Four bytes, low word first.
    sauce.file_size = static_cast<std::uint32_t>(word_at(record, 90) | word_at(record, 92) << 16);
    sauce.data_type = record[94];
    sauce.file_type = record[95];
    sauce.flags = record[105];
    sauce.character_width = word_at(record, 96);
    sauce.data_end -= sauce_bytes;
    // Comments sit between the art and the record: a five-byte id, then 64 bytes for each line
    // counted in byte 104. Two lines take 133 bytes, so the art ends 133 + 128 = 261 bytes before
    // the end of the file.
    const std::uint64_t comment_bytes = 5 + std::uint64_t{record[104]} * comment_line_bytes;
    std::array<std::uint8_t, 5> id{};
    // The count alone is not believed: unless the block fits and its id is there, those bytes
    // remain part of the art.
    if (record[104] > 0 && sauce.data_end >= comment_bytes &&
        file.read(sauce.data_end - comment_bytes, id) == id.size() &&
        std::memcmp(id.data(), "COMNT", 5) == 0) {
        sauce.data_end -= comment_bytes;
    }
    return sauce;
}

// Sequential reading through a small buffer.
class Stream {
public:
    // Reads from `at` up to, not including, `end`. `at` must not lie past `end`, or left() wraps
    // round to a huge number. The file is held by reference and must outlive the stream.
    Stream(const ArtBytes& file, std::uint64_t at, std::uint64_t end)
        : file_(file), at_(at), end_(end) {}
    std::uint64_t left() const { return end_ - at_; }
    // The next byte; the caller has made sure that left() > 0.
    std::uint8_t next() {
        // Refills when the position is outside the buffered window, which is also how the first
        // read and a read after a long skip are served.
        if (at_ < start_ || at_ >= start_ + filled_) {
            start_ = at_;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left(), size_));
            filled_ = file_.read(at_, std::span(buffer_).first(want));
            // The buffer is reused, so without this a short read would hand out bytes of the
            // previous window.
            std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(filled_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(want), 0);
            filled_ = want;  // a file that shrank meanwhile reads as zeros
        }
        return buffer_[at_++ - start_];
    }
    // Moves the position without reading anything. The caller keeps `n` within left(), for the
    // reason given at the constructor.
    void skip(std::uint64_t n) { at_ += n; }

private:
    static constexpr std::size_t size_ = 1 << 16;
    const ArtBytes& file_;
    std::uint64_t at_;
    std::uint64_t end_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(size_);
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

// The page being filled from art `width` cells wide: cells past the page are dropped.
class Canvas {
public:
    // Blanks the whole page at once, so cells that the art does not reach need no further care.
    // `width` must not be zero, because put() divides by it.
    Canvas(Page& page, std::uint64_t width) : page_(page), width_(width) {
        for (std::size_t i = 0; i < page.size(); i += 2) {
            page[i] = 0x20;
            page[i + 1] = pad_attribute;
        }
    }
    // Cells from the first one on that may land on the page.
    std::uint64_t shown_end() const { return width_ * screen_rows; }
    // Cells are numbered in the art's own width, then mapped to the page's. With art 160 wide,
    // cell 165 is row 1, column 5, and goes to byte (80 + 5) * 2 = 170; cell 100 is in column 100
    // and is dropped.
    void put(std::uint64_t cell, std::uint8_t character, std::uint8_t attribute) {
        const std::uint64_t row = cell / width_;
        const std::uint64_t column = cell % width_;
        if (row < screen_rows && column < screen_columns) {
            const std::size_t to = (row * screen_columns + column) * 2;
            page_[to] = character;
            page_[to + 1] = attribute;
        }
    }

private:
    Page& page_;
    std::uint64_t width_;
};

void warn_size(std::uint64_t width, std::uint64_t height, ImportResult& result) {
    if (width != screen_columns || height != screen_rows) {
        result.warnings.push_back("the art is " + std::to_string(width) + " x " +
                                  std::to_string(height) + "; cropped or padded to 80 x 25");
    }
}

// Compares what follows the last dot, with ASCII capitals lowered by hand so that the locale plays
// no part.
bool is_ansi_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return extension == "ans" || extension == "asc" || extension == "ice";
}

// Words for the refusal in import_art(). Type 1 gets here only with a file type above 2, since the
// lower ones are imported as ANSI art.
std::string sauce_kind(std::uint8_t data_type) {
    switch (data_type) {
        case 1:
            return "character art other than ANSI (RIP, PCBoard, Avatar, HTML and the like)";
        case 2:
            return "a bitmap";
        case 3:
            return "a vector drawing";
        case 4:
            return "audio";
        case 7:
            return "an archive";
        case 8:
            return "a program";
        default:
            return "data of type " + std::to_string(data_type);
    }
}

// Binary text has no header: the width comes from the SAUCE record or is taken as 80, and the
// height follows from the length. Just the part that fits the page is read.
ImportResult import_bin(const ArtBytes& file, const Sauce& sauce, Page& page) {
    ImportResult result;
    std::uint64_t end = sauce.data_end;
    // The end-of-file mark: cells come in pairs, so an odd last Ctrl-Z is no cell.
    std::array<std::uint8_t, 1> last{};
    // A file of 4001 bytes ending in Ctrl-Z thus has 4000 bytes of cells. With an even length the
    // same byte is an attribute and stays.
    if (end % 2 == 1 && file.read(end - 1, last) == 1 && last[0] == ctrl_z) {
        --end;
    }
    if (end == 0) {
        result.error = file.size() == 0 ? "the file is empty" : "no cells in the file";
        return result;
    }
    // The file type holds half the width, so 80 there means 160 columns. Zero means not given.
    const std::uint64_t width =
        sauce.data_type == binary_text_type && sauce.file_type > 0 ? sauce.file_type * 2u : 80u;
    const std::uint64_t row_bytes = width * 2;
    // Rounded up, so that a partial row counts: 4100 bytes at 160 a row make 26 rows.
    const std::uint64_t height = (end + row_bytes - 1) / row_bytes;
    if (end % row_bytes != 0) {
        result.warnings.push_back("the last row is incomplete; padded with blanks");
    }
    // Compared after the end mark is taken off, since the recorded size does not count it. Zero
    // means that no size was recorded.
    if (sauce.present && sauce.file_size != 0 && sauce.file_size != end) {
        result.warnings.push_back("the SAUCE record gives the art " +
                                  std::to_string(sauce.file_size) + " bytes; the file has " +
                                  std::to_string(end));
    }
    if (sauce.flags & ice_colours_flag) {
        result.warnings.push_back("bright backgrounds show as blinking characters");
    }
    Canvas canvas(page, width);
    std::array<std::uint8_t, std::size_t{screen_columns} * 2> row{};
    const std::size_t shown_bytes = std::min<std::uint64_t>(width, screen_columns) * 2;
    // Each row is read from its own offset, so the columns right of the page are passed over
    // unread. `row` has room for one page row, which `shown_bytes` never exceeds.
    for (std::uint64_t r = 0; r < std::min<std::uint64_t>(height, screen_rows); ++r) {
        const std::uint64_t from = r * row_bytes;
        // `from` is below `end` for each row counted in `height`, so the subtraction cannot wrap.
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(shown_bytes, end - from));
        // If fewer bytes arrive than asked for, the cells left over keep the canvas's blanks.
        const std::size_t got = file.read(from, std::span(row).first(want));
        for (std::size_t c = 0; 2 * c < got; ++c) {
            // Half a cell at the very end keeps its character, padded with the blank's colour.
            canvas.put(r * width + c, row[2 * c], 2 * c + 1 < got ? row[2 * c + 1] : pad_attribute);
        }
    }
    warn_size(width, height, result);
    result.ok = true;
    return result;
}

// What an XBin header says, and where its cells begin (past its palette and font).
struct XbinHeader {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool compressed = false;
    std::uint64_t cells_at = 0;
};

// The header, or nothing with `result.error` saying why; warnings for what is not used.
std::optional<XbinHeader> read_xbin_header(const ArtBytes& file, const Sauce& sauce,
                                           ImportResult& result) {
    constexpr std::size_t header_size = 11;
    enum : std::uint8_t {
        has_palette = 1,
        has_font = 2,
        compressed = 4,
        bright_backgrounds = 8,
        has_512_characters = 16
    };
    std::array<std::uint8_t, header_size> header{};
    // All five bytes count here, while import_art() goes by the first four. A file that starts
    // with "XBIN" but lacks the Ctrl-Z is therefore refused, not read as cells.
    if (sauce.data_end < header_size || file.read(0, header) != header_size ||
        std::memcmp(header.data(), "XBIN\x1A", 5) != 0) {
        result.error = "not an XBin file (no \"XBIN\" signature)";
        return std::nullopt;
    }
    XbinHeader h;
    h.width = word_at(header, 5);
    h.height = word_at(header, 7);
    const std::uint64_t font_height = header[9] == 0 ? 16 : header[9];
    const std::uint8_t flags = header[10];
    h.compressed = (flags & compressed) != 0;
    // A zero width would also break the division in Canvas::put().
    if (h.width == 0 || h.height == 0) {
        result.error = "the XBin header names an empty picture";
        return std::nullopt;
    }
    // The palette and font, when present, come between the header and the cells, so their sizes
    // are added even though they are not used. With a palette and 256 characters 16 bytes high,
    // the cells begin at 11 + 48 + 4096 = 4155.
    h.cells_at = header_size;
    if (flags & has_palette) {
        h.cells_at += 48;
        result.warnings.push_back("the art's own palette is not used");
    }
    if (flags & has_font) {
        h.cells_at += font_height * ((flags & has_512_characters) ? 512 : 256);
        result.warnings.push_back("the art's own font is not used");
    }
    if (flags & bright_backgrounds) {
        result.warnings.push_back("bright backgrounds show as blinking characters");
    }
    // Keeps the stream's start from passing its end. Equality is let through; the cell readers
    // then report the missing cells.
    if (h.cells_at > sauce.data_end) {
        result.error = "the file ends inside the XBin palette or font";
        return std::nullopt;
    }
    return h;
}

std::string cells_claim(const XbinHeader& h) {
    return std::to_string(h.width) + " x " + std::to_string(h.height) + " cells";
}

// Two bytes a cell, row by row; what lies beyond the page is skipped.
bool read_xbin_cells(const XbinHeader& h, Stream& in, Canvas& canvas, ImportResult& result) {
    const std::uint64_t cell_count = h.width * h.height;
    // Checked once for the whole picture, so that next() and skip() below cannot run past the end.
    if (in.left() < cell_count * 2) {
        result.error = "the file is smaller than its header claims: " + cells_claim(h) + " take " +
                       std::to_string(cell_count * 2) + " bytes, it has " +
                       std::to_string(in.left());
        return false;
    }
    // Both sides are multiples of the width, so the loop below handles whole rows.
    const std::uint64_t shown = std::min(cell_count, canvas.shown_end());
    for (std::uint64_t cell = 0; cell < shown; cell += h.width) {
        const std::uint64_t columns = std::min<std::uint64_t>(h.width, screen_columns);
        for (std::uint64_t c = 0; c < columns; ++c) {
            // Read in its own statement: C++ leaves the order of evaluating arguments open, so two
            // next() calls in one argument list could swap character and attribute.
            const std::uint8_t character = in.next();
            canvas.put(cell + c, character, in.next());
        }
        in.skip((h.width - columns) * 2);
    }
    // The rows below the page are passed over too, so that what is left afterwards is exactly what
    // follows the cells.
    in.skip((cell_count - shown) * 2);
    return true;
}

// Runs: the top two bits say what repeats (nothing, the character, the attribute,
// both), the low six bits give the run length less one.
bool read_compressed_xbin_cells(const XbinHeader& h, Stream& in, Canvas& canvas,
                                ImportResult& result) {
    const std::uint64_t cell_count = h.width * h.height;
    std::uint64_t cell = 0;
    while (cell < cell_count) {
        const std::uint64_t left = in.left();
        // At the end of the data the code is a dummy; the check below rejects it before it is
        // used.
        const std::uint8_t code = left > 0 ? in.next() : 0;
        const int kind = code >> 6;
        // A run that goes past the last cell is cut there, and its unused bytes count as extra
        // data in import_xbin().
        const std::uint64_t count = std::min<std::uint64_t>((code & 0x3Fu) + 1, cell_count - cell);
        // For runs of three cells, code 0x02 needs 6 bytes (three pairs), 0x42 needs 4 (a
        // character and three attributes), 0x82 needs 4 (an attribute and three characters) and
        // 0xC2 needs 2.
        const std::uint64_t needed = kind == 0 ? count * 2 : kind == 3 ? 2 : count + 1;
        // The code byte has been taken already, hence `left - 1`; testing for zero first keeps
        // that from wrapping.
        if (left == 0 || left - 1 < needed) {
            result.error = "the file is smaller than its header claims: its cells end after " +
                           std::to_string(cell) + " of " + cells_claim(h);
            return false;
        }
        // A run may straddle the bottom of the page; the part below it is passed over after the
        // loop.
        const std::uint64_t shown =
            cell < canvas.shown_end() ? std::min(count, canvas.shown_end() - cell) : 0;
        // What repeats is read once here, the character before the attribute; what varies is read
        // cell by cell in the loop.
        std::uint8_t character = kind == 1 || kind == 3 ? in.next() : 0;
        std::uint8_t attribute = kind >= 2 ? in.next() : 0;
        for (std::uint64_t k = 0; k < shown; ++k) {
            if (kind == 0 || kind == 2) character = in.next();
            if (kind == 0 || kind == 1) attribute = in.next();
            canvas.put(cell + k, character, attribute);
        }
        // Only what varies still has bytes waiting: two for each hidden cell in a plain run, one
        // when either half repeats, none when both do.
        in.skip(kind == 3 ? 0 : (count - shown) * (kind == 0 ? 2 : 1));
        cell += count;
    }
    return true;
}

ImportResult import_xbin(const ArtBytes& file, const Sauce& sauce, Page& page) {
    ImportResult result;
    const std::optional<XbinHeader> header = read_xbin_header(file, sauce, result);
    if (!header) {
        return result;
    }
    // From here on the page is altered, so a failure in the cells leaves it blank or partly
    // painted. A bad header returns before this and leaves it as it was.
    Canvas canvas(page, header->width);
    Stream in(file, header->cells_at, sauce.data_end);
    if (!(header->compressed ? read_compressed_xbin_cells(*header, in, canvas, result)
                             : read_xbin_cells(*header, in, canvas, result))) {
        return result;
    }
    // Taken before next() moves on, so the warning gives the full number. A single Ctrl-Z after
    // the cells is an ordinary end mark and earns no warning.
    const std::uint64_t extra = in.left();
    if (extra > 1 || (extra == 1 && in.next() != ctrl_z)) {
        result.warnings.push_back(
            "the file is larger than its header claims: " + std::to_string(extra) +
            " bytes after its " + cells_claim(*header) + " are not used");
    }
    warn_size(header->width, header->height, result);
    result.ok = true;
    return result;
}

// ANSI art: text in code page 437 with the escape codes of DOS's ANSI.SYS. The cursor
// wraps at the art's width (80 unless the SAUCE record says otherwise) as soon as a
// character fills the last column; the art ends at its first Ctrl-Z.
class AnsiPainter {
public:
    // `width` must be at least 1, because tabs and cursor moves clamp to `width_ - 1`.
    AnsiPainter(Page& page, std::uint64_t width) : page_(page), width_(width) {
        Canvas blank(page, width);  // the page starts blank
    }

    void text(std::uint8_t c) {
        switch (c) {
            case '\r':
                column_ = 0;
                return;
            case '\n':  // files saved on either system end lines with LF or CR LF
                column_ = 0;
                ++row_;
                note_row();
                return;
            case '\t':
                // Moves to the next multiple of eight without painting: column 3 goes to 8, and
                // column 77 would go to 80 but stops at 79 in art 80 wide.
                column_ = std::min(width_ - 1, (column_ / 8 + 1) * 8);
                return;
            case '\b':
                column_ = column_ > 0 ? column_ - 1 : 0;
                return;
            default:
                put(c, attribute());
                // Noted before the wrap, so that filling the last column does not count the next
                // row: 80 characters in row 24 leave the height at 25.
                note_row();
                if (++column_ == width_) {
                    column_ = 0;
                    ++row_;
                }
        }
    }

    // ESC [ `parameters` `final`.
    void control(std::string_view parameters, char final) {
        std::array<std::uint64_t, 16> p{};
        std::size_t count = 0;
        bool given = false;
        for (const char ch : parameters) {
            if (ch == ';') {
                // Stops at the last slot so that the index stays inside the array, however many
                // semicolons there are.
                count = std::min(count + 1, p.size() - 1);
            } else if (ch >= '0' && ch <= '9') {
                // The cap keeps a long string of digits from overflowing.
                p[count] = std::min<std::uint64_t>(p[count] * 10 + (ch - '0'), 1u << 20);
                given = true;
            } else {
                return;  // private modes (ESC [ ? 7 h) change nothing here
            }
        }
        const std::size_t n = given || count > 0 ? count + 1 : 0;
        // For moves and positions, a missing or zero parameter means 1.
        const std::uint64_t first = std::max<std::uint64_t>(p[0], 1);
        switch (final) {
            case 'A':
                row_ = row_ > first ? row_ - first : 0;
                break;
            case 'B':
                row_ += first;
                break;
            case 'C':
                column_ = std::min(width_ - 1, column_ + first);
                break;
            case 'D':
                column_ = column_ > first ? column_ - first : 0;
                break;
            case 'H':
            case 'f':
                // Positions count from 1, so ESC [ 5 ; 10 H goes to row 4, column 9, and a bare
                // ESC [ H goes to the top left.
                row_ = first - 1;
                column_ = std::min(width_, std::max<std::uint64_t>(p[1], 1)) - 1;
                break;
            case 'J':
                if (p[0] == 2) {
                    // Settled at the end, so that a file of clears costs no more than others.
                    ++clears_;
                    cleared_attribute_ = attribute();
                    row_ = column_ = 0;
                    height_ = std::max<std::uint64_t>(height_, screen_rows);  // all rows painted
                }
                break;
            case 'K':
                erase_line();
                break;
            case 's':
                saved_ = {row_, column_};
                break;
            case 'u':
                row_ = saved_.first;
                column_ = saved_.second;
                break;
            case 'm':
                // With no parameters this still runs once, with code 0, so ESC [ m resets the
                // colours.
                for (std::size_t i = 0; i < std::max<std::size_t>(n, 1); ++i) colour(p[i]);
                break;
            default:
                ++skipped_;
        }
        // Cursor moves count towards the height as well: ESC [ 30 B from the top makes the art 31
        // rows high.
        note_row();
    }

    // Cells last written before the last clear are blank in that clear's colours.
    void finish() {
        for (std::size_t cell = 0; cell < written_at_.size(); ++cell) {
            if (written_at_[cell] < clears_) {
                page_[cell * 2] = ' ';
                page_[cell * 2 + 1] = cleared_attribute_;
            }
        }
    }
    std::uint64_t height() const { return height_; }
    std::uint64_t skipped() const { return skipped_; }
    bool bright_background() const { return bright_background_; }

private:
    // Packs the state into a PC attribute: blink in the top bit, then the background, then the
    // foreground. ESC [ 1 ; 5 ; 33 ; 44 m gives foreground 6 + 8 = 14 on background 1, blinking,
    // or 0x9E.
    std::uint8_t attribute() const {
        const std::uint8_t fg = reverse_ ? background_ : foreground_ | (bold_ ? 8 : 0);
        const std::uint8_t bg = reverse_ ? foreground_ : background_;
        return static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | bg << 4 | fg);
    }
    void colour(std::uint64_t code) {
        // SGR colours run red-green-blue in the other bit order than the PC's.
        static constexpr std::uint8_t pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (code == 0) {
            foreground_ = 7;
            background_ = 0;
            bold_ = blink_ = reverse_ = false;
        } else if (code == 1) {
            bold_ = true;
        } else if (code == 22) {
            bold_ = false;
        } else if (code == 5 || code == 6) {
            blink_ = true;
        } else if (code == 25) {
            blink_ = false;
        } else if (code == 7) {
            reverse_ = true;
        } else if (code == 27) {
            reverse_ = false;
        } else if (code >= 30 && code <= 37) {
            // Code 31, red, becomes 4 and code 34, blue, becomes 1.
            foreground_ = pc[code - 30];
        } else if (code == 39) {
            foreground_ = 7;
        } else if (code >= 40 && code <= 47) {
            background_ = pc[code - 40];
        } else if (code == 49) {
            background_ = 0;
        } else if (code >= 90 && code <= 97) {
            foreground_ = pc[code - 90];
            bold_ = true;
        } else if (code >= 100 && code <= 107) {
            // The attribute has no separate bit for a bright background, so the blink bit is set;
            // the flag lets import_ansi() warn about it, which plain blinking does not need.
            background_ = pc[code - 100];
            blink_ = true;
            bright_background_ = true;
        }
    }
    // Rows and columns may run past the page, so that wrapping and the height follow the art's
    // real size; such cells have no place here and are dropped.
    std::optional<std::size_t> cell_at(std::uint64_t column) const {
        if (row_ >= screen_rows || column >= screen_columns) return std::nullopt;
        return row_ * screen_columns + column;
    }
    void put(std::uint8_t character, std::uint8_t attribute) {
        if (const auto cell = cell_at(column_)) {
            page_[*cell * 2] = character;
            page_[*cell * 2 + 1] = attribute;
            written_at_[*cell] = clears_;
        }
    }
    void erase_line() {
        // put() writes at the cursor, so the cursor itself walks along the row and is put back
        // afterwards.
        const std::uint64_t start = column_;
        for (; column_ < std::min<std::uint64_t>(width_, screen_columns); ++column_) {
            put(' ', attribute());
        }
        column_ = start;
    }
    void note_row() { height_ = std::max(height_, row_ + 1); }

    Page& page_;
    std::uint64_t width_;
    std::array<std::uint32_t, std::size_t{screen_rows} * screen_columns>
        written_at_{};  // clears before
    std::uint32_t clears_ = 0;
    std::uint8_t cleared_attribute_ = pad_attribute;
    std::uint64_t row_ = 0;
    std::uint64_t column_ = 0;
    std::pair<std::uint64_t, std::uint64_t> saved_{0, 0};
    std::uint8_t foreground_ = 7;
    std::uint8_t background_ = 0;
    bool bold_ = false;
    bool blink_ = false;
    bool reverse_ = false;
    bool bright_background_ = false;
    std::uint64_t height_ = 0;
    std::uint64_t skipped_ = 0;
};

// Splits the bytes into plain characters and escape sequences and hands both to the painter, which
// keeps the cursor and colours between calls.
ImportResult import_ansi(const ArtBytes& file, const Sauce& sauce, Page& page) {
    ImportResult result;
    const std::uint64_t width = sauce.data_type == character_type && sauce.character_width > 0
                                    ? sauce.character_width
                                    : screen_columns;
    AnsiPainter painter(page, width);
    Stream in(file, 0, sauce.data_end);
    std::string parameters;
    while (in.left() > 0) {
        const std::uint8_t c = in.next();
        if (c == ctrl_z) break;
        // An ESC that is the very last byte has nothing to introduce, so it is drawn like a
        // character.
        if (c != 0x1B || in.left() == 0) {
            painter.text(c);
            continue;
        }
        const std::uint8_t introducer = in.next();
        if (introducer != '[') {
            painter.text(c);  // a lone ESC shows its glyph, as ANSI.SYS would
            painter.text(introducer);
            continue;
        }
        parameters.clear();
        std::uint8_t final = 0;
        // A sequence runs up to its first byte from 0x40 to 0x7E. If the file ends before one
        // comes, `final` stays 0 and the sequence is dropped.
        while (in.left() > 0) {
            const std::uint8_t p = in.next();
            if (p >= 0x40 && p <= 0x7E) {
                final = p;
                break;
            }
            // Longer parameters are still read to their end but not stored, so an unfinished
            // sequence cannot pile up the whole file.
            if (parameters.size() < 64) parameters += static_cast<char>(p);
        }
        if (final != 0) painter.control(parameters, static_cast<char>(final));
    }
    painter.finish();
    if (painter.height() == 0) {
        result.error = "no characters in the ANSI art";
        return result;
    }
    if (painter.bright_background() || (sauce.flags & ice_colours_flag)) {
        result.warnings.push_back("bright backgrounds show as blinking characters");
    }
    if (painter.skipped() > 0) {
        result.warnings.push_back(std::to_string(painter.skipped()) +
                                  " escape codes that draw nothing were skipped");
    }
    warn_size(width, painter.height(), result);
    result.ok = true;
    return result;
}

// SAUCE fields in a 128-byte record.
void put_text(std::vector<std::uint8_t>& record, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// Gives back how many bytes were copied: fewer than asked for near the end and 0 past it. With 100
// bytes, reading 11 at 96 copies 4. The importers compare this count to notice short files.
std::size_t SpanBytes::read(std::uint64_t at, std::span<std::uint8_t> out) const {
    if (at >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_.size() - at);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin());
    return n;
}

// Picks the importer. A SAUCE record that names another kind of data refuses the file, then XBin
// is tried, then ANSI art by record, name or opening escape code; whatever remains is read as
// binary text, which has no signature to check.
ImportResult import_art(const ArtBytes& file, std::string_view name, Page& page) {
    const Sauce sauce = read_sauce(file);
    std::array<std::uint8_t, 4> start{};
    const std::size_t got = file.read(0, start);
    const bool xbin = got == start.size() && std::memcmp(start.data(), "XBIN", 4) == 0;
    const bool character_art = sauce.data_type == character_type && sauce.file_type <= 2;
    ImportResult refused;
    if (sauce.present && sauce.data_type != 0 && sauce.data_type != binary_text_type &&
        sauce.data_type != xbin_type && !character_art) {
        refused.error = "the SAUCE record marks this as " + sauce_kind(sauce.data_type) +
                        ", not text-mode art; " + std::string(save_as);
        return refused;
    }
    // A SAUCE record that says binary text wins over cells that happen to read "XBIN".
    if ((xbin && sauce.data_type != binary_text_type) || sauce.data_type == xbin_type) {
        return import_xbin(file, sauce, page);
    }
    const bool escape_first = got >= 2 && start[0] == 0x1B && start[1] == '[';
    if (character_art ||
        (sauce.data_type != binary_text_type && (is_ansi_name(name) || escape_first))) {
        return import_ansi(file, sauce, page);
    }
    return import_bin(file, sauce, page);
}

// Writes the cells, a Ctrl-Z and a SAUCE record. import_art() reads this back without a size
// warning: the record makes it binary text, and the odd last Ctrl-Z is taken off before the sizes
// are compared.
std::vector<std::uint8_t> export_bin(const Page& page) {
    std::vector<std::uint8_t> file(page.begin(), page.end());
    file.push_back(ctrl_z);
    std::vector<std::uint8_t> record(sauce_bytes, 0);
    put_text(record, 0, "SAUCE00");
    // Title, author, group and date blank: the same page always gives the same file.
    std::fill(record.begin() + 7, record.begin() + 90, ' ');
    // Low byte first, as read_sauce() expects: 4000 bytes would be stored as A0 0F 00 00. The
    // Ctrl-Z is not counted.
    for (int i = 0; i < 4; ++i) record[90 + i] = static_cast<std::uint8_t>(page_bytes >> (8 * i));
    record[94] = binary_text_type;
    record[95] = screen_columns / 2;  // binary text keeps half its width in the file type
    record[105] = 0;                  // the top attribute bit blinks
    file.insert(file.end(), record.begin(), record.end());
    return file;
}

}  // namespace quimble
