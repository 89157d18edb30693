// The sound of a build without the SDL headers: always silent.
#include "frontend/audio/sdl_audio.h"

namespace quimble {

std::unique_ptr<AudioSink> open_audio(const Clock&) {
    return nullptr;
}
std::optional<AudioTiming> audio_timing(const AudioSink&) {
    return std::nullopt;
}
bool wait_for_device(AudioSink&) {
    return false;
}

}  // namespace quimble
