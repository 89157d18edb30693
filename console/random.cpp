// The 24-bit generator and its seeding, bit for bit.
#include "console/random.h"

#include <cstring>

namespace quimble {

namespace {
constexpr std::uint32_t multiplier = 0xFD43FD;
constexpr std::uint32_t increment = 0xC39EC3;
constexpr std::uint32_t mask24 = 0xFFFFFF;
constexpr float two_to_24 = 16777216.0f;
}  // namespace

float RandomSource::random_unit() {
    // 64-bit product: 24 x 24 bits does not fit in 32.
    state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * multiplier + increment) & mask24);
    return static_cast<float>(state_) / two_to_24;  // exact: 24 bits over a power of two
}

void RandomSource::seed_random(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const auto word2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
    const auto word3 = static_cast<std::uint32_t>(bits >> 48);
    state_ = ((word2 ^ word3) << 8) | (state_ & 0xFF);
}

float time_of_day(const LocalTime& t) {
    const std::int64_t hundredths = hundredths_of(t);
    // Through double and then single precision gives the same value as rounding the
    // exact quotient once: a quotient that is not itself a tie between two singles
    // lies at least 1/25600 away from one, far beyond the double's error.
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace quimble
