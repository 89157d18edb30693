// The picture source format: a glyph layer and a colour layer of 25 lines each.
#include "tools/picture_source.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"

namespace quimble {

namespace {

constexpr char32_t null_glyph = 0x2400;  // "␀", so that byte 0 keeps apart from the blank

// The lines are views into `text`, which must outlive them. A final line end does not start
// another line: "a\nb\n" gives two lines, "a\n\n" gives "a" and an empty one, and "" gives none.
// Callers count lines, so an extra one would matter. One CR before the line end is dropped, so CR
// LF sources parse alike.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string at_line(std::size_t index) {
    return "line " + std::to_string(index + 1) + ": ";
}

bool is_blank_line(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Fills the character bytes of one row and leaves its attribute bytes alone. Columns count code
// points, not bytes, so a glyph of three UTF-8 bytes still takes one column.
bool parse_glyph_line(std::string_view line, std::size_t index, Page& page, int row,
                      std::string& error) {
    std::size_t at = 0;
    int column = 0;
    while (at < line.size()) {
        const auto c = next_code_point(line, at);
        if (!c) {
            error = at_line(index) + "not valid UTF-8";
            return false;
        }
        // Checked before storing, so an 81st character is refused instead of running into the next
        // row.
        if (column == screen_columns) {
            error = at_line(index) + "more than 80 characters in the glyph layer";
            return false;
        }
        std::optional<std::uint8_t> b =
            *c == null_glyph ? std::optional<std::uint8_t>(0) : cp437_byte(*c);
        if (!b) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
            error = at_line(index) + "column " + std::to_string(column + 1) + ": " + code +
                    " is not a code page 437 glyph";
            return false;
        }
        // A cell is two bytes, character then attribute: row 1, column 2 is (80 + 2) * 2 = byte
        // 164, with its attribute at 165.
        page[static_cast<std::size_t>(row * screen_columns + column) * 2] = *b;
        ++column;
    }
    // The rest of the row must be written, since `page` may hold anything on entry.
    for (; column < screen_columns; ++column) {
        page[static_cast<std::size_t>(row * screen_columns + column) * 2] = 0x20;
    }
    return true;
}

// Fills the attribute bytes of one row. "1F70" gives 0xF1 in column 0 and 0x07 in column 1, and
// columns 2 to 79 repeat 0x07.
bool parse_colour_line(std::string_view line, std::size_t index, Page& page, int row,
                       std::string& error) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    // An empty line is refused because it has no last cell to repeat. The even length also
    // guarantees that the second digit read below exists.
    if (line.empty() || line.size() % 2 != 0 || line.size() > std::size_t{screen_columns} * 2) {
        error = at_line(index) + "a colour line needs 1 to 80 cells of two hex digits";
        return false;
    }
    // Lives outside the loop so that columns past the end of the line keep the last cell's value.
    std::uint8_t attribute = 0;
    for (int column = 0; column < screen_columns; ++column) {
        const std::size_t at = static_cast<std::size_t>(column) * 2;
        if (at < line.size()) {
            const int fg = hex_value(line[at]);
            const int bg = hex_value(line[at + 1]);
            if (fg < 0 || bg < 0) {
                error = at_line(index) + "column " + std::to_string(column + 1) +
                        ": colours must be hex digits";
                return false;
            }
            attribute = static_cast<std::uint8_t>(bg << 4 | fg);
        }
        page[(row * screen_columns + column) * 2 + 1] = attribute;
    }
    return true;
}

}  // namespace

