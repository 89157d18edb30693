// Just enough of a terminal to replay what the renderer writes: cursor moves, erase,
// SGR colours, palette changes and UTF-8 glyphs. Anything else is counted as a fault,
// so a test can tell that no page byte reached the terminal as a control character.
//
// Options model the terminals that differ: one without background-colour erase
// (erases show its own background), and the Linux console (90-97 set bold, 30-37 keep
// it, bold makes 0-7 bright; its palette is set with ESC ] P and reset with ESC ] R).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/palette.h"

namespace quimble::testing {

// The 16 standard colours as a VGA shows them, written out independently of the
// palette code they check.
constexpr std::array<Rgb, 16> standard_colours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// play() walks the bytes once and passes each sequence to a handler, which takes an index and
// returns the one to go on from. Cursor, colours and palette carry over between calls, but an
// escape sequence must arrive whole: one cut off at the end of the bytes counts as a fault and is
// not resumed.
class TinyTerminal {
public:
    struct Cell {
        char32_t glyph = U' ';
        Rgb fg{0xAA, 0xAA, 0xAA};
        Rgb bg{0, 0, 0};
    };

    struct Options {
        bool back_colour_erase = true;
        Rgb own_background{0, 0, 0};  // what an erase shows without back_colour_erase
        bool linux_console = false;
    };

    // A separate constructor, because compilers reject Options{} as a default argument here: the
    // nested struct's member initialisers are not usable until the enclosing class is complete.
    TinyTerminal(int rows, int columns) : TinyTerminal(rows, columns, Options{}) {}
    TinyTerminal(int rows, int columns, Options options)
        : rows_(rows), columns_(columns), options_(options), cells_(rows * columns) {
        for (int i = 0; i < 16; ++i) palette_[i] = ansi(i);
        // The member initialisers have run by now, so bg_ is entry 0; without back_colour_erase
        // the blank screen starts in own_background instead.
        for (Stored& c : cells_) c.bg = erased();
    }

