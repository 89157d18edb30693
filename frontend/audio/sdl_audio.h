// PC-speaker sound through SDL2's audio subsystem (no window needed).
#pragma once

#include <memory>
#include <optional>

#include "console/audio_sink.h"
#include "console/clock.h"
#include "frontend/audio/audio_feed.h"

namespace quimble {

// A sink for the default audio device, if SDL can be had; nullptr when not, and the
// game then runs silently with the same timing. Nothing is opened yet: the device is
// opened on a thread of its own when tones are expected and closed again when none
// can come soon, so neither the game nor its first frame waits for it. Writes nothing
// to the terminal, and leaves the signal handlers alone.
std::unique_ptr<AudioSink> open_audio(const Clock& clock);

// For a sink made by open_audio; nullopt for any other.
std::optional<AudioTiming> audio_timing(const AudioSink& sink);
// Waits until the sink's device is open or has failed to open (for measurements and
// tests); whether it is open.
bool wait_for_device(AudioSink& sink);

}  // namespace quimble
