// What a sound device's callback plays: the record of scheduled tones and stops, placed
// on the device's samples a fixed lag behind the console's clock.
//
// The game's thread records; the device's thread fills. The record outlives the device,
// so a device opened (again) late still plays what is due from then on, and a device
// that hands over a buffer of any length gets exactly that many bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "console/clock.h"
#include "console/tone_queue.h"
#include "frontend/audio/tone_renderer.h"

namespace quimble {

// How the feed has placed the console's clock on the device, for measurements.
// The lag is the time from a sample's moment on the console's clock to the moment it
// is handed to the device; what the device itself buffers comes on top.
struct AudioTiming {
    int sample_rate_hz = 0;
    int buffer_frames = 0;
    Duration latency{0};  // the lag aimed at
    Duration min_lag{0};  // over the callbacks after the first
    Duration max_lag{0};
    std::int64_t callbacks = 0;
    std::int64_t reanchors = 0;      // hard jumps of the time mapping, the first included
    std::int64_t eased_samples = 0;  // the gentle corrections, summed (+ skipped, - repeated)
    std::int64_t opens = 0;          // devices started on this feed
};

class AudioFeed {
public:
    explicit AudioFeed(const Clock& clock) : clock_(clock) {}

    // From the game's thread.
    void tone(const ScheduledTone& tone);
    void stop(Duration at);

    // A device opened with these values, not yet running: the next fill places the
    // clock anew, and what is recorded and not yet over is rendered from there.
    void start(int sample_rate_hz, int buffer_frames);
    // From the device's thread, between start() and the device's close: mono 32-bit
    // float samples; a tail shorter than a sample is zeroed.
    void fill(std::span<std::uint8_t> bytes);

    AudioTiming timing() const;

private:
    struct Event {
        ScheduledTone tone;
        Duration stop_at;
        bool is_stop;
        Duration over_at;  // after this it can no longer sound
    };
    void record(const Event& e);
    void apply(const Event& e);

    const Clock& clock_;
    mutable std::mutex mutex_;
    std::deque<Event> history_;   // what may still sound
    std::vector<Event> pending_;  // recorded since the last fill
    AudioTiming timing_;

    // The device thread's own.
    std::optional<ToneRenderer> renderer_;
    std::vector<Event> taken_;
    std::vector<float> samples_;
    std::int64_t next_sample_ = 0;
    double drift_ = 0.0;
    bool anchored_ = false;
};

}  // namespace quimble
