// play_tone, stop_tones and counting pauses on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/sound_fixture.h"

namespace quimble {
namespace {

using testing_sound::ConsoleOnVirtualClock;
using testing_sound::error_of;

class PlayTone : public ::testing::Test, public ConsoleOnVirtualClock {};

TEST_F(PlayTone, ThreeTonesFromAnIdleSpeaker) {
    console.play_tone(400, 2);
    console.play_tone(400, 2);
    EXPECT_EQ(clock.now(), Duration{0});  // both returned at once
    console.play_tone(400, 2);
    // The third returned when the first was in its last step, sleeping to that step.
    EXPECT_EQ(clock.now(), step_time(66));
    EXPECT_EQ(console.tones().steps_left(now_step()), 1);

    ASSERT_EQ(sink.tones.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.tones[i].start_step, 1 + 66 * i);  // back to back
        EXPECT_EQ(sink.tones[i].steps, 66);
        EXPECT_EQ(sink.tones[i].divisor, 2982);
    }
    EXPECT_FALSE(console.tones().busy(199));  // 198 steps in all
}

TEST_F(PlayTone, DurationZeroStopsEverythingAtOnce) {
    console.play_tone(1000, 4);
    console.play_tone(1000, 4);
    clock.advance(std::chrono::milliseconds(10));
    const Duration before = clock.now();
    console.play_tone(5, 0);  // the frequency is not examined
    EXPECT_EQ(clock.now(), before);
    EXPECT_FALSE(console.tones().busy(now_step()));
    ASSERT_EQ(sink.stops.size(), 1u);
    EXPECT_EQ(sink.stops[0], before);
    // The next tone starts from an idle speaker.
    console.play_tone(1000, 1);
    EXPECT_EQ(sink.tones.back().start_step, now_step() + 1);
}

TEST_F(PlayTone, TooShortDoesNothingAtAll) {
    console.play_tone(1000, 4);
    console.play_tone(1000, 4);  // a third real tone would wait
    for (const int frequency_hz : {1000, 5, -3}) {
        console.play_tone(frequency_hz, 0.02f);
    }
    EXPECT_EQ(clock.now(), Duration{0});
    EXPECT_EQ(sink.tones.size(), 2u);
    EXPECT_TRUE(sink.stops.empty());
}

TEST_F(PlayTone, BadDurationsFailBeforeAnything) {
    console.play_tone(1000, 4);
    console.play_tone(1000, 4);
    for (const float duration : {-1.0f, -0.001f, 65535.5f, 65536.0f, 1e9f}) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(error_of([&] { console.play_tone(400, duration); }), 5);
        EXPECT_EQ(error_of([&] { console.play_tone(36, duration); }), 5);
    }
    EXPECT_EQ(clock.now(), Duration{0});  // no wait
    EXPECT_EQ(sink.tones.size(), 2u);
}

TEST_F(PlayTone, BadFrequencyFailsOnlyAfterTheWait) {
    for (const int frequency_hz : {36, 1, -1, 32768}) {
        SCOPED_TRACE(frequency_hz);
        console.stop_tones();
        sink.tones.clear();
        console.play_tone(400, 2);
        console.play_tone(400, 2);
        const std::int64_t room = console.tones().room_step(now_step());
        EXPECT_EQ(error_of([&] { console.play_tone(frequency_hz, 1); }), 5);
        EXPECT_EQ(now_step(), room);  // the tones before it had room to play
        EXPECT_EQ(sink.tones.size(), 2u);
        EXPECT_EQ(console.tones().waiting(now_step()), 1);
    }
}

TEST_F(PlayTone, FrequenciesAndDivisors) {
    struct Case {
        int frequency_hz;
        float duration_ticks;
        std::uint16_t divisor;
        std::int32_t steps;
    };
    const Case cases[] = {
        {37, 1, 32248, 33},     // the lowest allowed
        {0, 2, 18, 66},         // a silent pause
        {29999, 0.5f, 39, 16},  // the game's other silent pause
        {2000, 0.025f, 596, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency_hz);
        console.play_tone(c.frequency_hz, c.duration_ticks);
        EXPECT_EQ(sink.tones.back().divisor, c.divisor);
        EXPECT_EQ(sink.tones.back().steps, c.steps);
    }
}

TEST_F(PlayTone, LargestDurationQueuesTheLongestTone) {
    console.play_tone(400, std::nextafter(65535.5f, 0.0f));
    ASSERT_EQ(sink.tones.size(), 1u);
    EXPECT_EQ(sink.tones[0].steps, 65535);
}

TEST_F(PlayTone, LossSweepTakesItsStepsExactly) {
    int count = 0;
    for (int x = 1999; x >= 19; x -= 90) {
        for (int j = 1; j <= 50; ++j) {
            console.play_tone(50 + j + x, 0.04f);
            console.play_tone(48 + 3 * j + x, 0.025f);
            count += 2;
        }
    }
    ASSERT_EQ(count, 2300);
    ASSERT_EQ(sink.tones.size(), 2300u);
    for (std::size_t i = 0; i < sink.tones.size(); ++i) {
        ASSERT_EQ(sink.tones[i].start_step, static_cast<std::int64_t>(i) + 1);
        ASSERT_EQ(sink.tones[i].steps, 1);
    }
    // The game runs two tones ahead of what is heard.
    EXPECT_EQ(now_step(), 2298);
}

TEST_F(PlayTone, StopTonesTellsTheSink) {
    console.play_tone(400, 2);
    clock.advance(std::chrono::milliseconds(30));
    console.stop_tones();
    EXPECT_FALSE(console.tones().busy(now_step()));
    ASSERT_EQ(sink.stops.size(), 1u);
    EXPECT_EQ(sink.stops[0], clock.now());
}

TEST(PlayToneWithoutSound, SameTimingWithNoSink) {
    VirtualClock clock;
    HeadlessBackend backend{clock};
    Console console{clock, backend, nullptr};
    for (int i = 0; i < 3; ++i) console.play_tone(400, 2);
    EXPECT_EQ(clock.now(), step_time(66));
    console.stop_tones();
}

TEST(CountingPause, SleepsAFixedTimePerPass) {
    VirtualClock clock;
    HeadlessBackend backend{clock};
    Console console{clock, backend, nullptr, ConsoleOptions{}};
    struct Case {
        int passes;
        Duration slept;
    };
    const Case cases[] = {{0, Duration{0}},
                          {-5, Duration{0}},
                          {1, std::chrono::microseconds(200)},
                          {1500, std::chrono::milliseconds(300)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        const Duration before = clock.now();
        console.counting_pause(c.passes);
        EXPECT_EQ(clock.now() - before, c.slept);
    }
}

}  // namespace
}  // namespace quimble
