// The square waves, band-limited by PolyBLEP so high tones do not alias, and the
// short ramps that keep starts and stops from clicking.
#include "frontend/audio/tone_renderer.h"

#include <algorithm>
#include <cmath>

namespace quimble {

namespace {

// PolyBLEP: the correction that takes the alias-making corner off a step of the wave.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

ToneRenderer::ToneRenderer(int sample_rate_hz, float volume)
    : sample_rate_hz_(sample_rate_hz),
      volume_(volume),
      ramp_samples_(std::max(
          1, static_cast<int>(
                 std::lround(sample_rate_hz * std::chrono::duration<double>(ramp).count())))) {}

std::int64_t ToneRenderer::sample_at(Duration t) const {
    const std::int64_t ns = std::max<std::int64_t>(0, t.count());
    const std::int64_t whole = ns / 1'000'000'000;
    const std::int64_t part = ns % 1'000'000'000;
    return whole * sample_rate_hz_ + (part * sample_rate_hz_ + 999'999'999) / 1'000'000'000;
}

std::int64_t ToneRenderer::step_sample(std::int64_t step) const {
    return step * step_divisor * sample_rate_hz_ / pit_hz;
}

bool ToneRenderer::audible(std::uint16_t divisor, int sample_rate_hz) {
    const double hz = static_cast<double>(pit_hz) / divisor;
    return hz <= highest_audible_hz && hz < 0.45 * sample_rate_hz;
}

void ToneRenderer::tone(const ScheduledTone& tone) {
    const Segment s{step_sample(tone.start_step), step_sample(tone.start_step + tone.steps),
                    tone.divisor};
    if (s.end <= s.begin) return;
    // The console never schedules over a tone it still has; a later record wins anyway.
    while (!segments_.empty() && segments_.back().end > s.begin) {
        if (segments_.back().begin >= s.begin) {
            segments_.pop_back();
        } else {
            segments_.back().end = s.begin;
        }
    }
    segments_.push_back(s);
}

void ToneRenderer::stop(Duration at) {
    const std::int64_t cut = sample_at(at);
    while (!segments_.empty() && segments_.back().begin >= cut) segments_.pop_back();
    for (auto it = segments_.rbegin(); it != segments_.rend() && it->end > cut; ++it) it->end = cut;
}

void ToneRenderer::render(std::int64_t first_sample, std::span<float> out) {
    // Past tones are kept a while, so that the sink may ease its mapping back a little.
    const std::int64_t keep = sample_rate_hz_ / 10;
    while (!segments_.empty() && segments_.front().end <= first_sample - keep)
        segments_.pop_front();
    std::size_t current = 0;
    std::int64_t i = first_sample;
    for (float& sample : out) {
        while (current < segments_.size() && segments_[current].end <= i) ++current;
        bool sounding = false;
        if (current < segments_.size() && segments_[current].begin <= i &&
            audible(segments_[current].divisor, sample_rate_hz_)) {
            // The phase runs on from tone to tone, so a change of pitch is only a
            // change of speed and never a jump.
            increment_ = static_cast<double>(pit_hz) / segments_[current].divisor / sample_rate_hz_;
            sounding = true;
        }
        if (sounding && ramp_position_ < ramp_samples_) ++ramp_position_;
        if (!sounding && ramp_position_ > 0) --ramp_position_;

        if (ramp_position_ > 0) {
            const float gain =
                static_cast<float>(ramp_position_) / static_cast<float>(ramp_samples_);
            const double dt = increment_;
            double wave = phase_ < 0.5 ? 1.0 : -1.0;
            wave += blep(phase_, dt);
            wave -= blep(phase_ + 0.5 >= 1.0 ? phase_ - 0.5 : phase_ + 0.5, dt);
            sample = static_cast<float>(wave) * gain * volume_;
            phase_ += dt;
            if (phase_ >= 1.0) phase_ -= 1.0;
        } else {
            sample = 0.0f;
            phase_ = 0.0;  // the next tone starts on a rising half
        }
        ++i;
    }
}

}  // namespace quimble
