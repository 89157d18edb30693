// Scoring an attempt: each letter green in its place, brown when the secret word
// holds it elsewhere, light grey otherwise; a letter typed more than once is never
// brown. Each tile is drawn and heard before the next.
#include "game/scoring.h"

#include <string>

#include "console/console.h"
#include "game/board.h"
#include "game/game_state.h"
#include "game/letters.h"
#include "game/screens.h"
#include "game/tiles.h"

namespace quimble {

namespace {
constexpr float tile_tone_ticks = 2;
constexpr float pause_ticks = 4;
}  // namespace

void score_attempt(GameState& state) {
    const auto& guess = state.guess_letters;
    const auto& secret = state.secret_letters;
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            if (j != i && guess[i] == guess[j]) state.letter_repeated[i] = 1;
        }
    }
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            if (j != i && guess[i] == secret[j]) state.tile_state[i] = tile::elsewhere;
        }
    }
    for (int i = 1; i <= 5; ++i) {
        if (guess[i] == secret[i]) state.tile_state[i] = tile::right_place;
    }
}

void show_attempt(GameState& state, Console& console) {
    state.tile_row += 3;
    for (int i = 1; i <= 5; ++i) {
        if (state.letter_repeated[i] == 1 && state.tile_state[i] != tile::right_place) {
            state.tile_state[i] = tile::wrong;
        }
        const TileLook& look = tile_look(whole(state.tile_state[i]));
        console.set_colours(look.foreground, look.background);
        draw_tile(console, whole(state.tile_row), tile_column(i), state.guess_letters[i]);
        console.play_tone(look.tone_hz, tile_tone_ticks);
        console.play_tone(silent_tone_hz, pause_ticks);
    }
    // Said once the last tile is drawn, in the states the tiles were drawn in.
    std::string said = "Attempt " + std::to_string(whole(state.attempt_number)) + ":";
    for (int i = 1; i <= 5; ++i) {
        said += ' ' + upper_case(state.guess_letters[i]) + ' ';
        said += tile_look(whole(state.tile_state[i])).word;
        said += i < 5 ? ',' : '.';
    }
    console.announce(said);
}

bool is_solved(const GameState& state) {
    for (int i = 1; i <= 5; ++i) {
        if (state.guess_letters[i] != state.secret_letters[i]) return false;
    }
    return true;
}

}  // namespace quimble
