// The embedded list as the game carries it, reading it into the table, and the rule
// that turns one random value into an index.
#include "game/word_list.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_state.h"

namespace quimble::testing {
namespace {

// Entry n of the list (1-based).
std::string_view entry(int n) {
    return embedded_words[static_cast<std::size_t>(n) - 1];
}

TEST(WordList, EntriesAsListed) {
    ASSERT_EQ(embedded_words.size(), 517u);
    EXPECT_EQ(entry(517), "EIND");
    const std::pair<int, std::string_view> spots[] = {
        {1, "poops"},   {2, "chong"},   {12, "atari"},  {17, "about"},  {41, "Angle"},
        {100, "chart"}, {232, "input"}, {233, "union"}, {273, "issue"}, {375, "queen"},
        {400, "scope"}, {500, "tough"}, {515, "under"}, {516, "undue"},
    };
    for (const auto& [n, word] : spots) EXPECT_EQ(entry(n), word) << "entry " << n;

    // The three words that stand twice, at both places.
    EXPECT_EQ(entry(6), "water");
    EXPECT_EQ(entry(250), "water");
    EXPECT_EQ(entry(14), "beach");
    EXPECT_EQ(entry(62), "beach");
    EXPECT_EQ(entry(16), "video");
    EXPECT_EQ(entry(243), "video");

    int duplicates = 0;
    for (int i = 1; i <= 516; ++i) {
        const std::string_view w = entry(i);
        EXPECT_EQ(w.size(), 5u) << "entry " << i;
        for (const char c : w) {
            const bool lower = c >= 'a' && c <= 'z';
            EXPECT_TRUE(lower || (i == 41 && c >= 'A' && c <= 'Z')) << "entry " << i;
        }
        for (int j = i + 1; j <= 516; ++j) duplicates += entry(j) == w;
        EXPECT_NE(w, "EIND");
    }
    EXPECT_EQ(duplicates, 3);
}

TEST(WordList, LoadFillsTheTableFromEntryOne) {
    GameState state;
    load_word_list(state);
    EXPECT_EQ(state.word_count, 516.0f);
    EXPECT_EQ(state.word_table[0], "");
    EXPECT_EQ(state.word_table[1], "poops");
    EXPECT_EQ(state.word_table[41], "Angle");
    EXPECT_EQ(state.word_table[516], "undue");
    EXPECT_EQ(state.word_table[517], "");  // the sentinel is not stored
    for (int i = 1; i <= 516; ++i) EXPECT_EQ(state.word_table[i], entry(i));

    // Read to its end, the list gives nothing more until the state is reset.
    load_word_list(state);
    EXPECT_EQ(state.word_count, 516.0f);
}

TEST(WordList, IndexIsNearestWithHalvesToEven) {
    constexpr float step = 1.0f / 16777216.0f;  // random_unit() gives multiples of 2^-24
    struct Case {
        float r;
        int index;
    };
    const Case cases[] = {
        {0.0f, 1},                // the first word
        {1.0f - step, 516},       // the largest r: the last word
        {0.5f, 258},              // x = 258.5 exactly: to the even neighbour
        {1.0f / 515 * 0.49f, 1},  // x below 1.5
        {1.0f / 515 * 0.51f, 2},  // x above 1.5: nearest, not downwards
        // x = 30.50000018 exactly, stored as single it is 30.5, which goes to 30.
        {961025 * step, 30},
        // x = 39.49999815 exactly, stored as single it is 39.5, which goes to 40.
        {1254219 * step, 40},
    };
    for (const Case& c : cases) EXPECT_EQ(secret_word_index(c.r, 516), c.index) << c.r;
}

}  // namespace
}  // namespace quimble::testing
