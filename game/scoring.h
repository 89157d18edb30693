// Scoring an attempt and showing it as a row of coloured tiles with their tones.
#pragma once

namespace quimble {

class Console;
struct GameState;

// The three passes: repeated letters, elsewhere, right place.
void score_attempt(GameState& state);
// tile_row += 3, then each tile: repeated-letter rule, colours, drawing, tones.
void show_attempt(GameState& state, Console& console);
// Every guess letter equals the secret letter in its place.
bool is_solved(const GameState& state);

}  // namespace quimble
