#include "console/random.h"

#include <gtest/gtest.h>

namespace quimble {
namespace {

constexpr float over_2_24(std::uint32_t s) {
    return static_cast<float>(s) / 16777216.0f;
}

TEST(RandomSource, WorkedValues) {
    // From the start state 50000h: 50000h x FD43FDh = 4F253F10000h, + C39EC3h =
    // 4F254B49EC3h, low 24 bits B49EC3h.
    RandomSource fresh;
    EXPECT_EQ(fresh.state(), 0x50000u);
    EXPECT_EQ(fresh.random_unit(), over_2_24(0xB49EC3));

    // seed_random(0): the upper words are 0 and the start state's low byte is 0.
    RandomSource zero;
    zero.seed_random(0.0);
    EXPECT_EQ(zero.state(), 0u);
    EXPECT_EQ(zero.random_unit(), over_2_24(0xC39EC3));
}

TEST(RandomSource, NoonSeeding) {
    // Noon reads 43200.0f; widened, its encoding is 40E5 1800 0000 0000h, so
    // m = 40E5h xor 1800h = 58E5h and the state becomes 58E500h. Then
    // 58E500h x FD43FDh = 57F1ECC95100h, + C39EC3h = 57F1ED8CEFC3h, low 24 bits
    // 8CEFC3h = 9236419, so the first value is 9236419 / 16777216 = 0.55053347...
    RandomSource random;
    const float noon = time_of_day(LocalTime{12, 0, 0, 0});
    ASSERT_EQ(noon, 43200.0f);
    random.seed_random(static_cast<double>(noon));
    EXPECT_EQ(random.state(), 0x58E500u);
    EXPECT_EQ(random.random_unit(), 9236419.0f / 16777216.0f);
}

TEST(RandomSource, SeedingKeepsTheLowByte) {
    RandomSource a;
    RandomSource b;
    a.set_state(0x1234AB);
    b.set_state(0x123400);
    a.seed_random(43200.0);
    b.seed_random(43200.0);
    EXPECT_EQ(a.state(), 0x58E5ABu);
    EXPECT_EQ(b.state(), 0x58E500u);
    EXPECT_NE(a.random_unit(), b.random_unit());
}

TEST(RandomSource, ZeroOnlyFromStateZeroAndNeverOne) {
    // The state before 0: s x FD43FDh + C39EC3h = 0 mod 2^24 gives s = CDF641h
    // (FD43FDh is odd, so the step is a permutation and this is the only one).
    RandomSource random;
    random.set_state(0xCDF641);
    EXPECT_EQ(random.random_unit(), 0.0f);
    random.set_state(0xFFFFFF);
    EXPECT_LT(random.random_unit(), 1.0f);
    for (std::uint32_t s = 0; s < 0x1000000; s += 0x10001) {
        random.set_state(s);
        const float u = random.random_unit();
        EXPECT_LT(u, 1.0f);
        EXPECT_EQ(u == 0.0f, random.state() == 0);
    }
}

TEST(TimeOfDay, Readings) {
    struct Case {
        LocalTime time;
        float seconds;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0.0f},          {{0, 0, 0, 1}, 0.01f},         {{12, 0, 0, 0}, 43200.0f},
        {{13, 45, 30, 55}, 49530.55f}, {{23, 59, 59, 99}, 86399.99f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(time_of_day(c.time), c.seconds) << c.time.hour << ":" << c.time.minute;
    }
}

}  // namespace
}  // namespace quimble

namespace quimble {
namespace {

TEST(RealClock, PastDeadlineReturnsAndReadingsAreInRange) {
    RealClock clock;
    const Duration before = clock.now();
    clock.sleep_until(before - std::chrono::seconds(1));
    EXPECT_GE(clock.now(), before);
    const LocalTime t = clock.local_time();
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
                t.second < 60 && t.hundredth >= 0 && t.hundredth < 100);
}

}  // namespace
}  // namespace quimble
