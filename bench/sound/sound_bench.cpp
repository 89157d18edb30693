// The loss screen's sweep on the real clock: how long its 2300 one-step tones take,
// whether any gap opens between them, and, through SDL's disk driver, how far the
// rendered sound lags the console's clock and what the samples hold.
//
//   sound_bench            the sweep without sound, then with the disk driver
//   sound_bench --quiet    without sound only
//   sound_bench --busy N   the same with N other processes spinning meanwhile
//
// Before the sweep come the five tile tones of a scored attempt (66 steps of tone,
// 132 of silence each): their period in the recorded file is the file's own measure
// of 198 steps, so the sweep's length is measured in steps whatever the device's rate.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "frontend/audio/sdl_audio.h"
#include "frontend/audio/tone_renderer.h"

using namespace quimble;
using namespace std::chrono_literals;

namespace {

// Shows nothing, reads no keys: only sleeps, as the terminal does between frames.
class SleepingBackend final : public Backend {
public:
    explicit SleepingBackend(Clock& clock) : clock_(clock) {}
    void pump(const Display&, Keyboard&, Duration deadline) override {
        clock_.sleep_until(deadline);
        const Duration late = clock_.now() - deadline;
        if (late > latest) latest = late;
        if (late > std::chrono::milliseconds(1)) ++late_wakes;
    }
    Duration latest{0};  // the latest wake
    int late_wakes = 0;  // by more than a millisecond
    bool interactive() const override { return false; }
    void finish(const Display&) override {}

private:
    Clock& clock_;
};

// Keeps every scheduled tone and passes it on.
class Tap final : public AudioSink {
public:
    explicit Tap(AudioSink* next) : next_(next) {}
    void tone(const ScheduledTone& t) override {
        tones.push_back(t);
        if (next_ != nullptr) next_->tone(t);
        // The sweep's first tone is appended as it starts.
        if (tones.size() == 11 && next_ != nullptr) eased_at_sweep = eased();
    }
    std::int64_t eased() const {
        const auto timing = next_ == nullptr ? std::nullopt : audio_timing(*next_);
        return timing ? timing->eased_samples : 0;
    }
    std::int64_t eased_at_sweep = 0;
    void stop(Duration at) override {
        if (next_ != nullptr) next_->stop(at);
    }
    std::vector<ScheduledTone> tones;

private:
    AudioSink* next_;
};

double seconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

void loss_sweep(Console& console) {
    for (int x = 1999; x >= 19; x -= 90) {
        for (int j = 1; j <= 50; ++j) {
            console.play_tone(50 + j + x, 0.04f);
            console.play_tone(48 + 3 * j + x, 0.025f);
        }
    }
}

struct SweepResult {
    std::int64_t first_step, end_step, gap_steps;
    Duration call_time;
    Duration latest_wake;
    int late_wakes;
    std::int64_t eased_in_sweep;  // samples the sink skipped while the sweep was rendered
};

SweepResult run_sweep(RealClock& clock, AudioSink* sink, std::vector<ScheduledTone>* tones) {
    SleepingBackend backend(clock);
    Tap tap(sink);
    Console console(clock, backend, &tap);
    // The device is opened as the game opens it, well before the tones (at the first
    // letter of a guess): a second of silence first, then the tiles of a scored
    // attempt, each heard on its own, to find in the samples.
    console.wait_until(clock.now() + 1s);
    for (int tile = 0; tile < 5; ++tile) {
        console.play_tone(400, 2);
        console.play_tone(29999, 4);
    }
    const std::size_t sweep_from = 10;
    loss_sweep(console);
    const Duration returned = clock.now();
    const std::int64_t end = tap.tones.back().start_step + tap.tones.back().steps;
    // The sink renders 20 ms behind the clock.
    console.wait_until(step_time(end) + 20ms);
    const std::int64_t eased_in_sweep = tap.eased() - tap.eased_at_sweep;
    console.wait_until(step_time(end) + 200ms);
    console.stop_tones();

    // From the moment the sweep's first tone starts to the return of its last call.
    SweepResult r{tap.tones[sweep_from].start_step,
                  end,
                  0,
                  returned - step_time(tap.tones[sweep_from].start_step),
                  backend.latest,
                  backend.late_wakes,
                  eased_in_sweep};
    for (std::size_t i = sweep_from + 1; i < tap.tones.size(); ++i) {
        const ScheduledTone& before = tap.tones[i - 1];
        r.gap_steps += tap.tones[i].start_step - (before.start_step + before.steps);
    }
    if (tones != nullptr) *tones = tap.tones;
    return r;
}

void print_sweep(const char* title, const SweepResult& r) {
    const std::int64_t steps = r.end_step - r.first_step;
    std::printf("%s\n", title);
    std::printf("  sweep: %lld steps (%.4f s), gaps %lld steps, %+.3f %% against 2300\n",
                static_cast<long long>(steps), seconds(step_time(steps)),
                static_cast<long long>(r.gap_steps),
                100.0 * static_cast<double>(steps - 2300) / 2300.0);
    std::printf("  the last call returned %.4f s after the first tone started (%.4f s due)\n",
                seconds(r.call_time), seconds(step_time(2297)));
    std::printf("  the latest wake from a sleep: %.3f ms; %d wakes more than 1 ms late\n",
                1e3 * seconds(r.latest_wake), r.late_wakes);
}

// Runs of sound and of silence in the disk driver's samples.
void analyse(const std::filesystem::path& file, const AudioTiming& timing,
             const std::vector<ScheduledTone>& tones, std::int64_t eased_in_sweep) {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> s;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(v);
    const int rate = timing.sample_rate_hz;
    std::printf("  disk file: %zu samples at %d Hz (%.3f s)\n", s.size(), rate,
                static_cast<double>(s.size()) / rate);

    // Sounding stretches, split at silences of more than a millisecond.
    struct Run {
        std::size_t begin, end;
    };
    std::vector<Run> runs;
    const std::size_t quiet_limit = static_cast<std::size_t>(rate / 1000);
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0.0f) ++i;
        if (i == s.size()) break;
        Run run{i, i};
        std::size_t quiet = 0;
        for (; i < s.size() && quiet <= quiet_limit; ++i) {
            if (s[i] == 0.0f) {
                ++quiet;
            } else {
                quiet = 0;
                run.end = i + 1;
            }
        }
        runs.push_back(run);
    }
    std::printf("  sounding stretches (split at a silence over 1 ms): %zu\n", runs.size());
    if (runs.size() < 6) return;
    (void)tones;
    // The tiles' onsets, 198 steps apart on the console's clock: the file's own measure.
    const double period = static_cast<double>(runs[4].begin - runs[0].begin) / 4.0;
    const double step_samples = period / 198.0;
    std::printf("    tile period in the file: %.1f samples (%.1f due at %d Hz)\n", period,
                198.0 * 2048.0 * rate / 1193180.0, rate);
    // The sweep: from its first sound to its last, every silence within it counted.
    std::size_t longest_quiet = 0;
    for (std::size_t r = 6; r < runs.size(); ++r)
        longest_quiet = std::max(longest_quiet, runs[r].begin - runs[r - 1].end);
    std::size_t quiet = 0;
    std::size_t longest_inside = 0;
    for (std::size_t k = runs[5].begin; k < runs.back().end; ++k) {
        quiet = s[k] == 0.0f ? quiet + 1 : 0;
        longest_inside = std::max(longest_inside, quiet);
    }
    const double sweep_steps = static_cast<double>(runs.back().end - runs[5].begin) / step_samples;
    std::printf("    sweep: %zu stretch(es); longest silence within it %.3f ms\n", runs.size() - 5,
                1e3 * static_cast<double>(longest_inside) / rate);
    std::printf("    sweep length: %.1f steps by the tile period (%+.3f %% against 2300)\n",
                sweep_steps, 100.0 * (sweep_steps - 2300.0) / 2300.0);
    // The disk driver's own pace is uneven, and the sink follows the system's clock by
    // skipping samples where the device falls behind: counted back in, the sweep's
    // samples are its length on the console's clock.
    const double due = 2300.0 * 2048.0 * rate / 1193180.0;
    const double length = static_cast<double>(
        runs.back().end - runs[5].begin - (ToneRenderer(rate).ramp_samples() - 1) + eased_in_sweep);
    std::printf("    sweep length: %.0f samples with the %lld skipped in it, %.0f due (%+.3f %%)\n",
                length, static_cast<long long>(eased_in_sweep), due, 100.0 * (length - due) / due);
}

