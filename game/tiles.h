// The tiles of the puzzle screen: where the five columns lie, and how each state of a
// scored letter looks, sounds and is said. The scoring and the win screen both draw
// from here.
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

// Left edge of the tile at a letter position, 1 to 5 as the game counts them.
constexpr int tile_column(int position) {
    return 23 + 5 * position;
}

}  // namespace quimble
