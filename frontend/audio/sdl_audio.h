// PC-speaker sound through SDL2's audio subsystem (no window needed).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "console/audio_sink.h"
#include "console/clock.h"

namespace quimble {

// Opens the default audio device, if there is one; nullptr when SDL or a device is
// not to be had, and the game then runs silently with the same timing. Writes
// nothing to the terminal, and leaves the signal handlers alone.
std::unique_ptr<AudioSink> open_audio(const Clock& clock);

// How an open sink has placed the console's clock on the device, for measurements.
// The lag is the time from a sample's moment on the console's clock to the moment it
// is handed to the device; what the device itself buffers comes on top.
struct AudioTiming {
    int sample_rate = 0;
    int buffer_frames = 0;
    Duration latency{0};  // the lag aimed at
    Duration min_lag{0};  // over the callbacks after the first
    Duration max_lag{0};
    std::int64_t callbacks = 0;
    std::int64_t reanchors = 0;      // hard jumps of the time mapping, the first included
    std::int64_t eased_samples = 0;  // the gentle corrections, summed (+ skipped, - repeated)
};
// For a sink made by open_audio; nullopt for any other.
std::optional<AudioTiming> audio_timing(const AudioSink& sink);

}  // namespace quimble
