// The speaker's sound rendered offline from a record of tones.
#include "frontend/audio/tone_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quimble {
namespace {

constexpr int rate = 48000;

struct Rendered {
    ToneRenderer renderer{rate};
    std::int64_t ramp_samples = renderer.ramp_samples();
    std::vector<float> samples;

    // Renders from sample 0 in uneven pieces, as device callbacks would.
    void render_all(std::int64_t count) {
        samples.assign(static_cast<std::size_t>(count), 1.0f);
        std::size_t done = 0;
        std::size_t piece = 97;
        while (done < samples.size()) {
            const std::size_t n = std::min(piece, samples.size() - done);
            renderer.render(static_cast<std::int64_t>(done), std::span(samples).subspan(done, n));
            done += n;
            piece = piece == 97 ? 512 : 97;
        }
    }
    std::int64_t begin(const ScheduledTone& t) const { return renderer.step_sample(t.start_step); }
    std::int64_t end(const ScheduledTone& t) const {
        return renderer.step_sample(t.start_step + t.steps);
    }
    // Rising zero crossings in [from, to): the frequency they show.
    double frequency(std::int64_t from, std::int64_t to) const {
        std::int64_t first = -1, last = -1, rises = 0;
        for (std::int64_t i = from + 1; i < to; ++i) {
            if (samples[i - 1] <= 0.0f && samples[i] > 0.0f) {
                if (first < 0) first = i;
                last = i;
                ++rises;
            }
        }
        if (rises < 2) return 0.0;
        return static_cast<double>(rises - 1) * rate / static_cast<double>(last - first);
    }
    // The first and one past the last sample that is not silent.
    std::pair<std::int64_t, std::int64_t> sounding() const {
        std::int64_t first = -1, last = -1;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] != 0.0f) {
                if (first < 0) first = static_cast<std::int64_t>(i);
                last = static_cast<std::int64_t>(i) + 1;
            }
        }
        return {first, last};
    }
};

TEST(ToneRenderer, EachToneAtItsPitchForItsSteps) {
    Rendered r;
    // Tones with silent pauses between them, so each one's extent shows.
    const std::vector<ScheduledTone> tones = {
        {100, 66, 2982},   // 400 Hz
        {300, 33, 596},    // 2002 Hz
        {500, 16, 32247},  // 37 Hz
        {700, 132, 1193},  // 1000 Hz
    };
    for (const ScheduledTone& t : tones) r.renderer.tone(t);
    r.render_all(r.renderer.step_sample(900));

    for (const ScheduledTone& t : tones) {
        SCOPED_TRACE(t.divisor);
        const double expected_hz = 1193180.0 / t.divisor;
        if (t.divisor < 30000) {
            EXPECT_NEAR(r.frequency(r.begin(t), r.end(t)), expected_hz, expected_hz * 0.005);
        }
        // Sounding from its first step to the end of its last, and a ramp's fade.
        std::int64_t first = -1, last = -1;
        for (std::int64_t i = r.begin(t) - 50; i < r.end(t) + 50; ++i) {
            if (r.samples[i] != 0.0f) {
                if (first < 0) first = i;
                last = i + 1;
            }
        }
        EXPECT_LE(std::abs(first - r.begin(t)), 1);
        EXPECT_LE(std::abs(last - (r.end(t) + r.ramp_samples - 1)), 1);
    }
    // 66 steps of 2048 / 1193180 s.
    EXPECT_NEAR(static_cast<double>(r.end(tones[0]) - r.begin(tones[0])),
                66.0 * 2048 * rate / 1193180, 1.0);
}

TEST(ToneRenderer, TonesAboveHearingAreSilence) {
    Rendered r;
    r.renderer.tone({10, 66, 18});  // play_tone(0, 2)
    r.renderer.tone({76, 16, 39});  // 29999 Hz
    r.renderer.tone({92, 1, 60});   // just under 20 kHz: heard
    r.render_all(r.renderer.step_sample(120));
    const auto [first, last] = r.sounding();
    EXPECT_EQ(first, r.renderer.step_sample(92) + 1);
    EXPECT_LE(last, r.renderer.step_sample(93) + r.ramp_samples + 1);
}

TEST(ToneRenderer, OneStepTonesBackToBackLeaveNoGap) {
    Rendered r;
    // A stretch of the loss sweep: one step each, alternating pitches.
    const std::int64_t first_step = 20, count = 200;
    for (std::int64_t i = 0; i < count; ++i) {
        const int frequency_hz =
            i % 2 == 0 ? 2000 + static_cast<int>(i) : 1500 + static_cast<int>(i);
        r.renderer.tone({first_step + i, 1, static_cast<std::uint16_t>(1193180 / frequency_hz)});
    }
    r.render_all(r.renderer.step_sample(first_step + count + 10));
    const std::int64_t from = r.renderer.step_sample(first_step) + r.ramp_samples;
    const std::int64_t to = r.renderer.step_sample(first_step + count);
    // No fade anywhere inside: the level of every step is the full one.
    for (std::int64_t step = first_step + 1; step < first_step + count; ++step) {
        float peak = 0.0f;
        for (std::int64_t i = r.renderer.step_sample(step); i < r.renderer.step_sample(step + 1);
             ++i)
            peak = std::max(peak, std::abs(r.samples[i]));
        ASSERT_GT(peak, 0.9f * ToneRenderer::default_volume) << step;
    }
    // A square wave is near zero only at its edges: never two samples running.
    for (std::int64_t i = from; i + 1 < to; ++i) {
        ASSERT_FALSE(std::abs(r.samples[i]) < 0.05f * ToneRenderer::default_volume &&
                     std::abs(r.samples[i + 1]) < 0.05f * ToneRenderer::default_volume)
            << i;
    }
    const auto [first, last] = r.sounding();
    EXPECT_EQ(last, r.renderer.step_sample(first_step + count) + r.ramp_samples - 1);
    EXPECT_LE(first, from);
}

TEST(ToneRenderer, StopsCutAndFade) {
    Rendered r;
    r.renderer.tone({10, 66, 2982});
    r.renderer.tone({76, 66, 1193});
    const Duration stop_at = step_time(40);
    r.renderer.stop(stop_at);
    r.render_all(r.renderer.step_sample(200));
    const auto [first, last] = r.sounding();
    EXPECT_EQ(last, r.renderer.sample_at(stop_at) + r.ramp_samples - 1);
    // The fade starts from nothing and grows no faster than the ramp.
    for (std::int64_t k = 0; k < r.ramp_samples; ++k) {
        EXPECT_LE(std::abs(r.samples[first + k]), ToneRenderer::default_volume *
                                                      static_cast<float>(k + 2) /
                                                      static_cast<float>(r.ramp_samples));
    }
}

TEST(ToneRenderer, NeverLouderThanItsVolume) {
    Rendered r;
    for (int i = 0; i < 50; ++i)
        r.renderer.tone({10 + i, 1, static_cast<std::uint16_t>(100 + 37 * i)});
    r.render_all(r.renderer.step_sample(80));
    float peak = 0.0f;
    for (const float s : r.samples) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, ToneRenderer::default_volume * 1.3f);
    EXPECT_GT(peak, ToneRenderer::default_volume * 0.9f);
}

}  // namespace
}  // namespace quimble
