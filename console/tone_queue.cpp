// The tone queue's state machine: steps counted exactly as a fraction of nanoseconds,
// so its answers never drift from the timer interrupt's however long the game runs.
#include "console/tone_queue.h"

#include <algorithm>
#include <cmath>

namespace quimble {

namespace {

// One step is 2048 / 1193180 s = 102400000000 / 59659 ns (the fraction in lowest terms).
constexpr std::int64_t step_ns_num = 102'400'000'000;
constexpr std::int64_t step_ns_den = 59'659;

}  // namespace

// The first nanosecond at which step k has happened. Split so that nothing overflows
// for any run of realistic length.
Duration step_time(std::int64_t step) {
    if (step <= 0) return Duration{0};
    const std::int64_t whole = step / step_ns_den;
    const std::int64_t part = step % step_ns_den;
    return Duration{whole * step_ns_num + (part * step_ns_num + step_ns_den - 1) / step_ns_den};
}

std::int64_t step_at(Duration t) {
    const std::int64_t ns = t.count();
    if (ns <= 0) return 0;
    const std::int64_t whole = ns / step_ns_num;
    const std::int64_t part = ns % step_ns_num;
    return whole * step_ns_den + part * step_ns_den / step_ns_num;
}

int ToneQueue::waiting(std::int64_t now_step) const {
    int count = 0;
    for (auto it = tones_.rbegin(); it != tones_.rend() && it->start_step > now_step; ++it) ++count;
    return count;
}

int ToneQueue::steps_left(std::int64_t now_step) const {
    for (const ScheduledTone& t : tones_) {
        if (t.start_step <= now_step && now_step < t.start_step + t.steps)
            return static_cast<int>(t.start_step + t.steps - now_step);
    }
    return 0;
}

std::int64_t ToneQueue::room_step(std::int64_t now_step) const {
    std::int64_t k = now_step;
    // Fewer than two waiting once the last but one tone has started.
    if (tones_.size() >= 2) k = std::max(k, tones_[tones_.size() - 2].start_step);
    // And the tone playing then must be in its last step (tones never overlap, so at
    // most one holds k).
    for (const ScheduledTone& t : tones_) {
        if (t.start_step <= k && k < t.start_step + t.steps - 1) k = t.start_step + t.steps - 1;
    }
    return k;
}

ScheduledTone ToneQueue::append(std::int64_t now_step, std::uint16_t divisor, std::int32_t steps) {
    forget_before(now_step);
    std::int64_t start = now_step + 1;  // idle: the clock starts and steps next
    if (!tones_.empty()) {
        const ScheduledTone& last = tones_.back();
        if (last.start_step + last.steps > now_step) start = last.start_step + last.steps;
    }
    tones_.push_back({start, steps, divisor});
    return tones_.back();
}

void ToneQueue::clear() {
    tones_.clear();
}

bool ToneQueue::busy(std::int64_t now_step) const {
    return !tones_.empty() && tones_.back().start_step + tones_.back().steps > now_step;
}

// Tones that ended by `now_step` can no longer matter to anything asked from now on.
void ToneQueue::forget_before(std::int64_t now_step) {
    while (!tones_.empty() && tones_.front().start_step + tones_.front().steps <= now_step)
        tones_.pop_front();
}

TonePlan plan_tone(float duration_ticks) {
    using Kind = TonePlan::Kind;
    if (!(duration_ticks >= 0.0f)) return {Kind::error};  // negative (or not a number)
    if (duration_ticks == 0.0f) return {Kind::stop};
    if (std::nearbyint(duration_ticks) >= 65536.0f) return {Kind::error};
    const float scaled = std::nearbyint(duration_ticks * 22.0f);
    const std::int32_t u = scaled >= 65535.0f ? 65535 : static_cast<std::int32_t>(scaled);
    if (u == 0) return {Kind::nothing};
    return {Kind::queue, std::min<std::int32_t>(u + u / 2, 65535)};
}

std::optional<std::uint16_t> tone_divisor(int frequency_hz) {
    if (frequency_hz == 0) return 18;
    if (frequency_hz < 37 || frequency_hz > 32767) return std::nullopt;
    return static_cast<std::uint16_t>(pit_hz / frequency_hz);
}

}  // namespace quimble
