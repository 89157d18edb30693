// Just enough of a terminal to replay what the renderer writes: cursor moves, erase,
// SGR colours and UTF-8 glyphs. Anything else is counted as a fault, so a test can
// tell that no page byte reached the terminal as a control character.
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

class TinyTerminal {
public:
    struct Cell {
        char32_t glyph = U' ';
        Rgb fg{0xAA, 0xAA, 0xAA};
        Rgb bg{0, 0, 0};
    };

    TinyTerminal(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

    void play(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1B) {
                i = escape(bytes, i);
            } else if (c == '\r') {
                column_ = 0, ++i;
            } else if (c == '\n') {
                row_ = std::min(row_ + 1, rows_ - 1), ++i;
            } else if (c < 0x20 || c == 0x7F) {
                ++faults, ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    const Cell& at(int row, int column) const { return cells_[row * columns_ + column]; }
    int row() const { return row_; }
    int column() const { return column_; }
    int faults = 0;

private:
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
        if (i + 1 >= b.size() || b[i + 1] != '[') {
            ++faults;
            return i + 1;
        }
        std::size_t j = i + 2;
        const bool private_mode = j < b.size() && b[j] == '?';
        if (private_mode) ++j;
        std::vector<int> p;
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
        auto arg = [&](std::size_t k, int fallback) {
            return k < p.size() && p[k] > 0 ? p[k] : fallback;
        };
        if (private_mode) {
            if (final != 'h' && final != 'l') ++faults;
        } else if (final == 'H') {
            row_ = arg(0, 1) - 1, column_ = arg(1, 1) - 1;
        } else if (final == 'C') {
            column_ = std::min(column_ + arg(0, 1), columns_ - 1);
        } else if (final == 'J' && arg(0, 0) == 2) {
            for (Cell& c : cells_) c = Cell{U' ', fg_, bg_};
        } else if (final == 'm') {
            sgr(p.empty() ? std::vector<int>{0} : p);
        } else {
            ++faults;
        }
        return j + 1;
    }

    void sgr(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int n = p[k];
            if (n == 0) {
                fg_ = Cell{}.fg, bg_ = Cell{}.bg;
            } else if ((n == 38 || n == 48) && k + 1 < p.size()) {
                Rgb c{};
                if (p[k + 1] == 2 && k + 4 < p.size()) {
                    c = {static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                         static_cast<std::uint8_t>(p[k + 4])};
                    k += 4;
                } else if (p[k + 1] == 5 && k + 2 < p.size()) {
                    c = indexed(p[k + 2]);
                    k += 2;
                } else {
                    ++faults;
                    return;
                }
                (n == 38 ? fg_ : bg_) = c;
            } else if (n >= 30 && n <= 37) {
                fg_ = ansi(n - 30);
            } else if (n >= 40 && n <= 47) {
                bg_ = ansi(n - 40);
            } else if (n >= 90 && n <= 97) {
                fg_ = ansi(n - 90 + 8);
            } else if (n >= 100 && n <= 107) {
                bg_ = ansi(n - 100 + 8);
            } else {
                ++faults;
            }
        }
    }

    std::size_t glyph(std::string_view b, std::size_t i) {
        const auto lead = static_cast<unsigned char>(b[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < b.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(b[i + k]) & 0x3F);
        }
        if (c >= 0x80 && c < 0xA0) ++faults;  // C1 controls
        if (row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_) {
            cells_[row_ * columns_ + column_] = Cell{c, fg_, bg_};
        }
        // Autowrap is off in the game's terminal: the cursor stays at the last column.
        if (column_ < columns_ - 1) ++column_;
        return i + length;
    }

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
    Rgb fg_ = Cell{}.fg;
    Rgb bg_ = Cell{}.bg;
};

}  // namespace quimble::testing
