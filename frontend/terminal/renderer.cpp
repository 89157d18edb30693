// The colour codes of each mode, the cheapest cursor moves, and the diff of the page
// against the mirror of what the terminal shows.
#include "frontend/terminal/renderer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "console/attribute.h"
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

// The code page's single-line box glyphs, and their characters in DEC's line-drawing set:
// horizontal, vertical; the corners; the tees; the cross.
constexpr std::array<std::pair<std::uint8_t, char>, 11> line_drawing_set = {{
    {0xC4, 'q'},
    {0xB3, 'x'},
    {0xDA, 'l'},
    {0xBF, 'k'},
    {0xC0, 'm'},
    {0xD9, 'j'},
    {0xC3, 't'},
    {0xB4, 'u'},
    {0xC2, 'w'},
    {0xC1, 'v'},
    {0xC5, 'n'},
}};
// 0 where the set has none.
char line_drawing_character(std::uint8_t glyph) {
    for (const auto& [box, character] : line_drawing_set) {
        if (box == glyph) return character;
    }
    return 0;
}
// The line-drawing set replaces 0x5F to 0x7E only: below, ASCII is as it is.
constexpr std::uint8_t first_line_drawing_byte = 0x5F;

bool is_blank(std::uint8_t glyph) {
    return glyph == 0x00 || glyph == 0x20 || glyph == 0xFF;
}

// Colour number (PC order: 1 blue, 4 red) to ANSI palette index (1 red, 4 blue).
constexpr std::array<std::uint32_t, 16> ansi_index = {0, 4,  2,  6,  1, 5,  3,  7,
                                                      8, 12, 10, 14, 9, 13, 11, 15};
// Palette mode: black around the page, from the 256-colour cube, so that redefining
// entry 0 leaves it black.
constexpr std::uint32_t cube_black = 16;

int nearest_8(Rgb c) {
    int best = 0;
    for (int i = 1; i < 8; ++i) {
        if (distance(c, ansi_colours[i]) < distance(c, ansi_colours[best])) best = i;
    }
    return best;
}

std::uint32_t colour_code(Rgb c, const TerminalTraits& traits, bool background) {
    switch (traits.mode) {
        case ColourMode::truecolor:
        case ColourMode::palette:  // only the black around the page and the text left behind
            return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
        case ColourMode::cube256:
            return static_cast<std::uint32_t>(nearest_256(c));
        case ColourMode::ansi16:
            return static_cast<std::uint32_t>(background && traits.linux_console ? nearest_8(c)
                                                                                 : nearest_16(c));
    }
    return 0;
}

// A cell colour: the palette entry in palette mode, else the colour's code.
std::uint32_t cell_colour(const Frame& frame, std::size_t number, const TerminalTraits& traits,
                          bool background) {
    if (traits.mode == ColourMode::palette) return ansi_index[number];
    return colour_code(frame.colours[number], traits, background);
}

// How page cell `index` is to look: its glyph (a space while a blinking one hides, if
// `blinking` applies), the foreground's code (any_colour on a blank) and the background's.
struct CellLook {
    std::uint8_t glyph;
    std::uint32_t fg;
    std::uint32_t bg;
};
CellLook look_of(const Frame& frame, int index, const TerminalTraits& traits, bool blinking) {
    const Attribute attribute{frame.page[2 * index + 1]};
    const bool hidden = blinking && attribute.glyph_hidden(frame.blink_visible);
    const std::uint8_t glyph = hidden ? 0x20 : frame.page[2 * static_cast<std::size_t>(index)];
    return {
        glyph,
        is_blank(glyph) ? any_colour : cell_colour(frame, attribute.foreground(), traits, false),
        cell_colour(frame, attribute.background(), traits, true)};
}

std::uint32_t black_code(const TerminalTraits& traits) {
    return traits.mode == ColourMode::palette ? cube_black
                                              : colour_code(Rgb{0, 0, 0}, traits, true);
}

void append_number(std::string& out, std::uint32_t n) {
    out += std::to_string(n);
}

