#include "frontend/terminal/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "console/cp437.h"

namespace quimble {

namespace {

// Colour codes: 24-bit RGB in truecolor mode, else the palette index.
constexpr std::uint32_t any_colour = 0xFFFF'FFFF;  // a blank shows no foreground
constexpr std::uint32_t unknown_colour = 0xFFFF'FFFE;

constexpr std::array<std::uint8_t, 6> cube_levels = {0, 95, 135, 175, 215, 255};

// The standard 16 colours in ANSI order: black, red, green, brown, blue, magenta, cyan, grey.
constexpr std::array<Rgb, 16> ansi_colours = {{
    {0x00, 0x00, 0x00},
    {0xAA, 0x00, 0x00},
    {0x00, 0xAA, 0x00},
    {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA},
    {0xAA, 0x00, 0xAA},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0xFF, 0x55, 0x55},
    {0x55, 0xFF, 0x55},
    {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF},
    {0xFF, 0x55, 0xFF},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

int distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

int nearest_level(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(v - cube_levels[i]) < std::abs(v - cube_levels[best])) {
            best = i;
        }
    }
    return best;
}

bool is_blank(std::uint8_t glyph) {
    return glyph == 0x00 || glyph == 0x20 || glyph == 0xFF;
}

std::uint32_t colour_code(Rgb c, ColourMode mode) {
    switch (mode) {
        case ColourMode::truecolor:
            return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
        case ColourMode::cube256:
            return static_cast<std::uint32_t>(nearest_256(c));
        case ColourMode::ansi16:
            return static_cast<std::uint32_t>(nearest_16(c));
    }
    return 0;
}

// One SGR parameter group for a colour code, foreground or background.
void append_colour(std::string& out, std::uint32_t code, bool background, ColourMode mode) {
    switch (mode) {
        case ColourMode::truecolor:
            out += background ? "48;2;" : "38;2;";
            out += std::to_string(code >> 16) + ';' + std::to_string((code >> 8) & 0xFF) + ';' +
                   std::to_string(code & 0xFF);
            return;
        case ColourMode::cube256:
            out += background ? "48;5;" : "38;5;";
            out += std::to_string(code);
            return;
        case ColourMode::ansi16:
            // 90-97 and 100-107 are the bright ones.
            out += std::to_string((code < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) +
                                  static_cast<int>(code % 8));
            return;
    }
}

std::string sgr(std::uint32_t fg, std::uint32_t bg, ColourMode mode) {
    std::string out = "\x1b[";
    if (fg != any_colour) {
        append_colour(out, fg, false, mode);
    }
    if (bg != any_colour) {
        if (fg != any_colour) {
            out += ';';
        }
        append_colour(out, bg, true, mode);
    }
    out += 'm';
    return out;
}

}  // namespace

ColourMode colour_mode_from(const char* colorterm, const char* term) {
    const std::string_view ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit") {
        return ColourMode::truecolor;
    }
    const std::string_view t = term ? term : "";
    if (t.find("256color") != std::string_view::npos ||
        t.find("direct") != std::string_view::npos) {
        return ColourMode::cube256;
    }
    return ColourMode::ansi16;
}

int nearest_256(Rgb c) {
    const int r = nearest_level(c.r), g = nearest_level(c.g), b = nearest_level(c.b);
    const Rgb cube{cube_levels[r], cube_levels[g], cube_levels[b]};
    // The grey ramp runs 8, 18 ... 238.
    const int average = (c.r + c.g + c.b) / 3;
    const int step = average <= 8 ? 0 : average >= 238 ? 23 : (average - 8 + 5) / 10;
    const auto level = static_cast<std::uint8_t>(8 + 10 * step);
    const Rgb grey{level, level, level};
    if (distance(c, grey) < distance(c, cube)) {
        return 232 + step;
    }
    return 16 + 36 * r + 6 * g + b;
}

int nearest_16(Rgb c) {
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        if (distance(c, ansi_colours[i]) < distance(c, ansi_colours[best])) {
            best = i;
        }
    }
    return best;
}

Renderer::Renderer(ColourMode mode, int rows, int columns)
    : mode_(mode),
      rows_(rows),
      columns_(columns),
      mirror_(static_cast<std::size_t>(screen_rows * screen_columns)),
      fg_(unknown_colour),
      bg_(unknown_colour) {}

void Renderer::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    invalidate();
}

void Renderer::invalidate() {
    valid_ = false;
    notice_shown_ = false;
}

Renderer::Shown Renderer::wanted(const Frame& frame, int index) const {
    const std::uint8_t character = frame.page[2 * index];
    const std::uint8_t attribute = frame.page[2 * index + 1];
    const bool hidden = (attribute & 0x80) != 0 && !frame.blink_visible;
    const std::uint8_t glyph = hidden ? 0x20 : character;
    const std::uint32_t bg = colour_code(frame.colours[(attribute >> 4) & 0x07], mode_);
    const std::uint32_t fg =
        is_blank(glyph) ? any_colour : colour_code(frame.colours[attribute & 0x0F], mode_);
    return {glyph, fg, bg};
}

