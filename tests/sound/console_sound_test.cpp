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

namespace quimble {
namespace {

// Wakes every sleep `late` after its deadline, as a busy machine does.
class LateBackend final : public Backend {
public:
    LateBackend(VirtualClock& clock, Duration late) : clock_(clock), late_(late) {}
    void pump(const Display&, Keyboard&, Duration deadline) override {
        if (deadline > clock_.now()) clock_.sleep_until(deadline + late_);
    }
    bool interactive() const override { return false; }
    void finish(const Display&) override {}

private:
    VirtualClock& clock_;
    Duration late_;
};

// A tone appended after a wait for room counts from the step the room came, so late
// wake-ups leave no gap, as long as they are within the sound's lead over the clock.
TEST(PlayToneOnABusyMachine, LateWakeUpsLeaveNoGap) {
    using std::chrono::microseconds;
    struct Case {
        Duration late;
        bool back_to_back;
    };
    const Case cases[] = {{Duration{0}, true},
                          {microseconds(900), true},
                          {microseconds(3500), true},
                          {ConsoleOptions{}.tone_catch_up, true},
                          {ConsoleOptions{}.tone_catch_up + microseconds(1), false},
                          {std::chrono::milliseconds(30), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.late.count());
        VirtualClock clock;
        LateBackend backend(clock, c.late);
        testing_sound::RecordingSink sink;
        Console console(clock, backend, &sink);
        for (int i = 0; i < 200; ++i) console.play_tone(1000 + i, 0.04f);
        std::int64_t gaps = 0;
        for (std::size_t i = 1; i < sink.tones.size(); ++i)
            gaps += sink.tones[i].start_step - (sink.tones[i - 1].start_step + 1);
        EXPECT_EQ(gaps == 0, c.back_to_back) << gaps << " steps of gaps";
        if (c.back_to_back) {
            EXPECT_EQ(sink.tones.back().start_step, 200);
        }
    }
}

// When the sink is told that tones may come: from the first key of a guess, or a tone,
// until the last tone has been over for a while.
class ExpectingSink final : public AudioSink {
public:
    explicit ExpectingSink(const Clock& clock) : clock_(clock) {}
    void tone(const ScheduledTone&) override {}
    void stop(Duration) override {}
    void expect_tones(bool soon) override { told.push_back({clock_.now(), soon}); }
    struct Told {
        Duration at;
        bool soon;
        friend bool operator==(const Told&, const Told&) = default;
    };
    std::vector<Told> told;

private:
    const Clock& clock_;
};

TEST(SoundDevice, ReadyOnlyWhileTonesCanComeSoon) {
    using namespace std::chrono_literals;
    VirtualClock clock;
    HeadlessBackend backend{clock};
    backend.set_idle_limit(1h);
    ExpectingSink sink(clock);
    const ConsoleOptions options;
    Console console(clock, backend, &sink, options);

    // A key loop such as the title's, then its key: nothing is expected.
    backend.press_at(1s, KeyEvent::character('x'));
    while (console.poll_key().empty()) {
    }
    EXPECT_TRUE(sink.told.empty());
    // The first letter of a guess: tones may follow at any key from now on.
    backend.press_at(2s, KeyEvent::character('a'));
    backend.press_at(3s, KeyEvent::character('\r'));
    EXPECT_EQ(console.read_key(), "a");
    EXPECT_EQ(console.read_key(), "\r");
    EXPECT_EQ(sink.told, (std::vector<ExpectingSink::Told>{{2s, true}}));
    // Its tones, then the wait for the next guess: the device goes once they have been
    // over for the linger.
    console.play_tone(400, 2);
    console.play_tone(29999, 4);
    const Duration over = step_time(step_at(3s) + 1 + 66 + 132);
    backend.press_at(20s, KeyEvent::character('b'));
    EXPECT_EQ(console.read_key(), "b");
    ASSERT_EQ(sink.told.size(), 2u);
    EXPECT_EQ(sink.told[1], (ExpectingSink::Told{over + options.sound_linger, false}));
    // A tone that comes unannounced asks for the device at once.
    clock.advance(1s);
    console.stop_tones();
    const Duration unannounced = clock.now();
    console.play_tone(800, 1);
    ASSERT_EQ(sink.told.size(), 3u);
    EXPECT_EQ(sink.told[2], (ExpectingSink::Told{unannounced, true}));
}

}  // namespace
}  // namespace quimble
