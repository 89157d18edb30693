// PC-speaker sound through SDL2's audio subsystem (no window needed).
#pragma once

#include <memory>

#include "console/audio_sink.h"
#include "console/clock.h"

namespace quimble {

// Opens the default audio device, if there is one; nullptr when SDL or a device is
// not to be had, and the game then runs silently with the same timing. Writes
// nothing to the terminal, and leaves the signal handlers alone.
std::unique_ptr<AudioSink> open_audio(const Clock& clock);

}  // namespace quimble