void Renderer::move_to(int row, int column, std::string& out) {
    if (row == cursor_row_ && column == cursor_column_) {
        return;
    }
    if (row == cursor_row_ && cursor_column_ >= 0 && column > cursor_column_) {
        const int n = column - cursor_column_;
        out += n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + 'C';
    } else {
        out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    }
    cursor_row_ = row;
    cursor_column_ = column;
}

void Renderer::set_colours(const Shown& cell, std::string& out) {
    const std::uint32_t fg = cell.fg == any_colour || cell.fg == fg_ ? any_colour : cell.fg;
    const std::uint32_t bg = cell.bg == bg_ ? any_colour : cell.bg;
    if (fg == any_colour && bg == any_colour) {
        return;
    }
    out += sgr(fg, bg, mode_);
    if (fg != any_colour) {
        fg_ = fg;
    }
    if (bg != any_colour) {
        bg_ = bg;
    }
}

std::string Renderer::render(const Frame& frame) {
    std::string out;
    if (!fits()) {
        if (!notice_shown_) {
            // Plain colours: the notice must be readable whatever the page holds.
            out += "\x1b[0m\x1b[2J";
            const std::string_view text =
                small_terminal_notice.substr(0, static_cast<std::size_t>(std::max(columns_, 0)));
            const int row = std::max(rows_ / 2, 0);
            const int column = std::max((columns_ - static_cast<int>(text.size())) / 2, 0);
            out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
            out += text;
            notice_shown_ = true;
            valid_ = false;
            fg_ = bg_ = unknown_colour;
            cursor_row_ = cursor_column_ = -1;
        }
        return out;
    }
    if (!valid_) {
        // Erase in black: the terminals we know fill with the current background.
        const std::uint32_t black = colour_code(Rgb{0, 0, 0}, mode_);
        out += "\x1b[0m" + sgr(any_colour, black, mode_) + "\x1b[2J";
        fg_ = unknown_colour;
        bg_ = black;
        cursor_row_ = cursor_column_ = -1;
        std::fill(mirror_.begin(), mirror_.end(), Shown{0x20, any_colour, black});
        valid_ = true;
    }
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const int index = row * screen_columns + column;
            const Shown cell = wanted(frame, index);
            if (cell == mirror_[index]) {
                continue;
            }
            move_to(top() + row, left() + column, out);
            set_colours(cell, out);
            append_glyph_utf8(out, cell.glyph);
            mirror_[index] = cell;
            ++cursor_column_;
            if (cursor_column_ >= columns_) {
                cursor_row_ = cursor_column_ = -1;  // autowrap is off: the cursor stuck at the edge
            }
        }
    }
    return out;
}

std::string main_screen_text(const Frame& frame, int cursor_row, int cursor_column,
                             ColourMode mode) {
    std::string out;
    const std::uint32_t black = colour_code(Rgb{0, 0, 0}, mode);
    for (int row = 1; row <= std::min(cursor_row, screen_rows); ++row) {
        const bool last = row == cursor_row;
        int end = last ? std::clamp(cursor_column - 1, 0, screen_columns) : screen_columns;
        auto cell = [&](int column) {
            const int index = (row - 1) * screen_columns + column;
            const std::uint8_t glyph = frame.page[2 * index];
            const std::uint8_t attribute = frame.page[2 * index + 1];
            const std::uint32_t bg = colour_code(frame.colours[(attribute >> 4) & 0x07], mode);
            const std::uint32_t fg =
                is_blank(glyph) ? any_colour : colour_code(frame.colours[attribute & 0x0F], mode);
            return std::pair{glyph, std::pair{fg, bg}};
        };
        while (end > 0 && cell(end - 1).second.first == any_colour &&
               cell(end - 1).second.second == black) {
            --end;
        }
        std::uint32_t fg = unknown_colour, bg = unknown_colour;
        for (int column = 0; column < end; ++column) {
            const auto [glyph, colours] = cell(column);
            const std::uint32_t want_fg =
                colours.first == any_colour || colours.first == fg ? any_colour : colours.first;
            const std::uint32_t want_bg = colours.second == bg ? any_colour : colours.second;
            if (want_fg != any_colour || want_bg != any_colour) {
                out += sgr(want_fg, want_bg, mode);
                fg = want_fg == any_colour ? fg : want_fg;
                bg = want_bg == any_colour ? bg : want_bg;
            }
            append_glyph_utf8(out, glyph);
        }
        if (!last || end > 0) {
            out += "\x1b[0m";
        }
        if (!last) {
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace quimble