// One SGR parameter group for a colour code, foreground or background; `bold` is the
// Linux console's bold state, changed when the colour needs it.
void append_colour(std::string& out, std::uint32_t code, bool background,
                   const TerminalTraits& traits, bool& bold) {
    switch (traits.mode) {
        case ColourMode::truecolor:
            out += background ? "48;2;" : "38;2;";
            append_number(out, code >> 16);
            out += ';';
            append_number(out, (code >> 8) & 0xFF);
            out += ';';
            append_number(out, code & 0xFF);
            return;
        case ColourMode::cube256:
            out += background ? "48;5;" : "38;5;";
            append_number(out, code);
            return;
        case ColourMode::palette:
            if (code == cube_black) {
                out += background ? "48;5;16" : "38;5;16";
                return;
            }
            [[fallthrough]];
        case ColourMode::ansi16:
            if (traits.linux_console && !background) {
                const bool bright = code >= 8;
                if (bright != bold) out += bright ? "1;" : "22;";
                bold = bright;
                append_number(out, 30 + code % 8);
                return;
            }
            // 90-97 and 100-107 are the bright ones.
            append_number(out,
                          (code < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) + code % 8);
            return;
    }
}

std::string sgr(std::uint32_t fg, std::uint32_t bg, const TerminalTraits& traits, bool& bold) {
    std::string out = "\x1b[";
    if (fg != any_colour) {
        append_colour(out, fg, false, traits, bold);
    }
    if (bg != any_colour) {
        if (fg != any_colour) {
            out += ';';
        }
        append_colour(out, bg, true, traits, bold);
    }
    out += 'm';
    return out;
}

// A run of this many blanks or more costs less as an erase and a move than as blanks.
constexpr int erase_run = 8;

}  // namespace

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

std::string small_terminal_text(int rows, int columns) {
    return "This window is " + std::to_string(columns) + " x " + std::to_string(rows) + ". " +
           std::string(small_terminal_notice);
}

std::string linux_palette(const std::array<Rgb, 16>& colours) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        out += "\x1b]P";
        out += hex[i];
        for (const std::uint8_t v : {colours[i].r, colours[i].g, colours[i].b}) {
            out += hex[v >> 4];
            out += hex[v & 15];
        }
    }
    return out;
}

std::string linux_palette_give_back(const std::optional<std::array<Rgb, 16>>& before) {
    return std::string(linux_palette_reset) + (before ? linux_palette(*before) : "");
}

std::string linux_pc_palette() {
    return linux_palette(ansi_colours);
}

std::string palette_give_back(const std::array<std::string, 16>& colours) {
    std::string out(palette_reset);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        out += "\x1b]104;" + std::to_string(i) + "\x1b\\";
        if (!colours[i].empty()) out += "\x1b]4;" + std::to_string(i) + ';' + colours[i] + "\x1b\\";
    }
    return out;
}

Renderer::Renderer(ColourMode mode, int rows, int columns)
    : Renderer(TerminalTraits{.mode = mode}, rows, columns) {}

Renderer::Renderer(TerminalTraits traits, int rows, int columns)
    : traits_(traits),
      mode_(traits.mode),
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
    palette_known_ = false;  // someone else may have had the terminal meanwhile
    line_set_ = false;
}

Renderer::Shown Renderer::wanted(const Frame& frame, int index) const {
    const CellLook look = look_of(frame, index, traits_, true);
    return {look.glyph, look.fg, look.bg};
}

void Renderer::move_to(int row, int column, std::string& out) {
    if (row == cursor_row_ && column == cursor_column_) {
        return;
    }
    if (row == cursor_row_ && cursor_column_ >= 0 && column > cursor_column_) {
        const int n = column - cursor_column_;
        // Cells between that the current colours draw as they are, in a byte each,
        // may be cheaper written again than skipped.
        const int page_row = row - top(), first = cursor_column_ - left();
        bool rewrite = n <= 3 && page_row >= 0 && page_row < screen_rows && first >= 0 &&
                       first + n <= screen_columns;
        for (int k = 0; rewrite && k < n; ++k) {
            const Shown& c = mirror_[page_row * screen_columns + first + k];
            rewrite = one_byte(c.glyph) != 0 && c.bg == bg_ &&
                      (c.fg == fg_ || (is_blank(c.glyph) && c.glyph == 0x20));
        }
        if (rewrite) {
            for (int k = 0; k < n; ++k) {
                out += one_byte(mirror_[page_row * screen_columns + first + k].glyph);
            }
        } else {
            out += n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + 'C';
        }
    } else {
        // A column left out is the first, and a row left out with it the first.
        out += "\x1b[";
        if (row > 0 || column > 0) out += std::to_string(row + 1);
        if (column > 0) out += ';' + std::to_string(column + 1);
        out += 'H';
    }
    cursor_row_ = row;
    cursor_column_ = column;
}

char Renderer::one_byte(std::uint8_t glyph) const {
    if (shifted_) {
        if (const char c = line_drawing_character(glyph)) return c;
        return glyph >= 0x20 && glyph < first_line_drawing_byte ? static_cast<char>(glyph) : '\0';
    }
    return glyph >= 0x20 && glyph < 0x7F ? static_cast<char>(glyph) : '\0';
}

