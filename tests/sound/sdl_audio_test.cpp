// Opening the real sink: silent on the terminal whether or not a device opens.
#include "frontend/audio/sdl_audio.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace quimble {
namespace {

// A temporary file of this process alone: ctest runs the tests of this file side by side.
std::filesystem::path temp_file(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("quimble_" + name + "_" + std::to_string(::getpid()));
}

// Everything written to fd 2 while it lives.
class CapturedStderr {
public:
    CapturedStderr() : path_(temp_file("sound_stderr")) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~CapturedStderr() {
        restore();
        std::filesystem::remove(path_);
    }
    std::string text() {
        restore();
        std::string s;
        if (FILE* f = std::fopen(path_.c_str(), "r")) {
            char buffer[256];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                s.append(buffer, n);
            std::fclose(f);
        }
        return s;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::filesystem::path path_;
    int saved_ = -1;
};

bool sdl_installed() {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    dlclose(library);
    return true;
}

// Drivers that find nothing here; ALSA in particular complains on stderr.
TEST(OpenAudio, NoDeviceMeansSilenceAndNoNoise) {
    if (!sdl_installed()) GTEST_SKIP() << "SDL2 is not installed";
    for (const char* driver : {"alsa", "no_such_driver"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        RealClock clock;
        CapturedStderr captured;
        bool opened = false;
        {
            const auto sink = open_audio(clock);
            ASSERT_NE(sink, nullptr) << "SDL is there: the device is tried when tones come";
            sink->expect_tones(true);
            opened = wait_for_device(*sink);
            sink->tone({step_at(clock.now()) + 1, 10, 2982});
        }
        const std::string noise = captured.text();
        if (opened) GTEST_SKIP() << "a real device opened with " << driver;
        EXPECT_EQ(noise, "");
    }
    unsetenv("SDL_AUDIODRIVER");
}

// Opens the sink on SDL's disk driver into a file of this process; nullptr (and the
// driver unset) where SDL or the driver is missing.
std::unique_ptr<AudioSink> disk_sink(const Clock& clock, const std::filesystem::path& file) {
    if (!sdl_installed()) return nullptr;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    auto sink = open_audio(clock);
    if (sink != nullptr) {
        sink->expect_tones(true);
        if (!wait_for_device(*sink)) sink.reset();
    }
    if (sink == nullptr) unsetenv("SDL_AUDIODRIVER");
    return sink;
}

TEST(OpenAudio, NothingOpensUntilTonesAreExpected) {
    if (!sdl_installed()) GTEST_SKIP() << "SDL2 is not installed";
    const auto file = temp_file("sound_lazy");
    std::filesystem::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    RealClock clock;
    {
        auto sink = open_audio(clock);
        ASSERT_NE(sink, nullptr);
        EXPECT_FALSE(std::filesystem::exists(file)) << "opened before any tone was expected";
        sink->expect_tones(true);
        if (!wait_for_device(*sink)) GTEST_SKIP() << "this SDL has no disk driver";
        EXPECT_TRUE(std::filesystem::exists(file));
        sink->expect_tones(false);
        EXPECT_FALSE(wait_for_device(*sink)) << "closed again";
        sink->expect_tones(true);
        EXPECT_TRUE(wait_for_device(*sink)) << "and opened once more";
        EXPECT_EQ(audio_timing(*sink)->opens, 2);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(file);
}

TEST(OpenAudio, DiskDriverOpensWithASmallLatency) {
    const auto file = temp_file("sound_disk");
    RealClock clock;
    CapturedStderr captured;
    {
        auto sink = disk_sink(clock, file);
        if (sink == nullptr) GTEST_SKIP() << "no SDL disk driver";
        sink->tone({step_at(clock.now()) + 1, 10, 2982});
        const auto timing = audio_timing(*sink);
        ASSERT_TRUE(timing);
        EXPECT_GT(timing->sample_rate_hz, 0);
        EXPECT_GT(timing->buffer_frames, 0);
        EXPECT_LE(timing->latency, std::chrono::milliseconds(30));
    }
    EXPECT_EQ(captured.text(), "");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(file);
}

// SDL 2.26's dummy driver, when allowed to change the buffer's size, hands the callback
// more bytes than its buffer holds: the sanitizer build sees the overrun, the release
// build aborts on closing. The sink holds SDL to its own size.
TEST(OpenAudio, DummyDriverPlaysAndClosesCleanly) {
    if (!sdl_installed()) GTEST_SKIP() << "SDL2 is not installed";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RealClock clock;
    {
        auto sink = open_audio(clock);
        ASSERT_NE(sink, nullptr);
        sink->expect_tones(true);
        if (!wait_for_device(*sink)) GTEST_SKIP() << "this SDL has no dummy driver";
        sink->tone({step_at(clock.now()) + 1, 200, 2982});
        // Several callbacks, each rendering the tone; the wait is bounded, not timed.
        for (int i = 0; i < 500 && audio_timing(*sink)->callbacks < 5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(audio_timing(*sink)->callbacks, 5);
    }
    unsetenv("SDL_AUDIODRIVER");
}

// A game left waiting for days: the console's clock is far from its start.
class LateClock final : public Clock {
public:
    Duration now() const override { return real_.now() + std::chrono::hours(100); }
    void sleep_until(Duration) override {}
    LocalTime local_time() const override { return real_.local_time(); }

private:
    RealClock real_;
};

TEST(OpenAudio, DiskDriverKeepsTheLagAfterDaysOfPlay) {
    const auto file = temp_file("sound_disk_late");
    LateClock clock;
    {
        auto sink = disk_sink(clock, file);
        if (sink == nullptr) GTEST_SKIP() << "no SDL disk driver";
        // The lag is measured from the second callback on; the disk driver paces them
        // at the buffer's length. The wait is bounded; the values are not timed.
        std::optional<AudioTiming> timing;
        for (int i = 0; i < 500 && (!timing || timing->callbacks < 3); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            timing = audio_timing(*sink);
        }
        ASSERT_TRUE(timing);
        ASSERT_GE(timing->callbacks, 3);
        EXPECT_GE(timing->min_lag, Duration{0});
        EXPECT_LE(timing->max_lag, std::chrono::seconds(1));
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace quimble
