// One puzzle: a fresh board and secret word, then up to six attempts, each typed,
// scored and shown as a row of tiles.
#include "console/console.h"
#include "game/board.h"
#include "game/guess_entry.h"
#include "game/letters.h"
#include "game/scoring.h"
#include "game/screens.h"
#include "game/word_list.h"

namespace quimble {

Screen run_puzzle(Game& game) {
    Console& con = game.console;
    GameState& state = game.state;

    reset_variables(state, con);
    draw_board(con);
    // A new seed from the clock at every puzzle; the reading widens exactly to double.
    con.seed_random(static_cast<double>(con.time_of_day()));
    load_word_list(state);
    choose_secret_word(state, con);
    con.announce("A new puzzle: six attempts to guess a five-letter word. Type five letters.",
                 "Puzzle");

    for (state.attempt_number = 1; state.attempt_number <= 6; state.attempt_number += 1) {
        draw_input_box(con);
        // The entry may move its own copy of the position; every attempt starts at 23, 38.
        float row = 23;
        float column = 38;
        state.guess_word = upper_case(read_guess(con, row, column, "", 5));
        for (int i = 1; i <= 5; ++i) {
            state.guess_letters[i] = letter_at(state.guess_word, i);
            state.secret_letters[i] = letter_at(state.secret_word, i);
        }
        score_attempt(state);
        show_attempt(state, con);
        // The win celebration redraws this row from tile_row and guess_letters.
        if (is_solved(state)) return Screen::win;
        for (int i = 1; i <= 5; ++i) {
            state.guess_letters[i] = "";
            state.tile_state[i] = 0;
            state.letter_repeated[i] = 0;
        }
    }
    return Screen::loss;
}

}  // namespace quimble