// Other processes that keep every core busy while the sweep runs.
class Spinners {
public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long n = 0;
                for (;;) n = n + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() {
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool quiet_only = argc > 1 && std::string(argv[1]) == "--quiet";
    const int busy = argc > 2 && std::string(argv[1]) == "--busy" ? std::atoi(argv[2]) : 0;
    RealClock clock;
    if (busy > 0) std::printf("with %d other processes spinning\n", busy);
    Spinners spinners(busy);

    for (int run = 1; run <= 3; ++run) {
        const std::string title = "without sound, run " + std::to_string(run);
        print_sweep(title.c_str(), run_sweep(clock, nullptr, nullptr));
    }
    if (quiet_only) return 0;

    const auto file = std::filesystem::temp_directory_path() / "quimble_sound_bench.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const Duration opened = clock.now();
    auto sink = open_audio(clock);
    if (sink != nullptr) {
        sink->expect_tones(true);
        if (!wait_for_device(*sink)) sink.reset();
    }
    if (sink == nullptr) {
        std::printf("no disk driver: nothing more to measure\n");
        return 0;
    }
    std::vector<ScheduledTone> tones;
    const SweepResult r = run_sweep(clock, sink.get(), &tones);
    const AudioTiming timing = *audio_timing(*sink);
    const Duration closed = clock.now();
    sink.reset();  // closes the file
    print_sweep("with the disk driver", r);
    std::printf("  device: %d Hz, %d frames a buffer; latency aimed at %.2f ms\n",
                timing.sample_rate_hz, timing.buffer_frames, 1e3 * seconds(timing.latency));
    std::printf(
        "  lag from the console's clock to the device: %.2f to %.2f ms over %lld callbacks, "
        "%lld hard re-anchors\n",
        1e3 * seconds(timing.min_lag), 1e3 * seconds(timing.max_lag),
        static_cast<long long>(timing.callbacks), static_cast<long long>(timing.reanchors));
    std::printf("  eased by %lld samples in all (skipped where the device ran slow)\n",
                static_cast<long long>(timing.eased_samples));
    std::printf(
        "  the device took %.3f s of samples in %.3f s (%+.2f %%)\n",
        static_cast<double>(timing.callbacks) * timing.buffer_frames / timing.sample_rate_hz,
        seconds(closed - opened),
        100.0 * (static_cast<double>(timing.callbacks) * timing.buffer_frames /
                     timing.sample_rate_hz / seconds(closed - opened) -
                 1.0));
    analyse(file, timing, tones, r.eased_in_sweep);
    std::filesystem::remove(file);
    return 0;
}
