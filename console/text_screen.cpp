// The text page, its cursor and the current colours.
//
// Every store goes through a comparison first, so the generation only grows when the
// page really changes: screens that redraw the same text over and over cost the
// presenter nothing.
#include "console/text_screen.h"

#include <algorithm>
#include <cstring>

namespace quimble {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::size_t row_bytes = std::size_t{screen_columns} * 2;

// Rows and columns count from 1: row 2, column 1 gives 160 and row 25, column 80 gives 3998.
// Column 81 would land on the next row's first cell, so a pending wrap has to be resolved before a
// cell is stored.
constexpr std::size_t offset_of(int row, int column) {
    return (static_cast<std::size_t>(row - 1) * screen_columns + (column - 1)) * 2;
}

bool row_in_range(int row) {
    return row >= 1 && row <= screen_rows;
}
bool column_in_range(int column) {
    return column >= 1 && column <= screen_columns;
}

}  // namespace

// Foreground 31 on background 9 gives 80h | 10h | 0Fh = 9Fh: the blink bit comes from the
// foreground, and background 9 folds to 1.
std::uint8_t attribute_of(int foreground, int background) {
    const int blink = foreground >= 16 ? 0x80 : 0;
    return static_cast<std::uint8_t>(blink | (background % 8) << 4 | foreground % 16);
}

TextScreen::TextScreen() {
    for (std::size_t i = 0; i < page_bytes; i += 2) {
        page_[i] = blank;
        page_[i + 1] = attribute_;
    }
}

bool TextScreen::set_colours(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        return false;
    }
    // The colours are kept as given, though the attribute folds them: background 9 still reads
    // back as 9.
    foreground_ = foreground;
    background_ = background;
    attribute_ = attribute_of(foreground, background);
    return true;
}

void TextScreen::clear() {
    bool changed = false;
    for (std::size_t i = 0; i < page_bytes; i += 2) {
        if (page_[i] != blank || page_[i + 1] != attribute_) {
            page_[i] = blank;
            page_[i + 1] = attribute_;
            changed = true;
        }
    }
    if (changed) {
        ++generation_;
    }
    // The cursor goes home even when no cell changed, which also drops a pending wrap.
    row_ = 1;
    column_ = 1;
}

bool TextScreen::move_cursor(int row, int column) {
    if (!row_in_range(row) || !column_in_range(column)) {
        return false;
    }
    row_ = row;
    column_ = column;
    return true;
}

bool TextScreen::move_cursor(std::optional<int> row, std::optional<int> column) {
    // Both values are checked before either is stored, so a bad column cannot leave the row half
    // moved.
    if ((row && !row_in_range(*row)) || (column && !column_in_range(*column))) {
        return false;
    }
    if (row) {
        row_ = *row;
    }
    if (column) {
        column_ = *column;
    }
    return true;
}

void TextScreen::write_text(std::string_view text) {
    // At column 75 six cells are left: six characters fit and leave column 81, seven start on the
    // next line. A pending wrap leaves 0, so any non-empty text moves on, while an empty one keeps
    // the wrap pending.
    const auto cells_left = static_cast<std::size_t>(screen_columns + 1 - column_);
    if (text.size() > cells_left && column_ != 1) {
        line_end();  // a text that does not fit in the rest of the line starts on the next
    }
    for (const char c : text) {
        if (column_ > screen_columns) {
            line_end();
        }
        put(static_cast<std::uint8_t>(c), attribute_);
        ++column_;
    }
}

void TextScreen::write_line(std::string_view text) {
    write_text(text);
    // After a text that ends in column 80 this moves down just one row, because line_end resets
    // column 81 without counting it as a line of its own.
    line_end();
}

void TextScreen::line_end() {
    column_ = 1;
    // Row 25 becomes 24 first so that the test below also scrolls for it; row 25 itself stays
    // untouched.
    if (row_ == screen_rows) {
        row_ = screen_rows - 1;
    }
    if (row_ == screen_rows - 1) {
        scroll_up(1, screen_rows - 1, attribute_);
    } else {
        ++row_;
    }
}

void TextScreen::write_console_text(std::string_view text, std::uint8_t attribute) {
    for (const char c : text) {
        if (column_ > screen_columns) {
            column_ = 1;
            console_line_feed(attribute);
        }
        put(static_cast<std::uint8_t>(c), attribute);
        ++column_;
    }
}

void TextScreen::console_line_end(std::uint8_t attribute) {
    if (column_ > screen_columns) {
        // With a wrap pending there are two feeds: from row 10, column 81 the cursor ends on row
        // 12.
        console_line_feed(attribute);  // DOS has already moved on after column 80
    }
    column_ = 1;
    console_line_feed(attribute);
}

void TextScreen::console_line_feed(std::uint8_t attribute) {
    if (row_ == screen_rows) {
        scroll_up(1, screen_rows, attribute);
    } else {
        ++row_;
    }
}

int TextScreen::cursor_row() const {
    if (column_ > screen_columns) {
        // Follows line_end, not the console feed: a wrap pending on row 23, 24 or 25 reports row
        // 24.
        return row_ < screen_rows - 1 ? row_ + 1 : screen_rows - 1;
    }
    return row_;
}

int TextScreen::cursor_column() const {
    return column_ > screen_columns ? 1 : column_;
}

Cell TextScreen::cell(int row, int column) const {
    const std::size_t at = offset_of(row, column);
    return {page_[at], page_[at + 1]};
}

void TextScreen::store_bytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
    // Rejecting offsets past the page first keeps the subtraction below from wrapping round; 20
    // bytes at offset 3990 store 10.
    if (offset >= page_bytes || bytes.empty()) {
        return;
    }
    const std::size_t count = std::min(bytes.size(), page_bytes - offset);
    if (std::memcmp(page_.data() + offset, bytes.data(), count) != 0) {
        std::memcpy(page_.data() + offset, bytes.data(), count);
        ++generation_;
    }
}

void TextScreen::put(std::uint8_t character, std::uint8_t attribute) {
    const std::size_t at = offset_of(row_, column_);
    if (page_[at] != character || page_[at + 1] != attribute) {
        page_[at] = character;
        page_[at + 1] = attribute;
        ++generation_;
    }
}

void TextScreen::scroll_up(int first_row, int last_row, std::uint8_t attribute) {
    std::uint8_t* first = page_.data() + offset_of(first_row, 1);
    std::uint8_t* last = page_.data() + offset_of(last_row, 1);
    // The comparison must come before the move overwrites the old rows. For rows 1-24, last -
    // first is 23 x 160 = 3680 bytes.
    bool changed = std::memcmp(first, first + row_bytes, last - first) != 0;
    // Source and destination overlap, hence memmove. It stops short of the last row, so the loop
    // below still compares that row's old bytes.
    std::memmove(first, first + row_bytes, last - first);
    for (std::size_t i = 0; i < row_bytes; i += 2) {
        changed = changed || last[i] != blank || last[i + 1] != attribute;
        last[i] = blank;
        last[i + 1] = attribute;
    }
    if (changed) {
        ++generation_;
    }
}

}  // namespace quimble
