// Every variable of the game, in one place. reset_variables() puts all of it back to
// its start values at once: texts empty, numbers 0, the word list's reading position
// at its first entry. Numbers are single precision, as the game keeps them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quimble {

class Console;

inline constexpr int word_table_size = 10000;

struct GameState {
    // Title and FAQ screens.
    std::string title_key;
    std::string faq_key;
    // Win celebration.
    std::string win_key;

    // Puzzle. Five-letter tables run 1 to 5; entry 0 is unused.
    std::vector<std::string> word_table = std::vector<std::string>(word_table_size + 1);
    float word_count = 0;
    std::size_t word_list_position = 0;  // index of the next entry of the embedded list
    std::string secret_word;
    float attempt_number = 0;
    std::string guess_word;
    std::array<std::string, 6> guess_letters;
    std::array<std::string, 6> secret_letters;
    std::array<float, 6> letter_repeated{};
    std::array<float, 6> tile_state{};
    float tile_row = 0;
};

// Everything back to its start values, and any tone still sounding stops.
void reset_variables(GameState& state, Console& console);

}  // namespace quimble
