// The browser side of the page lives in page.js (Module.page); the EM_JS functions
// below are the only ways across.
#include "frontend/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "frontend/web/browser_keys.h"
#include "frontend/web/web_words.h"
#include "frontend/window/page_renderer.h"

// clang-format off
EM_JS(void, page_setup, (int width, int height), { Module.page.setup(width, height); });
EM_ASYNC_JS(void, page_wait, (double ms), { await Module.page.wait(ms); });
EM_ASYNC_JS(void, page_wait_replay, (), { await Module.page.waitForReplay(); });
EM_JS(void, page_present, (const void* rgba, int width, int first_row, int rows), {
    const at = rgba + first_row * width * 4;
    Module.page.present(new Uint8ClampedArray(HEAPU8.buffer, at, rows * width * 4), width,
                        first_row, rows);
});
EM_JS(void, page_finished, (), { Module.page.finished(); });
EM_JS(void, page_note, (const char* text), { Module.page.note(UTF8ToString(text)); });
EM_JS(int, page_audio_state, (), { return Module.page.audioState(); });
EM_JS(double, page_audio_sample, (), { return Module.page.audioSample(); });
EM_JS(void, page_audio_play, (const float* samples, int count, double at_sample),
      { Module.page.audioPlay(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), at_sample); });
EM_JS(void, page_audio_suspend, (), { Module.page.audioSuspend(); });
EM_JS(void, page_audio_resume, (), { Module.page.audioResume(); });
EM_JS(void, page_wake, (), { Module.page.wake(); });
// clang-format on

namespace quimble {

namespace {

std::deque<KeyEvent>& arrived_keys() {
    static std::deque<KeyEvent> keys;
    return keys;
}

// Milliseconds to wait for `d`, rounded up so that a wait never ends just short of
// its deadline; a far deadline waits for a key only.
double wait_ms(Duration d) {
    constexpr Duration far = std::chrono::hours(1);
    if (d >= far) return INFINITY;
    return std::ceil(std::chrono::duration<double, std::milli>(d).count() * 1000.0) / 1000.0;
}

enum AudioState { audio_none = 0, audio_running = 1, audio_suspended = 2 };

}  // namespace

void web_key_arrived(KeyEvent key) {
    arrived_keys().push_back(key);
    page_wake();
}

void web_forget_keys() {
    arrived_keys().clear();
}

void web_wait_for_replay() {
    page_wait_replay();
}

void web_note(const char* text) {
    page_note(text);
}

// The clock.

WebClock::WebClock() : start_ms_(emscripten_get_now()) {}

Duration WebClock::now() const {
    return std::chrono::duration_cast<Duration>(
        std::chrono::duration<double, std::milli>(emscripten_get_now() - start_ms_));
}

void WebClock::sleep_until(Duration t) {
    // The C library's sleeps spin here and take a deadline for a duration.
    for (Duration now = this->now(); now < t; now = this->now()) page_wait(wait_ms(t - now));
}

LocalTime WebClock::local_time() const {
    return system_local_time();
}

// The sound.

WebAudio::WebAudio(const Clock& clock)
    : clock_(clock),
      renderer_(sample_rate_hz),
      buffer_(static_cast<std::size_t>(sample_rate_hz / 10)) {}

void WebAudio::tone(const ScheduledTone& tone) {
    renderer_.tone(tone);
    sound_until_ = std::max(sound_until_, step_time(tone.start_step + tone.steps));
}

void WebAudio::stop(Duration at) {
    renderer_.stop(at);
    sound_until_ = std::min(sound_until_, std::max(at, clock_.now()));
}

Duration WebAudio::next_service(Duration now) const {
    if (now < sound_until_ + latency) return now + service_interval;
    if (now < sound_until_ + linger) return sound_until_ + linger;  // to suspend the context
    return now + std::chrono::hours(24);
}

void WebAudio::service(Duration now) {
    const std::int64_t now_sample = renderer_.sample_at(now);
    const int state = page_audio_state();
    const bool quiet = now >= sound_until_ + linger;
    if (state == audio_none || quiet) {
        if (state == audio_running && quiet) page_audio_suspend();
        rendered_until_ = now_sample;
        anchored_ = false;
        return;
    }
    if (state == audio_suspended) page_audio_resume();  // its clock stands until it runs

    const std::int64_t latency_samples = renderer_.sample_at(latency);
    const auto context_sample = static_cast<std::int64_t>(page_audio_sample());
    // Anew after silence, and after a stall longer than the latency (a hidden tab's
    // timers): what was not heard in time is dropped, and the rest keeps its spacing.
    if (!anchored_ || rendered_until_ + offset_samples_ < context_sample) {
        rendered_until_ = std::max(rendered_until_, now_sample - latency_samples);
        offset_samples_ = context_sample + latency_samples - now_sample;
        anchored_ = true;
    }
    // Samples before now are final: a tone is scheduled and a stop takes effect from
    // the moment it is called on. Silence after the last tone needs no buffers.
    const std::int64_t sound_end = renderer_.sample_at(sound_until_) + renderer_.ramp_samples() + 1;
    const std::int64_t end = std::min(now_sample, sound_end);
    while (rendered_until_ < end) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(end - rendered_until_, buffer_.size()));
        std::span<float> out(buffer_.data(), count);
        renderer_.render(rendered_until_, out);
        page_audio_play(buffer_.data(), static_cast<int>(count),
                        static_cast<double>(rendered_until_ + offset_samples_));
        rendered_until_ += static_cast<std::int64_t>(count);
    }
    rendered_until_ = std::max(rendered_until_, now_sample);
}

