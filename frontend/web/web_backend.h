// The game in a browser page: the page drawn on a <canvas> through the window's page
// renderer, keys from the page's keydown events, tones through WebAudio, and a clock
// whose waits give the browser its turn (Asyncify) until the deadline or a key.
//
// The page's own script (page.js) holds the canvas, the AudioContext and the buttons;
// this side decides what to draw and which samples to play, and when.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/audio_sink.h"
#include "console/backend.h"
#include "console/clock.h"
#include "console/frame_gate.h"
#include "frontend/audio/tone_renderer.h"
#include "frontend/window/cell_font.h"

namespace quimble {

// Milliseconds on the page's monotonic clock (performance.now), and a wait that yields
// to the browser until `deadline` or until a key arrives. Never spins.
class WebClock final : public Clock {
public:
    WebClock();
    Duration now() const override;
    void sleep_until(Duration t) override;
    LocalTime local_time() const override;

private:
    double start_ms_;
};

// The tones as samples for the page's AudioContext, rendered a short latency behind
// the console's clock, sample i being console time i / sample_rate_hz. Without a running
// context (no key yet, muted, suspended while silent) samples are only counted past.
class WebAudio final : public AudioSink {
public:
    static constexpr int sample_rate_hz = 48000;
    // How far behind the console's clock the samples are heard; the back end wakes at
    // least every `service_interval` while a tone sounds, well within it.
    static constexpr Duration latency = std::chrono::milliseconds(60);
    static constexpr Duration service_interval = std::chrono::milliseconds(20);
    // Silence this long after the last tone and the context is suspended.
    static constexpr Duration linger = std::chrono::seconds(1);

    explicit WebAudio(const Clock& clock);

    void tone(const ScheduledTone& tone) override;
    void stop(Duration at) override;

    // Renders and hands over what is final up to now; suspends the context when quiet.
    void service(Duration now);
    // When the next service() is due, or a far time when nothing sounds.
    Duration next_service(Duration now) const;

private:
    const Clock& clock_;
    ToneRenderer renderer_;
    std::vector<float> buffer_;
    std::int64_t rendered_until_ = 0;  // the next sample to render
    Duration sound_until_{0};          // where the last scheduled tone ends
    bool anchored_ = false;
    std::int64_t offset_samples_ = 0;  // context sample = console sample + offset
};

class WebBackend final : public Backend {
public:
    WebBackend(Clock& clock, CellFont font, WebAudio* audio);

    void pump(const Display& display, Keyboard& keyboard, Duration deadline) override;
    bool interactive() const override { return true; }
    // Shows the last page and offers to play again.
    void finish(const Display& display) override;

private:
    bool present(const Display& display, Duration now, bool force = false);

    Clock& clock_;
    CellFont font_;
    WebAudio* audio_;
    std::vector<std::uint32_t> page_;
    std::vector<std::uint32_t> rgba_;
    bool shown_once_ = false;  // the canvas has had a whole page
    FrameGate gate_;
};

// Keys from the page wait here until the back end's next pump; the first key also
// lets the page start its sound (browsers allow it only after a gesture).
void web_key_arrived(KeyEvent key);
// Drops the keys not yet taken (a new game starts).
void web_forget_keys();
// Waits for the page's "Play again" button.
void web_wait_for_replay();
// A one-line note under the page, for what the page itself cannot show.
void web_note(const char* text);

}  // namespace quimble