    void play(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            // OSC has to be picked out first: escape() accepts just ESC [ and would count a fault,
            // after which the string's text would be drawn.
            if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
                i = osc(bytes, i + 2);
            } else if (c == 0x1B) {
                i = escape(bytes, i);
            } else if (c == 0x18) {
                ++i;  // CAN: ends a sequence; nothing was begun in the model
            } else if (c == '\r') {
                column_ = 0, ++i;
            } else if (c == '\n') {
                // A line feed keeps the column and stops at the last row; the model does not
                // scroll.
                row_ = std::min(row_ + 1, rows_ - 1), ++i;
            } else if (c < 0x20 || c == 0x7F) {
                ++faults, ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    // Row and column count from 0 and are not range-checked. Colours are looked up on reading, so
    // a palette change also recolours cells written before it.
    Cell at(int row, int column) const {
        const Stored& c = cells_[row * columns_ + column];
        return Cell{c.glyph, shown(c.fg), shown(c.bg)};
    }
    // In ANSI order, with red at 1, whereas standard_colours has blue at 1: the two do not match
    // index by index.
    const std::array<Rgb, 16>& palette() const { return palette_; }
    int row() const { return row_; }
    int column() const { return column_; }
    int faults = 0;

private:
    // A colour as the cell holds it: a palette entry, looked up when shown, or RGB.
    struct Ink {
        // -1 means rgb holds the colour; 0 to 15 names an entry of palette_ and rgb is ignored.
        int index = -1;
        Rgb rgb{};
    };
    struct Stored {
        char32_t glyph = U' ';
        // These defaults, entry 7 on entry 0, are also the pen's colours at the start and after
        // SGR 0.
        Ink fg{7, {}};
        Ink bg{0, {}};
    };
    Rgb shown(Ink ink) const { return ink.index >= 0 ? palette_[ink.index] : ink.rgb; }
    Ink erased() const {
        return options_.back_colour_erase ? bg_ : Ink{-1, options_.own_background};
    }

    // OSC strings up to BEL or ST; ESC ] P and ESC ] R on the Linux console.
    std::size_t osc(std::string_view b, std::size_t i) {
        // The two console forms carry no BEL or ST, so they are taken before the search for a
        // terminator, which would swallow the output after them.
        if (options_.linux_console && i < b.size() && b[i] == 'R') {
            for (int k = 0; k < 16; ++k) palette_[k] = ansi(k);
            return i + 1;
        }
        if (options_.linux_console && i < b.size() && b[i] == 'P') {
            // Eight bytes are needed from i: P, one hex digit for the entry and three hex pairs.
            // P1AA5500 sets entry 1 to {170, 85, 0}.
            if (i + 8 > b.size()) return ++faults, b.size();
            const int n = std::stoi(std::string(b.substr(i + 1, 1)), nullptr, 16);
            const auto v = [&](std::size_t k) {
                return static_cast<std::uint8_t>(
                    std::stoi(std::string(b.substr(k, 2)), nullptr, 16));
            };
            palette_[n] = {v(i + 2), v(i + 4), v(i + 6)};
            return i + 8;
        }
        std::size_t end = i;
        while (end < b.size() && b[end] != '\a' &&
               !(b[end] == 0x1B && end + 1 < b.size() && b[end + 1] == '\\')) {
            ++end;
        }
        // Without a terminator the rest of the input belongs to the string and is skipped for a
        // single fault.
        if (end >= b.size()) return ++faults, b.size();
        const std::string body(b.substr(i, end - i));
        // Tested before "4;" because a palette question such as 4;1;? starts the same way and its
        // "?" would fail the rgb: check.
        if (body.ends_with(";?")) {
            // a question: the model does not answer
        } else if (body == "104") {
            for (int k = 0; k < 16; ++k) palette_[k] = ansi(k);
        } else if (body.starts_with("4;")) {
            // 4;index;rgb:rr/gg/bb, repeated
            std::size_t at = 2;
            // For 4;1;rgb:aa/55/00, at is 2 and semi is 3, so n is 1 and spec is the 12 characters
            // from "rgb:" on, with the pairs at 4, 7 and 10. No further semicolon ends the loop;
            // otherwise the next index starts after it.
            while (at < body.size()) {
                const std::size_t semi = body.find(';', at);
                const std::size_t next = body.find(';', semi + 1);
                const int n = std::stoi(body.substr(at, semi - at));
                const std::string spec =
                    body.substr(semi + 1, next == std::string::npos ? next : next - semi - 1);
                if (n < 0 || n > 15 || spec.size() != 12 || !spec.starts_with("rgb:"))
                    return ++faults, end + 2;
                const auto v = [&](std::size_t k) {
                    return static_cast<std::uint8_t>(std::stoi(spec.substr(k, 2), nullptr, 16));
                };
                palette_[n] = {v(4), v(7), v(10)};
                if (next == std::string::npos) break;
                at = next + 1;
            }
        } else {
            ++faults;
        }
        return end + (b[end] == '\a' ? 1 : 2);
    }

    static Rgb ansi(int n) {
        static constexpr std::array<Rgb, 16> table = {{
            {0, 0, 0},
            {170, 0, 0},
            {0, 170, 0},
            {170, 85, 0},
            {0, 0, 170},
            {170, 0, 170},
            {0, 170, 170},
            {170, 170, 170},
            {85, 85, 85},
            {255, 85, 85},
            {85, 255, 85},
            {255, 255, 85},
            {85, 85, 255},
            {255, 85, 255},
            {85, 255, 255},
            {255, 255, 255},
        }};
        return table[n];
    }
    // 16 to 231 form a 6x6x6 cube: 202 leaves 186, whose digits 5, 1, 0 give {255, 95, 0}. 232 to
    // 255 are greys from 8 to 238 in steps of 10.
    static Rgb indexed(int n) {
        if (n < 16) return ansi(n);
        if (n >= 232) {
            const auto v = static_cast<std::uint8_t>(8 + 10 * (n - 232));
            return {v, v, v};
        }
        static constexpr std::array<std::uint8_t, 6> levels = {0, 95, 135, 175, 215, 255};
        n -= 16;
        return {levels[n / 36], levels[n / 6 % 6], levels[n % 6]};
    }

    std::size_t escape(std::string_view b, std::size_t i) {
        // Skips just the ESC, so whatever follows it is played as ordinary bytes.
        if (i + 1 >= b.size() || b[i + 1] != '[') {
            ++faults;
            return i + 1;
        }
        std::size_t j = i + 2;
        const bool private_mode = j < b.size() && b[j] == '?';
        if (private_mode) ++j;
        std::vector<int> p;
        // -1 means no digit since the last separator, which keeps an omitted parameter apart from
        // a typed one. "12;" becomes {12, 0}, while a sequence without parameters leaves p empty.
        int v = -1;
        while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) {
            if (b[j] == ';') {
                p.push_back(v < 0 ? 0 : v), v = -1;
            } else {
                v = (v < 0 ? 0 : v) * 10 + (b[j] - '0');
            }
            ++j;
        }
        if (v >= 0 || !p.empty()) p.push_back(v < 0 ? 0 : v);
        if (j >= b.size()) {
            ++faults;
            return j;
        }
        const char final = b[j];
        // Zero counts as missing, as terminals treat it for moves and repeats: ESC [ 0 C still
        // moves one column.
        auto arg = [&](std::size_t k, int fallback) {
            return k < p.size() && p[k] > 0 ? p[k] : fallback;
        };
        if (private_mode) {
            if (final != 'h' && final != 'l') ++faults;
        } else if (final == 'b') {
            // Repeats go through put(), so they take the current colours and advance the cursor
            // like typed glyphs.
            for (int k = 0; k < arg(0, 1); ++k) put(last_);
        } else if (final == 't' || final == 'c' || final == 'n') {
            // window operations (the model's size is fixed) and questions (not answered)
        } else if (final == 'X') {
            // Erases from the cursor to at most the end of the row, and the cursor stays where it
            // is.
            for (int k = 0; k < arg(0, 1) && column_ + k < columns_; ++k) {
                cells_[row_ * columns_ + column_ + k] = Stored{U' ', fg_, erased()};
            }
        } else if (final == 'H') {
            // Parameters count from 1: ESC [ 3;10 H gives row_ 2 and column_ 9, and a bare ESC [ H
            // the top left corner.
            row_ = arg(0, 1) - 1, column_ = arg(1, 1) - 1;
        } else if (final == 'C') {
            column_ = std::min(column_ + arg(0, 1), columns_ - 1);
        } else if (final == 'J' && arg(0, 0) == 2) {
            // Clears the whole screen without moving the cursor; the other forms of J count as
            // faults.
            for (Stored& c : cells_) c = Stored{U' ', fg_, erased()};
        } else if (final == 'm') {
            sgr(p.empty() ? std::vector<int>{0} : p);
        } else {
            ++faults;
        }
        return j + 1;
    }

