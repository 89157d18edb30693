// The tiles of the puzzle screen: where the five columns lie, how the empty tiles and
// each state of a scored letter look, sound and are said, and how the winning row
// flashes and rings. The board, the scoring and the win screen all draw from here.
#pragma once

#include <string_view>

namespace quimble {

// A pause between tones: a tone far above hearing, played for the pause's length.
inline constexpr int silent_tone_hz = 29999;

// The states of a scored letter, as the game keeps them in GameState::tile_state.
namespace tile {
inline constexpr int wrong = 0;
inline constexpr int right_place = 1;
inline constexpr int elsewhere = 2;
}  // namespace tile

struct TileLook {
    int background;
    int foreground;
    int tone_hz;
    std::string_view word;  // the state in words, for the announcer
};

// Indexed by tile state.
inline constexpr TileLook tile_looks[3] = {
    {7, 15, 99, "wrong"},         // white on light grey
    {2, 15, 800, "right place"},  // white on green
    {6, 15, 400, "elsewhere"},    // white on brown
};

// Any state but the two scored ones looks wrong, as the scoring's last case.
constexpr const TileLook& tile_look(int state) {
    return state == tile::right_place || state == tile::elsewhere ? tile_looks[state]
                                                                  : tile_looks[tile::wrong];
}

// The empty tiles the board is drawn with: dark grey frames on black.
inline constexpr int empty_tile_foreground = 8;
inline constexpr int empty_tile_background = 0;

// The win: the winning row, white letters, flashes through the backgrounds from blue
// to light grey, each tile with its tone (by letter position 1-5) and then the low one;
// then each settles as a letter in the right place, with its tone again.
inline constexpr int win_flash_foreground = 15;
inline constexpr float win_flash_first_background = 1;
inline constexpr float win_flash_last_background = 7;
inline constexpr int win_tile_tones_hz[5] = {100, 200, 400, 800, 1600};
inline constexpr int win_low_tone_hz = 58;

// Left edge of the tile at a letter position, 1 to 5 as the game counts them.
constexpr int tile_column(int position) {
    return 23 + 5 * position;
}

}  // namespace quimble
