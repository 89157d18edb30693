// The PC speaker's tone queue and its step clock, as a pure state machine over step
// numbers.
//
// A step is 2048 / 1193180 s (about 1.716 ms, 32 to a clock tick). Step k happens at
// time k x step on the console's clock. A tone appended while the queue is idle starts
// at the first step after the moment it was appended; a tone appended while others
// are queued or playing starts in the step the one before it ends. Because the whole
// history follows from the steps at which tones were appended, the queue can be asked
// at any later moment and still answers as the timer interrupt would have.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/clock.h"

namespace quimble {

inline constexpr std::int64_t pit_hz = 1193180;
inline constexpr std::int64_t step_divisor = 2048;

// The time at which step k happens, and the last step that has happened at time t.
Duration step_time(std::int64_t step);
std::int64_t step_at(Duration t);

struct ScheduledTone {
    std::int64_t start_step;  // the step in which it starts
    std::int32_t steps;       // how many steps it sounds, 1-65535
    std::uint16_t divisor;    // the speaker plays 1193180 / divisor Hz
};

class ToneQueue {
public:
    // Waiting tones and the playing tone's steps left, as of step `now_step`.
    int waiting(std::int64_t now_step) const;
    int steps_left(std::int64_t now_step) const;
    // The first step >= now_step at which neither two or more tones wait nor the
    // playing tone has two or more steps left.
    std::int64_t room_step(std::int64_t now_step) const;
    // Appends a tone at step `now_step`; returns it as scheduled.
    ScheduledTone append(std::int64_t now_step, std::uint16_t divisor, std::int32_t steps);
    // Silence and an empty queue.
    void clear();
    // Whether anything is playing or waiting at `now_step`.
    bool busy(std::int64_t now_step) const;

private:
    void forget_before(std::int64_t now_step);
    std::deque<ScheduledTone> tones_;  // in order; past tones are dropped on the next append
};

// What play_tone must do with its arguments, decided before anything waits.
struct TonePlan {
    enum class Kind { error, stop, nothing, queue } kind;
    std::int32_t steps = 0;  // for queue: n = u + floor(u / 2)
};
TonePlan plan_tone(float duration_ticks);
// The timer divisor of a frequency: floor(1193180 / f) for 37-32767 Hz, 18 for 0;
// nothing (error 5) otherwise.
std::optional<std::uint16_t> tone_divisor(int frequency_hz);

}  // namespace quimble
