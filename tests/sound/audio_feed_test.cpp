// The device callback's side of the sound: whatever buffer a driver hands over is
// filled exactly, and a device started late plays what is still due.
#include "frontend/audio/audio_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quimble {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t guard = 0xA5;
constexpr std::uint16_t divisor_1000_hz = 1193;

// Fills a buffer of `length` bytes followed by guard bytes; the samples it got.
std::vector<float> fill_into(AudioFeed& feed, std::size_t length, bool* guard_kept) {
    std::vector<std::uint8_t> bytes(length + 64, guard);
    feed.fill({bytes.data(), length});
    *guard_kept = std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(length), bytes.end(),
                              [](std::uint8_t b) { return b == guard; });
    std::vector<float> samples(length / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    for (std::size_t i = samples.size() * sizeof(float); i < length; ++i)
        EXPECT_EQ(bytes[i], 0) << "a tail shorter than a sample is zeroed";
    return samples;
}

bool sounds(const std::vector<float>& samples) {
    return std::any_of(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
}

// Drivers may hand over other lengths than the one agreed, and change them from call
// to call; each is filled exactly, no byte more.
TEST(AudioFeed, FillsExactlyTheBytesHandedOver) {
    VirtualClock clock;
    AudioFeed feed(clock);
    feed.tone({step_at(1s), 2000, divisor_1000_hz});  // about 3.4 s of 1 kHz
    feed.start(48000, 480);
    clock.advance(1200ms);
    for (const std::size_t length : {1920u, 2048u, 0u, 1u, 7u, 4096u, 1922u, 4u, 8192u}) {
        SCOPED_TRACE(length);
        bool kept = false;
        const auto samples = fill_into(feed, length, &kept);
        EXPECT_TRUE(kept);
        if (samples.size() >= 48) {
            EXPECT_TRUE(sounds(samples));
        }
        clock.advance(10ms);
    }
}

TEST(AudioFeed, ADeviceStartedLatePlaysWhatIsStillDue) {
    VirtualClock clock;
    AudioFeed feed(clock);
    feed.tone({step_at(0s) + 1, 60, divisor_1000_hz});  // over after about 100 ms
    feed.tone({step_at(500ms), 600, divisor_1000_hz});  // 0.5 s to 1.5 s
    clock.advance(800ms);
    feed.start(48000, 480);  // lag 20 ms: renders from 780 ms on
    bool kept = false;
    EXPECT_TRUE(sounds(fill_into(feed, 1920, &kept)));
    EXPECT_EQ(feed.timing().opens, 1);

    // Closed, the record goes on; started again, the mapping is placed anew.
    clock.advance(3s);
    feed.tone({step_at(clock.now()) + 1, 600, divisor_1000_hz});
    clock.advance(100ms);
    feed.start(44100, 512);
    const auto samples = fill_into(feed, 512 * sizeof(float), &kept);
    EXPECT_TRUE(sounds(samples));
    const AudioTiming timing = feed.timing();
    EXPECT_EQ(timing.opens, 2);
    EXPECT_EQ(timing.sample_rate_hz, 44100);
    EXPECT_EQ(timing.reanchors, 2);
}

TEST(AudioFeed, SilenceBeforeAndAfterTheTones) {
    VirtualClock clock;
    AudioFeed feed(clock);
    feed.start(48000, 480);
    bool kept = false;
    clock.advance(1s);
    EXPECT_FALSE(sounds(fill_into(feed, 1920, &kept)));
    feed.tone({step_at(clock.now()) + 1, 300, divisor_1000_hz});  // half a second
    feed.stop(clock.now() + 5ms);
    clock.advance(100ms);
    EXPECT_FALSE(sounds(fill_into(feed, 1920, &kept))) << "stopped before the lag reached it";
}

}  // namespace
}  // namespace quimble
