// Time for the emulated PC: one monotonic clock that every wait goes through, and the
// local time of day that seeds the random source.
//
// Times are durations since the clock's own start. RealClock follows the system's
// steady clock and sleeps for real; VirtualClock only moves when told to, so a test
// can run a whole game (tones, pauses, the loss sweep) in milliseconds with exact
// step numbers.
#pragma once

#include <chrono>
#include <cstdint>

namespace quimble {

using Duration = std::chrono::nanoseconds;

// A wall-clock reading of the local time of day.
struct LocalTime {
    int hour = 0;       // 0-23
    int minute = 0;     // 0-59
    int second = 0;     // 0-59
    int hundredth = 0;  // 0-99
};

// Hundredths of a second since midnight: ((60h + m) * 60 + s) * 100 + hundredths.
std::int64_t hundredths_of(const LocalTime& t);

// The system's local time of day now, as every real clock reports it.
LocalTime system_local_time();

class Clock {
public:
    virtual ~Clock() = default;
    // Time since the clock started. Safe to call from any thread.
    virtual Duration now() const = 0;
    // Returns once now() >= t (at once if t has passed).
    virtual void sleep_until(Duration t) = 0;
    // The local time of day now.
    virtual LocalTime local_time() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    Duration now() const override;
    void sleep_until(Duration t) override;
    LocalTime local_time() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Stands still until slept on or advanced. The time of day it reports is the reading
// it was given plus the virtual time that has passed since.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(LocalTime reading = {12, 0, 0, 0});
    Duration now() const override { return now_; }
    void sleep_until(Duration t) override;
    LocalTime local_time() const override;

    void advance(Duration d) { now_ += d; }
    // Sets the time-of-day reading as of now().
    void set_local_time(LocalTime reading);

private:
    Duration now_{0};
    Duration reading_at_{0};
    LocalTime reading_;
};

}  // namespace quimble
