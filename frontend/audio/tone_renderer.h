// Turns the record of scheduled tones and stops into speaker samples: band-limited
// square waves at 1193180 / divisor Hz, silence for tones above hearing.
//
// Sample i of the stream is the sound at time i / sample_rate_hz on the console's clock.
// The renderer knows nothing of devices or real time, so it can be tested offline; the
// audio sink decides which sample indices to ask for, and when.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "console/clock.h"
#include "console/tone_queue.h"

namespace quimble {

class ToneRenderer {
public:
    // Peak level, well below full scale: a square wave is loud for its amplitude.
    static constexpr float default_volume = 0.2f;
    // Starts and stops fade over this long so they do not click.
    static constexpr Duration ramp = std::chrono::microseconds(250);
    // Tones above this are not heard; they are rendered as silence.
    static constexpr double highest_audible_hz = 20000.0;

    explicit ToneRenderer(int sample_rate_hz, float volume = default_volume);

    void tone(const ScheduledTone& tone);
    // Everything from `at` on falls silent.
    void stop(Duration at);

    // Fills `out` with samples first_sample, first_sample + 1, ... Calls are expected
    // to go forward; a jump forward, or back by up to a tenth of a second, only moves
    // where the record is read.
    void render(std::int64_t first_sample, std::span<float> out);

    int sample_rate_hz() const { return sample_rate_hz_; }
    // The first sample at or after console time t, and the sample at which step k begins.
    std::int64_t sample_at(Duration t) const;
    std::int64_t step_sample(std::int64_t step) const;
    int ramp_samples() const { return ramp_samples_; }
    static bool audible(std::uint16_t divisor, int sample_rate_hz);

private:
    struct Segment {
        std::int64_t begin, end;  // sample indices, end exclusive
        std::uint16_t divisor;
    };

    int sample_rate_hz_;
    float volume_;
    int ramp_samples_;
    std::deque<Segment> segments_;  // in order, not overlapping
    double phase_ = 0.0;            // of the square wave, in cycles
    double increment_ = 0.0;        // cycles per sample of the tone sounding or fading
    int ramp_position_ = 0;         // 0 silent, ramp_samples_ full level
};

}  // namespace quimble