// The page.

WebBackend::WebBackend(Clock& clock, CellFont font, WebAudio* audio)
    : clock_(clock), font_(std::move(font)), audio_(audio), page_(page_pixels), rgba_(page_pixels) {
    page_setup(page_width_px, page_height_px);
}

bool WebBackend::present(const Display& display, Duration now, bool force) {
    if (!force && !gate_.changed(display)) return true;
    if (!force && !gate_.due(now)) return false;
    const bool blinks = render_page(display, font_, page_);
    // The canvas wants R, G, B, A in memory order. Only the pixel rows that changed
    // are handed over: a blinking line is a sixteenth of the page to draw again.
    int first_row = page_height_px;
    int last_row = -1;
    for (int y = 0; y < page_height_px; ++y) {
        bool row_changed = !shown_once_ || force;
        for (std::size_t i = static_cast<std::size_t>(y) * page_width_px,
                         end = i + static_cast<std::size_t>(page_width_px);
             i < end; ++i) {
            const std::uint32_t p = page_[i];
            const std::uint32_t q =
                0xFF000000u | (p & 0x0000FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
            row_changed = row_changed || rgba_[i] != q;
            rgba_[i] = q;
        }
        if (row_changed) {
            first_row = std::min(first_row, y);
            last_row = y;
        }
    }
    if (last_row >= first_row) {
        page_present(rgba_.data(), page_width_px, first_row, last_row - first_row + 1);
    }
    shown_once_ = true;
    web_page_words_shown(display.screen);
    gate_.shown(display, blinks);
    gate_.sent(now);
    return true;
}

void WebBackend::pump(const Display& display, Keyboard& keyboard, Duration deadline) {
    while (true) {
        bool got_keys = false;
        for (auto& keys = arrived_keys(); !keys.empty(); keys.pop_front()) {
            keyboard.push(keys.front());
            got_keys = true;
        }
        const Duration now = clock_.now();
        if (audio_ != nullptr) audio_->service(now);
        const bool drawn = present(display, now);
        if (got_keys || now >= deadline) return;

        Duration wake = drawn ? deadline : std::min(deadline, gate_.next_at());
        if (audio_ != nullptr) wake = std::min(wake, audio_->next_service(now));
        page_wait(wait_ms(wake - now));
    }
}

void WebBackend::finish(const Display& display) {
    present(display, clock_.now(), true);
    if (audio_ != nullptr) audio_->service(clock_.now());
    page_finished();
}

}  // namespace quimble

// Called by the page for every keydown; returns whether the browser's own action for
// the key is to be prevented.
extern "C" EMSCRIPTEN_KEEPALIVE int quimble_key(const char* key, const char* code, int modifiers) {
    using namespace quimble;
    const BrowserKeyPress press{key,
                                code,
                                (modifiers & 1) != 0,
                                (modifiers & 2) != 0,
                                (modifiers & 4) != 0,
                                (modifiers & 8) != 0,
                                (modifiers & 16) != 0};
    if (const auto k = key_from_browser(press)) web_key_arrived(*k);
    return game_reads(press) ? 1 : 0;
}
