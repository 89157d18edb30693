#include <string>

#include "tests/screens/screens_fixture.h"

namespace quimble::testing {
namespace {

// The generator by its rule, in whole numbers: the colour drawn is floor(7 x s / 2^24).
struct ReferenceGenerator {
    std::uint32_t s;
    int next_seventh() {
        s = (s * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
        return static_cast<int>((7u * static_cast<std::uint64_t>(s)) >> 24);
    }
};

class LossTest : public ScreenTest {
protected:
    void SetUp() override {
        game.state.secret_word = "CRANE";
        console.random().set_state(0x2A17C5);
    }
};

TEST_F(LossTest, MessageOnBottomRowAndScatterInDrawnColours) {
    console.keyboard().push(KeyEvent::character('k'));  // not read here
    EXPECT_EQ(run_loss(game), Screen::puzzle);
    const Page shown = page_of(console.screen());

    const std::string message = "SORRY, YOU DIDN'T GUESS THE WORD. THE WORD WAS \"CRANE\".";
    ASSERT_EQ(message.size(), 55u);
    for (int column = 1; column <= 80; ++column) {
        const Cell got = cell_of(shown, 25, column);
        if (column >= 14 && column <= 68) {
            EXPECT_EQ(got.character, static_cast<std::uint8_t>(message[column - 14])) << column;
            EXPECT_EQ(got.attribute, 0x8E) << column;  // blinking yellow on black
        } else {
            EXPECT_EQ(got.character, ' ') << column;
            EXPECT_EQ(got.attribute, 0x07) << column;
        }
    }

    ReferenceGenerator reference{0x2A17C5};
    int backgrounds_seen = 0;
    int foregrounds_seen = 0;
    for (int x = 1; x <= 76; x += 5) {
        for (int y = 1; y <= 24; ++y) {
            const int background = reference.next_seventh();
            const int foreground = reference.next_seventh() + 7;
            backgrounds_seen |= 1 << background;
            foregrounds_seen |= 1 << foreground;
            const auto attribute = static_cast<std::uint8_t>(background * 16 + foreground);
            for (int i = 0; i < 5; ++i) {
                const Cell got = cell_of(shown, y, x + i);
                ASSERT_EQ(got.character, static_cast<std::uint8_t>("CRANE"[i]))
                    << "row " << y << ", column " << x + i;
                ASSERT_EQ(got.attribute, attribute) << "row " << y << ", column " << x + i;
            }
        }
    }
    // The state used covers every colour, so a swapped draw order would show.
    EXPECT_EQ(backgrounds_seen, 0x7F);
    EXPECT_EQ(foregrounds_seen, 0x7F << 7);
    EXPECT_EQ(console.random().state(), reference.s);  // 768 draws, no more
    EXPECT_TRUE(console.keyboard().key_waiting());
}

TEST_F(LossTest, FirstCellsMatchHandComputedColours) {
    // From state 0: s1 = C39EC3h gives floor(7 x 0.7641) = 5, then
    // s2 = (C39EC3h x FD43FDh + C39EC3h) mod 2^24 = 5B8E7Ah gives floor(7 x 0.3576) = 2.
    console.random().set_state(0);
    run_loss(game);
    EXPECT_EQ(console.screen().cell(1, 1).attribute, 5 * 16 + 2 + 7);
}

TEST_F(LossTest, SweepPlaysTwoThousandThreeHundredOneStepTones) {
    const Duration start = clock.now();
    run_loss(game);
    const std::vector<Tone> played = heard(sink);
    ASSERT_EQ(played.size(), 2300u);
    std::size_t i = 0;
    for (int x = 1999; x >= 1; x -= 90) {
        EXPECT_EQ(played[i], played[i + 1]) << "base " << x;  // both at x + 51
        EXPECT_EQ(played[i], tone(x + 51, 1)) << "base " << x;
        for (int j = 1; j <= 50; ++j) {
            EXPECT_EQ(played[i++], tone(50 + j + x, 1)) << "base " << x << ", step " << j;
            EXPECT_EQ(played[i++], tone(48 + 3 * j + x, 1)) << "base " << x << ", step " << j;
        }
    }
    EXPECT_EQ(i, 2300u);
    // The last base is 19: the lowest tone is 70 Hz.
    EXPECT_EQ(played[2300 - 100], tone(70, 1));
    // Back to back, one step each: the screen lasts about as long as its sweep and
    // leaves while the last two tones are still to sound.
    const auto elapsed_steps = step_at(clock.now() - start);
    EXPECT_GE(elapsed_steps, 2290);
    EXPECT_LE(elapsed_steps, 2301);
    for (std::size_t k = 1; k < sink.tones.size(); ++k)
        EXPECT_EQ(sink.tones[k].start_step, sink.tones[k - 1].start_step + 1);
}

}  // namespace
}  // namespace quimble::testing
