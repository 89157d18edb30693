// The game's thread appends tones under a lock; the device's callback maps its samples
// onto the console's clock, a buffer and a margin behind it, and renders that span.
#include "frontend/audio/audio_feed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quimble {

namespace {

// Beyond a buffer's length, the margin for callbacks that come early and for tones
// appended a little after their step (the console's catch-up for late wake-ups).
constexpr Duration latency_margin = std::chrono::milliseconds(20);
// A mapping this far off is set anew (a stall, a suspended machine); less is eased back.
constexpr Duration hard_limit = std::chrono::milliseconds(40);
constexpr Duration dead_band = std::chrono::milliseconds(1);
// Kept after a tone ends, for a device started late and for the easing back.
constexpr Duration history_keep = std::chrono::seconds(1);

}  // namespace

void AudioFeed::record(const Event& e) {
    std::lock_guard lock(mutex_);
    const Duration now = clock_.now();
    while (!history_.empty() && history_.front().over_at + history_keep < now) history_.pop_front();
    history_.push_back(e);
    pending_.push_back(e);
}

void AudioFeed::tone(const ScheduledTone& tone) {
    record({tone, Duration{0}, false, step_time(tone.start_step + tone.steps)});
}

void AudioFeed::stop(Duration at) {
    record({{}, at, true, at});
}

void AudioFeed::apply(const Event& e) {
    if (e.is_stop) {
        renderer_->stop(e.stop_at);
    } else {
        renderer_->tone(e.tone);
    }
}

void AudioFeed::start(int sample_rate_hz, int buffer_frames) {
    std::lock_guard lock(mutex_);
    renderer_.emplace(sample_rate_hz);
    for (const Event& e : history_) apply(e);
    pending_.clear();
    anchored_ = false;
    timing_.sample_rate_hz = sample_rate_hz;
    timing_.buffer_frames = buffer_frames;
    timing_.latency = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(
                          static_cast<double>(buffer_frames) / sample_rate_hz)) +
                      latency_margin;
    ++timing_.opens;
}

void AudioFeed::fill(std::span<std::uint8_t> bytes) {
    const std::size_t count = bytes.size() / sizeof(float);
    samples_.resize(count);
    Duration latency;
    {
        std::lock_guard lock(mutex_);
        taken_.swap(pending_);
        latency = timing_.latency;
    }
    for (const Event& e : taken_) apply(e);
    taken_.clear();

    const Duration now = clock_.now();
    const int rate = renderer_->sample_rate_hz();
    const std::int64_t ideal = renderer_->sample_at(now - latency);
    const std::int64_t error = ideal - next_sample_;
    std::int64_t reanchors = 0;
    std::int64_t eased = 0;
    if (!anchored_ || std::abs(error) > renderer_->sample_at(hard_limit)) {
        next_sample_ = ideal;
        drift_ = 0.0;
        anchored_ = true;
        reanchors = 1;
    } else {
        // Callbacks come unevenly; only a lasting difference between the device's
        // rate and the clock's moves the mapping, a few samples at a time.
        drift_ += (static_cast<double>(error) - drift_) / 16.0;
        if (std::abs(drift_) > static_cast<double>(renderer_->sample_at(dead_band))) {
            const double most = std::max<double>(1, static_cast<double>(count) / 32);
            const auto step = static_cast<std::int64_t>(std::clamp(drift_ / 8.0, -most, most));
            next_sample_ += step;
            eased = step;
            drift_ -= static_cast<double>(step);
        }
    }

    renderer_->render(next_sample_, samples_);
    if (count > 0) std::memcpy(bytes.data(), samples_.data(), count * sizeof(float));
    for (std::size_t i = count * sizeof(float); i < bytes.size(); ++i) bytes[i] = 0;
    // Split, as sample_at does: the product overflows after some 50 hours at 48 kHz.
    const Duration sample_time = std::chrono::seconds(next_sample_ / rate) +
                                 Duration{next_sample_ % rate * 1'000'000'000 / rate};
    const Duration lag = now - sample_time;
    next_sample_ += static_cast<std::int64_t>(count);

    std::lock_guard lock(mutex_);
    const bool first = reanchors == 1 && timing_.callbacks == 0;
    if (!first && (timing_.callbacks <= 1 || lag < timing_.min_lag)) timing_.min_lag = lag;
    if (!first && (timing_.callbacks <= 1 || lag > timing_.max_lag)) timing_.max_lag = lag;
    ++timing_.callbacks;
    timing_.reanchors += reanchors;
    timing_.eased_samples += eased;
}

AudioTiming AudioFeed::timing() const {
    std::lock_guard lock(mutex_);
    return timing_;
}

}  // namespace quimble
