// Whole puzzles on the headless back end: the secret word from the clock, the rows of
// tiles, the tones, and how a puzzle ends.
#include <gtest/gtest.h>

#include <string>

#include "game/scoring.h"
#include "game/word_list.h"
#include "puzzle_rig.h"

namespace quimble::testing {
namespace {

TEST(Puzzle, NoonDrawsLayer) {
    // Worked by hand from the random rules, with the list:
    //   43200.0 as a double is 40E5 1800 0000 0000h (upper words 40E5h and 1800h),
    //   m = 40E5h XOR 1800h = 58E5h; from the start state 50000h (low byte 00h) the
    //   seed gives s = 58E500h.
    //   One step: 58E500h x FD43FDh mod 2^24 = (58E5h x 43FDh mod 2^16) x 100h
    //   = (22757 x 17405 = 396085585, mod 65536 = 51537 = C951h) x 100h = C95100h;
    //   + C39EC3h = 18CEFC3h, mod 2^24 = 8CEFC3h = 9236419.
    //   r = 9236419 / 2^24 = 0.550530...; x = r x 515 + 1 = 4756755785 / 2^24 + 1
    //   = 284.5247..., no near tie, so index 285.
    //   Entries 276 to 286: joint jones judge known label large laser later laugh
    //   layer learn, so entry 285 is "layer".
    Rig rig({12, 0, 0, 0});
    rig.backend.type("layer\r");
    EXPECT_EQ(run_puzzle(rig.game), Screen::win);
    EXPECT_EQ(rig.game.state.secret_word, "LAYER");
    EXPECT_EQ(rig.game.state.word_count, 516.0f);
}

// The worked examples: each attempt typed as the first of a puzzle whose secret word is
// forced through the clock reading, and read back from the tiles' colours.
TEST(Puzzle, WorkedExamplesColourTheTiles) {
    struct Case {
        const char* secret;
        const char* attempt;
        const char* tiles;  // g green, b brown, . light grey
    };
    const Case cases[] = {
        {"ALERT", "LATER", "bbbbb"},
        {"APPLE", "paper", ".bgb."},
        {"BEACH", "BEECH", "gg.gg"},
        {"WATER", "OTTER", "..ggg"},
        {"ALERT", "TOTAL", "...bb"},
        {"THERE", "ETHER", ".bb.b"},
        {"THERE", "THREE", "ggb.g"},
        {"SWEET", "TWEET", ".gggg"},
        {"ALLOW", "LLAMA", ".g..."},
        {"WATER", "WWWWW", "g...."},
        {"APPLE", "APPLE", "ggggg"},
        // Once in the guess, twice in the secret elsewhere: brown; in place: green.
        {"APPLE", "PLUMB", "bb..."},
        {"APPLE", "SPORT", ".g..."},
        // The one entry stored with a capital still scores in upper case.
        {"ANGLE", "angle", "ggggg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.secret) + " " + c.attempt);
        Rig rig(reading_for(c.secret));
        rig.backend.type(std::string(c.attempt) + "\r");
        const bool solved = std::string(c.tiles) == "ggggg";
        if (solved) {
            EXPECT_EQ(run_puzzle(rig.game), Screen::win);
        } else {
            EXPECT_THROW(run_puzzle(rig.game), ScriptEnded);  // waiting for the second attempt
        }
        EXPECT_EQ(rig.game.state.secret_word, c.secret);
        EXPECT_EQ(tile_colours(rig, 3), c.tiles);
        std::string upper(c.attempt);
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(tile_letters(rig, 3), upper);
        EXPECT_EQ(tile_colours(rig, 6), "eeeee");
    }
}

TEST(Puzzle, WinAtTheFirstAttempt) {
    Rig rig;  // noon: LAYER
    rig.backend.type("LaYeR\r");
    EXPECT_EQ(run_puzzle(rig.game), Screen::win);
    const GameState& s = rig.game.state;
    EXPECT_EQ(s.tile_row, 3.0f);
    EXPECT_EQ(s.attempt_number, 1.0f);
    EXPECT_EQ(s.guess_word, "LAYER");
    // Nothing of the winning attempt is cleared.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(s.guess_letters[i], std::string(1, "LAYER"[i - 1]));
        EXPECT_EQ(s.tile_state[i], 1.0f);
    }
    EXPECT_EQ(tile_colours(rig, 3), "ggggg");
    EXPECT_EQ(tile_letters(rig, 3), "LAYER");
    for (int row = 6; row <= 18; row += 3) EXPECT_EQ(tile_colours(rig, row), "eeeee");
}

TEST(Puzzle, WinAtTheSixthAttempt) {
    Rig rig;
    // The same guess twice uses two attempts and colours both rows alike.
    rig.backend.type("crane\rcrane\rzzzzz\rrelay\rlayre\rlayer\r");
    EXPECT_EQ(run_puzzle(rig.game), Screen::win);
    EXPECT_EQ(rig.game.state.tile_row, 18.0f);
    EXPECT_EQ(rig.game.state.attempt_number, 6.0f);
    EXPECT_EQ(tile_colours(rig, 3), ".bb.b");
    EXPECT_EQ(tile_colours(rig, 6), ".bb.b");
    EXPECT_EQ(tile_colours(rig, 9), ".....");
    EXPECT_EQ(tile_colours(rig, 12), "bbbbb");
    EXPECT_EQ(tile_colours(rig, 15), "gggbb");
    EXPECT_EQ(tile_colours(rig, 18), "ggggg");
}

TEST(Puzzle, SixWrongAttemptsLose) {
    Rig rig;
    rig.backend.type("crane\rzzzzz\rrelay\rlayre\reerie\rLAYRE\r");
    EXPECT_EQ(run_puzzle(rig.game), Screen::loss);
    const GameState& s = rig.game.state;
    EXPECT_EQ(s.secret_word, "LAYER");
    EXPECT_EQ(s.tile_row, 18.0f);
    EXPECT_EQ(s.guess_word, "LAYRE");
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(s.guess_letters[i], "");
        EXPECT_EQ(s.tile_state[i], 0.0f);
        EXPECT_EQ(s.letter_repeated[i], 0.0f);
        EXPECT_EQ(s.secret_letters[i], std::string(1, "LAYER"[i - 1]));
    }
    // E typed three times, none in place: every E grey; R elsewhere: brown.
    EXPECT_EQ(tile_colours(rig, 15), "..b..");
    EXPECT_EQ(tile_colours(rig, 18), "gggbb");
    EXPECT_EQ(tile_letters(rig, 18), "LAYRE");
    // No empty tile is left, and nothing below the sixth row was touched.
    for (int row = 3; row <= 18; row += 3)
        EXPECT_EQ(tile_colours(rig, row).find('e'), std::string::npos);
    for (int column = 28; column <= 52; ++column) EXPECT_EQ(rig.cell(21, column).attribute, 0x18);
}

TEST(Puzzle, TonesOfAnAttemptFollowEachOther) {
    Rig rig;
    rig.backend.type("lEArn\r");  // L green, E A R brown, N grey
    EXPECT_THROW(run_puzzle(rig.game), ScriptEnded);
    const auto& tones = rig.audio.tones;
    ASSERT_EQ(tones.size(), 10u);
    // Divisors floor(1193180 / f): 800 Hz 1491, 400 Hz 2982, 99 Hz 12052, 29999 Hz 39.
    // 2 ticks are 66 steps, 4 ticks 132.
    const std::pair<int, int> expected[] = {{1491, 66},  {39, 132}, {2982, 66}, {39, 132},
                                            {2982, 66},  {39, 132}, {2982, 66}, {39, 132},
                                            {12052, 66}, {39, 132}};
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].divisor, expected[i].first) << i;
        EXPECT_EQ(tones[i].steps, expected[i].second) << i;
        if (i > 0) {
            EXPECT_EQ(tones[i].start_step, tones[i - 1].start_step + tones[i - 1].steps) << i;
        }
    }
    EXPECT_EQ(tile_colours(rig, 3), "gbbb.");
}

TEST(Puzzle, NextPuzzleStartsAfresh) {
    Rig rig;
    rig.backend.type("layer\r");
    ASSERT_EQ(run_puzzle(rig.game), Screen::win);

    // The next puzzle seeds from the clock as it reads now, keeping the low byte that
    // the last draw left.
    RandomSource expected_random = rig.console.random();
    expected_random.seed_random(static_cast<double>(rig.console.time_of_day()));
    const int index = secret_word_index(expected_random.random_unit(), 516);
    std::string expected_word(embedded_words[static_cast<std::size_t>(index) - 1]);
    for (char& c : expected_word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    EXPECT_THROW(run_puzzle(rig.game), ScriptEnded);  // waiting for its first attempt
    const GameState& s = rig.game.state;
    EXPECT_EQ(s.word_count, 516.0f);
    EXPECT_EQ(s.tile_row, 0.0f);
    EXPECT_EQ(s.secret_word, expected_word);
    for (int row = 3; row <= 18; row += 3) EXPECT_EQ(tile_colours(rig, row), "eeeee");
}

}  // namespace
}  // namespace quimble::testing
