// SDL2 is loaded at run time, so the game runs (silently) where it is not installed.
#include "frontend/audio/sdl_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "frontend/audio/tone_renderer.h"
#include "frontend/sdl/sdl_library.h"

namespace quimble {

#ifdef QUIMBLE_HAVE_SDL_HEADERS

namespace {

struct SdlApi {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
};

const SdlApi* load_sdl() {
    static const std::optional<SdlApi> api = []() -> std::optional<SdlApi> {
        SdlApi a;
        if (find_sdl_function("SDL_SetHint", a.SetHint) &&
            find_sdl_function("SDL_InitSubSystem", a.InitSubSystem) &&
            find_sdl_function("SDL_QuitSubSystem", a.QuitSubSystem) &&
            find_sdl_function("SDL_OpenAudioDevice", a.OpenAudioDevice) &&
            find_sdl_function("SDL_PauseAudioDevice", a.PauseAudioDevice) &&
            find_sdl_function("SDL_CloseAudioDevice", a.CloseAudioDevice))
            return a;
        return std::nullopt;
    }();
    return api ? &*api : nullptr;
}

constexpr int wanted_rate = 48000;
constexpr int wanted_frames = 480;  // 10 ms
// Beyond a buffer's length, the margin for callbacks that come early.
constexpr Duration latency_margin = std::chrono::milliseconds(5);
// A mapping this far off is set anew (a stall, a suspended machine); less is eased back.
constexpr Duration hard_limit = std::chrono::milliseconds(40);
constexpr Duration dead_band = std::chrono::milliseconds(1);

class SdlSink final : public AudioSink {
public:
    SdlSink(const Clock& clock, const SdlApi& sdl) : clock_(clock), sdl_(sdl) {}

    ~SdlSink() override {
        QuietStderr quiet;
        if (device_ != 0) sdl_.CloseAudioDevice(device_);
        sdl_.QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open() {
        SDL_AudioSpec want{};
        want.freq = wanted_rate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = wanted_frames;
        want.callback = &SdlSink::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ =
            sdl_.OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (device_ == 0) return false;
        renderer_.emplace(have.freq);
        timing_.sample_rate = have.freq;
        timing_.buffer_frames = have.samples;
        timing_.latency = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(
                              static_cast<double>(have.samples) / have.freq)) +
                          latency_margin;
        sdl_.PauseAudioDevice(device_, 0);
        return true;
    }

    void tone(const ScheduledTone& tone) override {
        std::lock_guard lock(mutex_);
        pending_.push_back({tone, Duration{0}, false});
    }
    void stop(Duration at) override {
        std::lock_guard lock(mutex_);
        pending_.push_back({{}, at, true});
    }

    AudioTiming timing() const {
        std::lock_guard lock(mutex_);
        return timing_;
    }

private:
    struct Event {
        ScheduledTone tone;
        Duration stop_at;
        bool is_stop;
    };

    static void SDLCALL callback(void* self, Uint8* stream, int length) {
        static_cast<SdlSink*>(self)->fill(reinterpret_cast<float*>(stream),
                                          length / static_cast<int>(sizeof(float)));
    }

    void fill(float* out, int count) {
        {
            std::lock_guard lock(mutex_);
            taken_.swap(pending_);
        }
        for (const Event& e : taken_) {
            if (e.is_stop) {
                renderer_->stop(e.stop_at);
            } else {
                renderer_->tone(e.tone);
            }
        }
        taken_.clear();

        const Duration now = clock_.now();
        const int rate = renderer_->sample_rate();
        const std::int64_t ideal = renderer_->sample_at(now - timing_.latency);
        const std::int64_t error = ideal - next_sample_;
        const std::int64_t hard = renderer_->sample_at(hard_limit);
        std::int64_t reanchors = 0;
        std::int64_t eased = 0;
        if (!anchored_ || std::abs(error) > hard) {
            next_sample_ = ideal;
            drift_ = 0.0;
            anchored_ = true;
            reanchors = 1;
        } else {
            // Callbacks come unevenly; only a lasting difference between the device's
            // rate and the clock's moves the mapping, a few samples at a time.
            drift_ += (static_cast<double>(error) - drift_) / 16.0;
            if (std::abs(drift_) > static_cast<double>(renderer_->sample_at(dead_band))) {
                const double most = std::max(1, count / 32);
                const auto step = static_cast<std::int64_t>(std::clamp(drift_ / 8.0, -most, most));
                next_sample_ += step;
                eased = step;
                drift_ -= static_cast<double>(step);
            }
        }

        std::span<float> samples(out, static_cast<std::size_t>(count));
        renderer_->render(next_sample_, samples);
        // Split, as sample_at does: the product overflows after some 50 hours at 48 kHz.
        const Duration sample_time = std::chrono::seconds(next_sample_ / rate) +
                                     Duration{next_sample_ % rate * 1'000'000'000 / rate};
        const Duration lag = now - sample_time;
        next_sample_ += count;

        std::lock_guard lock(mutex_);
        if (timing_.callbacks == 1 || (timing_.callbacks > 1 && lag < timing_.min_lag))
            timing_.min_lag = lag;
        if (timing_.callbacks == 1 || (timing_.callbacks > 1 && lag > timing_.max_lag))
            timing_.max_lag = lag;
        ++timing_.callbacks;
        timing_.reanchors += reanchors;
        timing_.eased_samples += eased;
    }

    const Clock& clock_;
    const SdlApi& sdl_;
    SDL_AudioDeviceID device_ = 0;
    std::optional<ToneRenderer> renderer_;

    mutable std::mutex mutex_;
    std::vector<Event> pending_;  // from the game's thread
    AudioTiming timing_;

    // The callback's own.
    std::vector<Event> taken_;
    std::int64_t next_sample_ = 0;
    double drift_ = 0.0;
    bool anchored_ = false;
};

}  // namespace

std::unique_ptr<AudioSink> open_audio(const Clock& clock) {
    QuietStderr quiet;
    const SdlApi* sdl = load_sdl();
    if (sdl == nullptr) return nullptr;
    // The terminal keeps its own SIGINT and SIGTERM handlers.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto sink = std::make_unique<SdlSink>(clock, *sdl);  // quits the subsystem if dropped
    if (!sink->open()) return nullptr;
    return sink;
}

std::optional<AudioTiming> audio_timing(const AudioSink& sink) {
    if (const auto* sdl = dynamic_cast<const SdlSink*>(&sink)) return sdl->timing();
    return std::nullopt;
}

#else  // built without the SDL headers: always silent

std::unique_ptr<AudioSink> open_audio(const Clock&) {
    return nullptr;
}
std::optional<AudioTiming> audio_timing(const AudioSink&) {
    return std::nullopt;
}

#endif

}  // namespace quimble
