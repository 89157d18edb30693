// EGA colour values, set_palette, and the limit on how fast a shown colour may change.
#include "console/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/sound/sound_fixture.h"

namespace quimble {
namespace {

using namespace std::chrono_literals;
using testing_sound::ConsoleOnVirtualClock;
using testing_sound::error_of;

// The entries of 80-column colour text as the PC sets them: the 16 standard colours.
constexpr std::array<std::uint8_t, 16> pc_entries{0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};

TEST(EgaRgb, GameValuesAndStandardColours) {
    struct Case {
        int value;
        Rgb rgb;
    };
    const Case cases[] = {
        // set_palette's values
        {0, {0, 0, 0}},
        {1, {0, 0, 0xAA}},
        {2, {0, 0xAA, 0}},
        {4, {0xAA, 0, 0}},
        {9, {0, 0, 0xFF}},
        // the initial entries not above: the standard colours 3 and 5-15
        {3, {0, 0xAA, 0xAA}},
        {5, {0xAA, 0, 0xAA}},
        {20, {0xAA, 0x55, 0}},  // brown
        {7, {0xAA, 0xAA, 0xAA}},
        {56, {0x55, 0x55, 0x55}},
        {57, {0x55, 0x55, 0xFF}},
        {58, {0x55, 0xFF, 0x55}},
        {59, {0x55, 0xFF, 0xFF}},
        {60, {0xFF, 0x55, 0x55}},
        {61, {0xFF, 0x55, 0xFF}},
        {62, {0xFF, 0xFF, 0x55}},
        {63, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ega_rgb(c.value), c.rgb);
    }
}

class SetPalette : public ::testing::Test, public ConsoleOnVirtualClock {};

TEST_F(SetPalette, RemapsBlackAndBack) {
    console.set_palette(0, 4);
    EXPECT_EQ(console.palette().entry(0), 4);
    EXPECT_EQ(console.display().colours[0], (Rgb{0xAA, 0, 0}));  // at once
    clock.advance(400ms);
    console.set_palette(0, 0);
    EXPECT_EQ(console.display().colours[0], (Rgb{0, 0, 0}));
    for (int attribute = 1; attribute < 16; ++attribute) {
        EXPECT_EQ(console.palette().entry(attribute), pc_entries[attribute]);
    }
}

TEST_F(SetPalette, MinusOneChangesNothingAndChecksNothing) {
    console.set_palette(3, 9);
    for (const int attribute : {0, 3, 15, 16, -1, 1000}) {
        EXPECT_EQ(error_of([&] { console.set_palette(attribute, -1); }), 0);
    }
    EXPECT_EQ(console.palette().entry(3), 9);
    EXPECT_EQ(console.palette().entry(0), 0);
}

TEST_F(SetPalette, OutOfRangeFailsAndChangesNothing) {
    struct Case {
        int attribute, colour;
    };
    const Case cases[] = {{16, 0}, {0, 64}, {-1, 0}, {0, -2}, {16, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(error_of([&] { console.set_palette(c.attribute, c.colour); }), 5);
    }
    EXPECT_EQ(console.palette().entries(), pc_entries);
}

// What entry 0 shows over a run of the game's loop that sets it every `period`,
// cycling through `values`, with a frame shown every `frame`.
struct Shown {
    Duration at;
    int value;
};
std::vector<Shown> run_flicker(const std::vector<int>& values, Duration period, Duration frame,
                               Duration length) {
    Palette palette;
    FlashLimiter limiter;
    std::vector<Shown> changes;
    int shown = palette.entry(0);
    std::size_t next_value = 0;
    Duration next_set{0};
    Duration next_frame{0};
    for (Duration t{0}; t < length; t += 1ms) {
        while (next_set <= t) {
            palette.set(0, values[next_value]);
            limiter.note(0, values[next_value]);
            next_value = (next_value + 1) % values.size();
            next_set += period;
        }
        if (next_frame <= t) {
            const int now_shown = limiter.update(palette, t)[0];
            if (now_shown != shown) changes.push_back({t, now_shown});
            shown = now_shown;
            next_frame += frame;
        }
    }
    return changes;
}

TEST(FlashLimiter, FastFlickerBecomesASlowerAlternation) {
    // The win screen's black-red flicker, as fast as the game loops.
    for (const Duration period : {1ms, 2ms, 5ms}) {
        SCOPED_TRACE(period.count());
        const auto changes = run_flicker({4, 0}, period, 1ms, 3s);
        for (std::size_t i = 1; i < changes.size(); ++i) {
            EXPECT_GE(changes[i].at - changes[i - 1].at, FlashLimiter::min_interval);
            EXPECT_NE(changes[i].value, changes[i - 1].value);
        }
        // At most six changes in any second, and still flashing all the while.
        for (std::size_t i = 0; i + 6 < changes.size(); ++i) {
            EXPECT_GE(changes[i + 6].at - changes[i].at, 1s);
        }
        EXPECT_GE(changes.size(), 16u);
        int red = 0;
        for (const Shown& s : changes) red += s.value == 4;
        EXPECT_GE(red, 8);
    }
}

TEST(FlashLimiter, SlowChangesShowAtOnce) {
    // The win animation's flashes: one change every 0.4 s.
    const auto changes = run_flicker({1, 2, 4, 9, 0}, 400ms, 16ms, 4s);
    ASSERT_EQ(changes.size(), 10u);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].at, Duration{400ms * i});
        EXPECT_EQ(changes[i].value, (std::vector<int>{1, 2, 4, 9, 0})[i % 5]);
    }
}

TEST(FlashLimiter, FlickerBetweenTwoFramesStaysVisible) {
    Palette palette;
    FlashLimiter limiter;
    EXPECT_EQ(limiter.update(palette, 1s)[0], 0);
    EXPECT_FALSE(limiter.next_change());
    // Red and back to black before the next frame: red is still shown, then black.
    for (const int value : {4, 0}) {
        palette.set(0, value);
        limiter.note(0, value);
    }
    EXPECT_TRUE(limiter.next_change());
    EXPECT_EQ(limiter.update(palette, 1s + 16ms)[0], 4);
    EXPECT_EQ(limiter.next_change(), 1s + 16ms + FlashLimiter::min_interval);
    EXPECT_EQ(limiter.update(palette, 1s + 100ms)[0], 4);
    EXPECT_EQ(limiter.update(palette, *limiter.next_change())[0], 0);
    EXPECT_FALSE(limiter.next_change());
}

TEST(FlashLimiter, ResetShowsThePaletteAsItIs) {
    Palette palette;
    FlashLimiter limiter;
    palette.set(0, 4);
    limiter.note(0, 4);
    limiter.update(palette, 0s);
    palette.set(0, 1);
    limiter.note(0, 1);
    palette.reset();
    limiter.reset(palette, 10ms);
    EXPECT_EQ(limiter.update(palette, 10ms), pc_entries);
    EXPECT_FALSE(limiter.next_change());
}

}  // namespace
}  // namespace quimble
