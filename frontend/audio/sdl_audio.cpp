// SDL2 is loaded at run time, so the game runs (silently) where it is not installed.
// A build without the SDL headers takes audio_without_sdl.cpp instead.
#include "frontend/audio/sdl_audio.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "frontend/sdl/sdl_library.h"

namespace quimble {

namespace {

#define AUDIO_FUNCTIONS(X)   \
    X(SetHint)               \
    X(InitSubSystem)         \
    X(QuitSubSystem)         \
    X(GetCurrentAudioDriver) \
    X(OpenAudioDevice)       \
    X(PauseAudioDevice)      \
    X(CloseAudioDevice)

struct SdlApi {
    QUIMBLE_SDL_TABLE(AUDIO_FUNCTIONS)
};

// May be missing: only a tidy-up.
#define CLEANUP_FUNCTIONS(X) X(TLSCleanup)

struct CleanupApi {
    QUIMBLE_SDL_TABLE(CLEANUP_FUNCTIONS)
};

constexpr int wanted_rate_hz = 48000;
constexpr int wanted_frames = 480;  // 10 ms

// The device lives on a thread of its own: SDL probes sound servers for a tenth of a
// second or more where none runs. Closed, it is not merely paused: SDL's audio thread
// wakes for every buffer even while paused, and its ALSA hot-plug thread ten times a
// second while the subsystem is up, so resting quits the subsystem too.
class SdlSink final : public AudioSink {
public:
    SdlSink(const Clock& clock, const SdlApi& sdl)
        : sdl_(sdl), feed_(clock), keeper_([this] { keep(); }) {}

    ~SdlSink() override {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        keeper_.join();
    }

    void tone(const ScheduledTone& tone) override { feed_.tone(tone); }
    void stop(Duration at) override { feed_.stop(at); }
    void expect_tones(bool soon) override {
        {
            std::lock_guard lock(mutex_);
            wanted_ = soon;
        }
        changed_.notify_all();
    }

    AudioTiming timing() const { return feed_.timing(); }
    bool wait_open() {
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [this] { return failed_ || (wanted_ == open_); });
        return open_;
    }

private:
    void keep() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return quit_ || (!failed_ && wanted_ != open_); });
            if (quit_) break;
            const bool want = wanted_;
            lock.unlock();
            bool ok = true;
            if (want) {
                ok = open_device();
            } else {
                close_device();
            }
            lock.lock();
            open_ = want && ok;
            failed_ = !ok;  // a device that will not open is not asked again
            settled_.notify_all();
        }
        lock.unlock();
        close_device();
        // SDL keeps per-thread data (its error text) that it frees only for its own threads.
        if (const CleanupApi* cleanup = load_sdl_table<CleanupApi>()) cleanup->TLSCleanup();
    }

    bool open_device() {
        QuietStderr quiet;
        if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = wanted_rate_hz;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = wanted_frames;
        want.callback = &SdlSink::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The buffer's size is not left to the driver: SDL 2.26's dummy driver, allowed
        // to change it, hands the callback more bytes than its buffer holds. Held to
        // ours, SDL converts whatever the device does.
        device_ = sdl_.OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            sdl_.QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // The next opening asks the driver that worked, instead of probing them all again.
        if (driver_.empty()) {
            if (const char* name = sdl_.GetCurrentAudioDriver()) driver_ = name;
            if (!driver_.empty()) sdl_.SetHint(SDL_HINT_AUDIODRIVER, driver_.c_str());
        }
        feed_.start(have.freq, have.samples);
        sdl_.PauseAudioDevice(device_, 0);
        return true;
    }

    void close_device() {
        if (device_ == 0) return;
        QuietStderr quiet;
        sdl_.CloseAudioDevice(device_);
        device_ = 0;
        sdl_.QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void SDLCALL callback(void* self, Uint8* stream, int length) {
        static_cast<SdlSink*>(self)->feed_.fill(
            {stream, static_cast<std::size_t>(length > 0 ? length : 0)});
    }

    const SdlApi& sdl_;
    AudioFeed feed_;
    SDL_AudioDeviceID device_ = 0;  // the keeper's
    std::string driver_;            // the keeper's

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable settled_;
    bool wanted_ = false;
    bool open_ = false;
    bool failed_ = false;
    bool quit_ = false;
    std::thread keeper_;  // last: it starts when everything above is ready
};

}  // namespace

std::unique_ptr<AudioSink> open_audio(const Clock& clock) {
    QuietStderr quiet;
    const SdlApi* sdl = load_sdl_table<SdlApi>();
    if (sdl == nullptr) return nullptr;
    load_sdl_table<CleanupApi>();  // looked up here, before the device's thread runs
    // The terminal keeps its own SIGINT and SIGTERM handlers.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return std::make_unique<SdlSink>(clock, *sdl);
}

std::optional<AudioTiming> audio_timing(const AudioSink& sink) {
    if (const auto* sdl = dynamic_cast<const SdlSink*>(&sink)) return sdl->timing();
    return std::nullopt;
}

bool wait_for_device(AudioSink& sink) {
    auto* sdl = dynamic_cast<SdlSink*>(&sink);
    return sdl != nullptr && sdl->wait_open();
}

}  // namespace quimble