std::size_t Renderer::put_glyph(std::uint8_t glyph, std::string& out) {
    if (traits_.line_drawing) {
        if (const char c = line_drawing_character(glyph)) {
            if (!line_set_) out += "\x1b)0";
            if (!shifted_) out += '\x0e';  // SO
            line_set_ = shifted_ = true;
            out += c;
            return 1;
        }
        if (shifted_ && one_byte(glyph) == 0) {
            out += '\x0f';  // SI
            shifted_ = false;
        }
    }
    const std::size_t before = out.size();
    append_glyph_utf8(out, glyph);
    return out.size() - before;
}

void Renderer::set_colours(const Shown& cell, std::string& out) {
    const std::uint32_t fg = cell.fg == any_colour || cell.fg == fg_ ? any_colour : cell.fg;
    const std::uint32_t bg = cell.bg == any_colour || cell.bg == bg_ ? any_colour : cell.bg;
    if (fg == any_colour && bg == any_colour) {
        return;
    }
    bool bold = fg_ != unknown_colour && fg_ != any_colour && fg_ >= 8 && fg_ < 16;
    out += sgr(fg, bg, traits_, bold);
    if (fg != any_colour) {
        fg_ = fg;
    }
    if (bg != any_colour) {
        bg_ = bg;
    }
}

void Renderer::clear(std::string& out) {
    const std::uint32_t black = black_code(traits_);
    out += "\x1b[0m";
    fg_ = bg_ = unknown_colour;
    cursor_row_ = cursor_column_ = -1;
    if (traits_.back_colour_erase) {
        // The erase fills with the current background: black everywhere at once.
        set_colours(Shown{0x20, any_colour, black}, out);
        out += "\x1b[2J";
        std::fill(mirror_.begin(), mirror_.end(), Shown{0x20, any_colour, black});
    } else {
        // The erase shows the terminal's own background: every cell is painted.
        out += "\x1b[2J";
        std::fill(mirror_.begin(), mirror_.end(), Shown{0x20, any_colour, unknown_colour});
        const auto paint = [&](int row, int from, int to) {
            if (from >= to) return;
            move_to(row, from, out);
            set_colours(Shown{0x20, any_colour, black}, out);
            out.append(static_cast<std::size_t>(to - from), ' ');
            cursor_column_ = to >= columns_ ? -1 : to;
            if (cursor_column_ < 0) cursor_row_ = -1;
        };
        for (int row = 0; row < rows_; ++row) {
            if (row < top() || row >= top() + screen_rows) {
                paint(row, 0, columns_);
            } else {
                paint(row, 0, left());
                paint(row, left() + screen_columns, columns_);
            }
        }
    }
}

void Renderer::send_palette(const Frame& frame, std::string& out) {
    if (mode_ != ColourMode::palette) return;
    static constexpr char hex[] = "0123456789abcdef";
    // One entry per sequence: st takes only the first of several.
    std::string entries;
    for (int n = 0; n < 16; ++n) {
        const std::uint32_t i = ansi_index[n];
        const Rgb c = frame.colours[n];
        if (palette_known_ && terminal_palette_[i] == c) continue;
        entries += "\x1b]4;";
        append_number(entries, i);
        entries += ";rgb:";
        for (const std::uint8_t v : {c.r, c.g, c.b}) {
            entries += hex[v >> 4];
            entries += hex[v & 15];
            entries += '/';
        }
        entries.pop_back();
        entries += "\x1b\\";
        terminal_palette_[i] = c;
    }
    palette_known_ = true;
    out += entries;
}

// Plain colours: the notice must be readable whatever the page holds.
void Renderer::show_notice(std::string& out) {
    out += "\x1b[0m\x1b[2J";
    const std::string whole = small_terminal_text(rows_, columns_);
    const std::size_t split = whole.find(". ") + 1;
    const std::string lines[2] = {whole.substr(0, split), whole.substr(split + 1)};
    for (int k = 0; k < 2; ++k) {
        const std::string_view text =
            std::string_view(lines[k]).substr(0, static_cast<std::size_t>(std::max(columns_, 0)));
        const int row = std::max(rows_ / 2 - 1 + k, 0);
        const int column = std::max((columns_ - static_cast<int>(text.size())) / 2, 0);
        out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
        out += text;
    }
    notice_shown_ = true;
    valid_ = false;
    fg_ = bg_ = unknown_colour;
    cursor_row_ = cursor_column_ = -1;
}

