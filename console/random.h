// The game's random source: a 24-bit linear congruential generator, reseeded from the
// upper words of a double's encoding, and the time-of-day reading that feeds it.
#pragma once

#include <cstdint>

#include "console/clock.h"

namespace quimble {

class RandomSource {
public:
    static constexpr std::uint32_t start_state = 0x50000;

    // s = (s * FD43FDh + C39EC3h) mod 2^24; returns s / 2^24 (exact in single precision).
    float random_unit();
    // Bits 8-23 of the state become (word 2 XOR word 3) of value's IEEE encoding; the
    // low byte stays.
    void seed_random(double value);

    std::uint32_t state() const { return state_; }
    void set_state(std::uint32_t s) { state_ = s & 0xFFFFFF; }

private:
    std::uint32_t state_ = start_state;
};

// hundredths_of(t) divided by 100, rounded to single precision.
float time_of_day(const LocalTime& t);

}  // namespace quimble
