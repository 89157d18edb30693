// The embedded word list (516 words and the sentinel "EIND") and the choice of the
// secret word.
#pragma once

#include <array>
#include <string_view>

namespace quimble {

class Console;
struct GameState;

inline constexpr std::size_t embedded_word_count = 517;  // sentinel included
// Public for tests only: the game reads it through load_word_list().
extern const std::array<std::string_view, embedded_word_count> embedded_words;

// Reads the list from the state's reading position up to the sentinel into word_table.
void load_word_list(GameState& state);
// One draw of random_unit(): index = nearest(r x (word_count - 1) + 1), upper-cased.
void choose_secret_word(GameState& state, Console& console);
// Public for tests only: the index choose_secret_word() takes for a random value r.
int secret_word_index(float r, float word_count);

}  // namespace quimble