    void sgr(const std::vector<int>& p) {
        // Parameters apply from left to right, so 0;31 resets first and then sets red, while 31;0
        // ends with the defaults.
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int n = p[k];
            if (n == 0) {
                fg_ = Stored{}.fg, bg_ = Stored{}.bg, bold_ = false;
            } else if (n == 1 && options_.linux_console) {
                bold_ = true;
            } else if (n == 22 && options_.linux_console) {
                bold_ = false;
            } else if ((n == 38 || n == 48) && k + 1 < p.size()) {
                Ink c{};
                if (p[k + 1] == 2 && k + 4 < p.size() && !options_.linux_console) {
                    c.rgb = {static_cast<std::uint8_t>(p[k + 2]),
                             static_cast<std::uint8_t>(p[k + 3]),
                             static_cast<std::uint8_t>(p[k + 4])};
                    // Steps onto the last component; the loop's own increment then reaches the
                    // next parameter.
                    k += 4;
                } else if (p[k + 1] == 5 && k + 2 < p.size() && !options_.linux_console) {
                    // The first 16 stay palette entries, so later palette changes reach them; the
                    // rest are fixed RGB.
                    if (p[k + 2] < 16) {
                        c.index = p[k + 2];
                    } else {
                        c.rgb = indexed(p[k + 2]);
                    }
                    k += 2;
                } else {
                    // The length of an unknown colour form cannot be told, so the remaining
                    // parameters are dropped rather than misread as attributes. On the Linux
                    // console this takes in both extended forms.
                    ++faults;
                    return;
                }
                (n == 38 ? fg_ : bg_) = c;
            } else if (n >= 30 && n <= 37) {
                fg_ = Ink{n - 30, {}};
            } else if (n >= 40 && n <= 47) {
                bg_ = Ink{n - 40, {}};
            } else if (n >= 90 && n <= 97 && options_.linux_console) {
                // 91 becomes entry 1 plus bold, which put() raises to 9. A later 31 keeps that
                // bold, so it still shows bright until 22 or 0.
                fg_ = Ink{n - 90, {}}, bold_ = true;
            } else if (n >= 90 && n <= 97) {
                fg_ = Ink{n - 90 + 8, {}};
            } else if (n >= 100 && n <= 107 && !options_.linux_console) {
                bg_ = Ink{n - 100 + 8, {}};
            } else {
                ++faults;
            }
        }
    }

    std::size_t glyph(std::string_view b, std::size_t i) {
        const auto lead = static_cast<unsigned char>(b[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
        // 4. E2 96 88 starts as 2, then becomes 0x96 and finally 0x2588, the full block.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < b.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(b[i + k]) & 0x3F);
        }
        // Counted as a fault but drawn all the same, so the cursor still advances.
        if (c >= 0x80 && c < 0xA0) ++faults;  // C1 controls
        put(c);
        return i + length;
    }

    void put(char32_t c) {
        last_ = c;
        // H can place the cursor outside the screen; a glyph put there is dropped without a fault.
        if (row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_) {
            Ink fg = fg_;
            // Bold is settled when the glyph is written, so changing it later leaves the cell
            // alone. RGB inks and backgrounds are never brightened.
            if (bold_ && fg.index >= 0 && fg.index < 8) fg.index += 8;
            cells_[row_ * columns_ + column_] = Stored{c, fg, bg_};
        }
        // Autowrap is off in the game's terminal: the cursor stays at the last column.
        if (column_ < columns_ - 1) ++column_;
    }

    int rows_;
    int columns_;
    Options options_;
    std::vector<Stored> cells_;
    std::array<Rgb, 16> palette_{};
    int row_ = 0;
    int column_ = 0;
    Ink fg_ = Stored{}.fg;
    Ink bg_ = Stored{}.bg;
    bool bold_ = false;
    // What ESC [ b repeats; a blank until the first glyph is put.
    char32_t last_ = U' ';
};

}  // namespace quimble::testing