bool Renderer::mostly_new(const Frame& frame) const {
    int differing = 0;
    for (int i = 0; i < screen_rows * screen_columns; ++i) {
        differing += wanted(frame, i) == mirror_[i] ? 0 : 1;
    }
    return differing >= screen_rows * screen_columns * 3 / 4;
}

bool Renderer::shows(const Shown& shown, const Shown& cell) {
    return cell == shown ||
           (cell.fg == any_colour && cell.glyph == shown.glyph && cell.bg == shown.bg);
}

int Renderer::erase_blanks(const Frame& frame, int row, int column, const Shown& cell,
                           std::string& out) {
    if (!traits_.back_colour_erase || cell.fg != any_colour || cell.glyph != 0x20) {
        return 0;
    }
    const int index = row * screen_columns + column;
    int run = 1;
    while (column + run < screen_columns) {
        const Shown next = wanted(frame, index + run);
        if (next.glyph != 0x20 || next.bg != cell.bg) break;
        ++run;
    }
    if (run < erase_run) {
        return 0;
    }
    move_to(top() + row, left() + column, out);
    set_colours(cell, out);
    out += "\x1b[" + std::to_string(run) + 'X';
    std::fill_n(mirror_.begin() + index, run, cell);
    return run;
}

int Renderer::write_cells(const Frame& frame, int row, int column, const Shown& cell,
                          std::string& out) {
    const int index = row * screen_columns + column;
    move_to(top() + row, left() + column, out);
    set_colours(cell, out);
    const std::size_t glyph_bytes = put_glyph(cell.glyph, out);
    mirror_[index] = Shown{cell.glyph, cell.fg == any_colour ? any_colour : fg_, bg_};
    ++cursor_column_;
    int written = 1;
    if (traits_.repeat) {
        // The same cell again and again: the character once, then a repeat.
        int run = 0;
        while (column + 1 + run < screen_columns && wanted(frame, index + 1 + run) == cell) {
            ++run;
        }
        const std::string repeat = "\x1b[" + std::to_string(run) + 'b';
        if (run > 0 && repeat.size() < glyph_bytes * static_cast<std::size_t>(run)) {
            out += repeat;
            std::fill_n(mirror_.begin() + index + 1, run, mirror_[index]);
            written += run;
            cursor_column_ += run;
        }
    }
    if (cursor_column_ >= columns_) {
        cursor_row_ = cursor_column_ = -1;  // autowrap is off: the cursor stuck at the edge
    }
    return written;
}

std::string Renderer::render(const Frame& frame, std::size_t budget) {
    std::string out;
    const bool resumed = !complete_;
    complete_ = true;
    if (!fits()) {
        if (!notice_shown_) show_notice(out);
        return out;
    }
    const bool known = valid_;
    if (valid_ && traits_.back_colour_erase && !resumed) {
        // A new page over most of the old one: an erase in black first is shorter
        // (not when going on with a frame sent in parts: that would start it again).
        valid_ = !mostly_new(frame);
    }
    if (!known) {
        clear(out);
        valid_ = true;
        new_page_ = true;
    }
    // Also when going on with a frame sent in parts: the erase is taken only where the
    // rest of the frame is the shorter for it.
    const std::optional<std::uint32_t> erase = shorter_erase(frame);
    if (erase) {
        erase_in(*erase, out);
        valid_ = true;
        new_page_ = true;
    } else if (!valid_) {
        clear(out);
        valid_ = true;
        new_page_ = true;
    }
    send_palette(frame, out);
    draw(frame, budget, out);
    if (complete_) new_page_ = false;
    if (shifted_) {
        out += '\x0f';  // SI: the terminal is left in its usual characters
        shifted_ = false;
    }
    return out;
}

std::optional<std::uint32_t> Renderer::shorter_erase(const Frame& frame) const {
    if (!traits_.back_colour_erase || rows_ != screen_rows || columns_ != screen_columns) {
        return std::nullopt;
    }
    const auto [background, blanks] = commonest_blank_background(frame);
    if (blanks < screen_columns) return std::nullopt;
    // As it would go: after an erase in black where one is due.
    Renderer as_it_is = *this, erased = *this;
    std::string as_it_is_out, erased_out;
    if (!as_it_is.valid_) as_it_is.clear(as_it_is_out);
    as_it_is.send_palette(frame, as_it_is_out);
    as_it_is.draw(frame, SIZE_MAX, as_it_is_out);
    erased.erase_in(background, erased_out);
    erased.send_palette(frame, erased_out);
    erased.draw(frame, SIZE_MAX, erased_out);
    if (erased_out.size() < as_it_is_out.size()) return background;
    return std::nullopt;
}

