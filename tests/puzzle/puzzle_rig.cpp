/*
 * Reads the puzzle screen back as short strings and finds clock readings that force a chosen
 * secret word. The tile helpers build on Rig::cell and take the top row of a tile row, turning
 * attributes or middle characters into five-character strings. reading_for repeats the draw of a
 * puzzle on a fresh console, so it has to stay in step with how the game seeds and picks.
 */
#include "puzzle_rig.h"

#include <stdexcept>

#include "game/tiles.h"
#include "game/word_list.h"

namespace quimble::testing {

std::string Rig::text(int row, int column, int length) const {
    std::string s;
    for (int c = column; c < column + length; ++c) s += static_cast<char>(cell(row, c).character);
    return s;
}

char tile_colour(const Rig& rig, int row, int k) {
    const int column = tile_column(k);
    const std::uint8_t attribute = rig.cell(row, column).attribute;
    for (int r = row; r < row + 3; ++r) {
        for (int c = column; c < column + 5; ++c) {
            if (rig.cell(r, c).attribute != attribute) return '?';
        }
    }
    switch (attribute) {
        case 0x2F:
            return 'g';
        case 0x6F:
            return 'b';
        case 0x7F:
            return '.';
        case 0x08:
            return 'e';
        default:
            return '?';
    }
}

std::string tile_colours(const Rig& rig, int row) {
    std::string s;
    for (int k = 1; k <= 5; ++k) s += tile_colour(rig, row, k);
    return s;
}

std::string tile_letters(const Rig& rig, int row) {
    std::string s;
    // The letter sits in the centre of the 3 by 5 tile, one row down and two columns right of its
    // corner.
    for (int k = 1; k <= 5; ++k)
        s += static_cast<char>(rig.cell(row + 1, tile_column(k) + 2).character);
    return s;
}

LocalTime reading_for(std::string_view word) {
    // From noon on, hundredth by hundredth, the first reading that seeds the word.
    for (int h = 12 * 360000; h < 24 * 360000; ++h) {
        const LocalTime t{h / 360000, h / 6000 % 60, h / 100 % 60, h % 100};
        // A new source for each reading, because seeding keeps the low byte left by an earlier
        // draw.
        RandomSource random;
        random.seed_random(static_cast<double>(time_of_day(t)));
        const int index = secret_word_index(random.random_unit(), 516);
        // The index counts from 1, the array from 0.
        std::string entry(embedded_words[static_cast<std::size_t>(index) - 1]);
        for (char& c : entry) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        if (entry == word) return t;
    }
    throw std::runtime_error("no reading draws " + std::string(word));
}

}  // namespace quimble::testing
