// Scoring an attempt and showing it as a row of coloured tiles with their tones.
#pragma once

namespace quimble {

class Console;
struct GameState;

namespace tile {
inline constexpr int wrong = 0;        // white on light grey, 99 Hz
inline constexpr int right_place = 1;  // white on green, 800 Hz
inline constexpr int elsewhere = 2;    // white on brown, 400 Hz
}  // namespace tile

// The three passes: repeated letters, elsewhere, right place.
void score_attempt(GameState& state);
// tile_row += 3, then each tile: repeated-letter rule, colours, drawing, tones.
void show_attempt(GameState& state, Console& console);
// Every guess letter equals the secret letter in its place.
bool is_solved(const GameState& state);

}  // namespace quimble