std::pair<std::uint32_t, int> Renderer::commonest_blank_background(const Frame& frame) const {
    std::vector<std::pair<std::uint32_t, int>> counts;
    for (int index = 0; index < screen_rows * screen_columns; ++index) {
        const Shown cell = wanted(frame, index);
        if (cell.glyph != 0x20 || shows(mirror_[index], cell)) continue;
        const auto it = std::find_if(counts.begin(), counts.end(),
                                     [&](const auto& c) { return c.first == cell.bg; });
        if (it == counts.end()) {
            counts.emplace_back(cell.bg, 1);
        } else {
            ++it->second;
        }
    }
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? std::pair{bg_, 0} : *most;
}

void Renderer::erase_in(std::uint32_t background, std::string& out) {
    set_colours(Shown{0x20, any_colour, background}, out);
    out += "\x1b[2J";
    std::fill(mirror_.begin(), mirror_.end(), Shown{0x20, any_colour, background});
}

void Renderer::draw(const Frame& frame, std::size_t budget, std::string& out) {
    // A frame in parts: the cells whose glyph changes first, then those whose colours
    // alone do, so new text (a key's effect) is not queued behind a recolour. Not on a
    // page drawn anew after an erase: there every cell is the new page's, and drawn in
    // one pass its blanks go with the glyphs beside them.
    const bool glyphs_first = budget != SIZE_MAX && !new_page_;
    // In 24-bit colour a change of colours costs more than any cursor move: every cell
    // of the colours the terminal has is drawn before they change.
    const bool by_colour = mode_ == ColourMode::truecolor;
    std::vector<int> to_draw;
    for (int pass = glyphs_first ? 0 : 1; pass < 2; ++pass) {
        to_draw.clear();
        for (int index = 0; index < screen_rows * screen_columns; ++index) {
            const Shown cell = wanted(frame, index);
            if (!shows(mirror_[index], cell) && (pass == 1 || cell.glyph != mirror_[index].glyph)) {
                to_draw.push_back(index);
            }
        }
        // Each round draws, in page order, the first cell still to draw and after it
        // those in the colours the terminal then has (every one where by_colour is off).
        // The first keeps to the colours the terminal has already: a frame in parts
        // goes on in the colours the last part left.
        for (bool first = true; !to_draw.empty(); first = false) {
            bool any_colours = !(by_colour && first);
            std::size_t kept = 0;
            for (const int index : to_draw) {
                const Shown cell = wanted(frame, index);
                if (shows(mirror_[index], cell)) continue;  // drawn by a run already
                if (!any_colours &&
                    !(cell.bg == bg_ && (cell.fg == any_colour || cell.fg == fg_))) {
                    to_draw[kept++] = index;
                    continue;
                }
                if (out.size() >= budget) {
                    complete_ = false;
                    return;
                }
                const int row = index / screen_columns, column = index % screen_columns;
                if (erase_blanks(frame, row, column, cell, out) == 0) {
                    write_cells(frame, row, column, cell, out);
                }
                any_colours = !by_colour;
            }
            to_draw.resize(kept);
        }
    }
}

std::string main_screen_text(const Frame& frame, int cursor_row, int cursor_column,
                             TerminalTraits traits) {
    // The palette is the terminal's own again by now: exact colours where it has them.
    if (traits.mode == ColourMode::palette) traits.mode = ColourMode::truecolor;
    std::string out;
    const std::uint32_t black = colour_code(Rgb{0, 0, 0}, traits, true);
    for (int row = 1; row <= std::min(cursor_row, screen_rows); ++row) {
        const bool last = row == cursor_row;
        int end = last ? std::clamp(cursor_column - 1, 0, screen_columns) : screen_columns;
        // Blinking characters stay: the main screen does not blink.
        auto cell = [&](int column) {
            return look_of(frame, (row - 1) * screen_columns + column, traits, false);
        };
        while (end > 0 && cell(end - 1).fg == any_colour && cell(end - 1).bg == black) {
            --end;
        }
        std::uint32_t fg = unknown_colour, bg = unknown_colour;
        bool bold = false;
        for (int column = 0; column < end; ++column) {
            const CellLook look = cell(column);
            const std::uint32_t want_fg =
                look.fg == any_colour || look.fg == fg ? any_colour : look.fg;
            const std::uint32_t want_bg = look.bg == bg ? any_colour : look.bg;
            if (want_fg != any_colour || want_bg != any_colour) {
                out += sgr(want_fg, want_bg, traits, bold);
                fg = want_fg == any_colour ? fg : want_fg;
                bg = want_bg == any_colour ? bg : want_bg;
            }
            append_glyph_utf8(out, look.glyph);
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
