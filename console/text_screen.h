// The 80 x 25 colour text page and its cursor.
//
// Rows 1-25 from the top, columns 1-80 from the left. The page is 4000 bytes, cell by
// cell row by row, character byte then attribute byte: exactly the layout of the PC's
// text page at B800:0000 and of a screen-image file's data.
//
// Column 81 is a pending wrap: the last character went into column 80 and the line has
// not moved on. Rows 1-24 form the scrolling region; row 25 is outside it and is never
// moved by a line end or a scroll.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quimble {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr int page_bytes = screen_rows * screen_columns * 2;  // 4000

// attribute = blink (fg >= 16) << 7 | (bg mod 8) << 4 | (fg mod 16), read back by
// Attribute (console/attribute.h)
std::uint8_t attribute_of(int foreground, int background);

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

class TextScreen {
public:
    TextScreen();

    // Colours: foreground 0-31, background 0-15. Returns false (and changes nothing)
    // when either is out of range; foreground is checked first.
    bool set_colours(int foreground, int background);
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    std::uint8_t current_attribute() const { return attribute_; }

    // All cells blank in the current attribute, cursor to 1,1.
    void clear();
    // Row 1-25, column 1-80; returns false (and changes nothing) out of range.
    bool move_cursor(int row, int column);
    // As above; an omitted one keeps its value (an omitted column keeps a pending wrap).
    bool move_cursor(std::optional<int> row, std::optional<int> column);
    // Writes at the cursor with the fit rule and the deferred wrap.
    void write_text(std::string_view text);
    // write_text, then one line end.
    void write_line(std::string_view text);
    // Column 1; row 25 becomes 24; on row 24 rows 1-24 scroll up, else the row grows.
    void line_end();

    // Console (teletype) output as DOS writes it, used for the error report: no fit
    // rule, each character in `attribute`, and a line end on row 25 scrolls the whole
    // page (rows 1-25) up one line.
    void write_console_text(std::string_view text, std::uint8_t attribute);
    // Carriage return and line feed; a pending wrap first moves to the next line.
    void console_line_end(std::uint8_t attribute);

    // The row and column the next character goes to (a pending wrap reports the next line).
    int cursor_row() const;
    int cursor_column() const;
    // The raw cursor: column 81 while a wrap is pending.
    int raw_row() const { return row_; }
    int raw_column() const { return column_; }

    Cell cell(int row, int column) const;
    // The whole page, 4000 bytes in the screen-image layout.
    std::span<const std::uint8_t, page_bytes> page() const { return page_; }
    // Stores bytes at a byte offset of the page; bytes beyond the page are dropped.
    void store_bytes(std::size_t offset, std::span<const std::uint8_t> bytes);

    // Grows when a cell's bytes change (and only then), so a presenter can tell when to
    // look again; rewriting a cell with the bytes it holds leaves it alone.
    std::uint64_t generation() const { return generation_; }

private:
    void put(std::uint8_t character, std::uint8_t attribute);
    // Rows first..last (1-based) move up one line; the last is blanked in `attribute`.
    void scroll_up(int first_row, int last_row, std::uint8_t attribute);
    void console_line_feed(std::uint8_t attribute);

    std::array<std::uint8_t, page_bytes> page_{};
    int foreground_ = 7;
    int background_ = 0;
    std::uint8_t attribute_ = 0x07;
    int row_ = 1;
    int column_ = 1;
    std::uint64_t generation_ = 0;
};

}  // namespace quimble