// One index, `i`, runs through the whole source; expect_section moves it past a heading and the
// row loops past the 25 lines after it, so the steps must stay in this order.
bool compile_picture(std::string_view source, Page& page, std::string& error) {
    const auto lines = split_lines(source);
    std::size_t i = 0;
    const auto expect_section = [&](std::string_view name, bool comments_allowed) {
        // Skipping happens only before a heading. Inside a section an empty glyph line is a row of
        // blanks, and a line starting with "#" is a row of glyphs.
        while (i < lines.size() &&
               (is_blank_line(lines[i]) || (comments_allowed && lines[i].starts_with('#')))) {
            ++i;
        }
        if (i == lines.size()) {
            error = at_line(i) + "missing " + std::string(name);
            return false;
        }
        if (lines[i] != name && !(name == "[colours]" && lines[i] == "[colors]")) {
            error = at_line(i) + "expected " + std::string(name);
            return false;
        }
        ++i;
        // Makes sure the row loops can index `lines` without a check of their own.
        if (lines.size() - i < screen_rows) {
            error = at_line(lines.size()) + std::string(name) + " needs 25 lines";
            return false;
        }
        return true;
    };

    if (!expect_section("[glyphs]", true)) return false;
    for (int row = 0; row < screen_rows; ++row, ++i) {
        if (!parse_glyph_line(lines[i], i, page, row, error)) return false;
    }
    if (!expect_section("[colours]", false)) return false;
    for (int row = 0; row < screen_rows; ++row, ++i) {
        if (!parse_colour_line(lines[i], i, page, row, error)) return false;
    }
    for (; i < lines.size(); ++i) {
        if (!is_blank_line(lines[i])) {
            error = at_line(i) + "text after the colour layer";
            return false;
        }
    }
    return true;
}

std::string decompile_picture(const Page& page, std::string_view comment) {
    std::string out;
    // Every line end separates, so empty comment lines at the end are kept.
    for (std::size_t start = 0; !comment.empty() && start <= comment.size();) {
        // At the last line find gives npos, which min turns into the comment's length; `start`
        // then passes that length and the loop ends.
        const std::size_t end = std::min(comment.find('\n', start), comment.size());
        const std::string_view line = comment.substr(start, end - start);
        // An empty line becomes a bare "#", without a trailing blank; source_comment reads it back
        // as empty.
        out += line.empty() ? "#" : "# " + std::string(line);
        out += '\n';
        start = end + 1;
    }
    out += "[glyphs]\n";
    for (int row = 0; row < screen_rows; ++row) {
        const auto character = [&](int column) {
            return page[static_cast<std::size_t>(row * screen_columns + column) * 2];
        };
        // Only 0x20 is trimmed. A trailing byte 0 is written as its glyph, or compile would turn
        // it into a blank.
        int end = screen_columns;
        while (end > 0 && character(end - 1) == 0x20) --end;
        for (int column = 0; column < end; ++column) {
            const std::uint8_t b = character(column);
            append_utf8(out, b == 0 ? null_glyph : cp437_glyph(b));
        }
        out += '\n';
    }
    out += "[colours]\n";
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int row = 0; row < screen_rows; ++row) {
        const auto attribute = [&](int column) {
            return page[(row * screen_columns + column) * 2 + 1];
        };
        // Stops at one cell, since compile refuses an empty colour line. A row all of 0x07 shrinks
        // to "70".
        int end = screen_columns;
        while (end > 1 && attribute(end - 1) == attribute(end - 2)) --end;
        for (int column = 0; column < end; ++column) {
            // The low half, the foreground, goes first, the reverse of the usual hex order: 0x1E
            // is written "E1".
            out += digits[attribute(column) & 0x0F];
            out += digits[attribute(column) >> 4];
        }
        out += '\n';
    }
    return out;
}

std::string source_comment(std::string_view source) {
    std::string comment;
    bool first = true;
    for (auto line : split_lines(source)) {
        // The first line without "#" ends the comment, even a blank one that compile would skip.
        if (!line.starts_with('#')) break;
        line.remove_prefix(1);
        if (line.starts_with(' ')) line.remove_prefix(1);
        // CRs can only end a line (a source saved with CR LF, or worse): none are kept.
        while (line.ends_with('\r')) line.remove_suffix(1);
        // `first` is tracked apart because an empty `comment` may already stand for an empty first
        // line: "#" then "# a" must give "\na".
        if (!first) comment += '\n';
        comment += line;
        first = false;
    }
    return comment;
}

}  // namespace quimble
