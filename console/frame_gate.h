// When a back end that draws for real shows a frame: only when something visible
// differs from the last frame it showed, and at most frame_interval apart, so a
// change after a quiet spell shows at once and a busy page costs at most 60 frames a
// second. Pure: the back end says what it showed and when.
#pragma once

#include <array>
#include <chrono>

#include "console/backend.h"

namespace quimble {

class FrameGate {
public:
    static constexpr Duration frame_interval = std::chrono::nanoseconds(1'000'000'000 / 60);

    // Whether `display` differs from what was shown last: the page, a colour, or the
    // blink phase while something shown blinks. Always true after forget().
    bool changed(const Display& display) const {
        return unknown_ || display.screen.generation() != generation_ ||
               display.colours != colours_ ||
               (blinking_ && display.blink_visible != blink_visible_);
    }
    // Whether the frame interval since the last frame sent has passed.
    bool due(Duration now) const { return now >= next_at_; }
    // When the next frame may go.
    Duration next_at() const { return next_at_; }

    // What the device shows is unknown now (start, a new size, another program had it).
    void forget() { unknown_ = true; }
    // `display` is what the device shows now. `blinking`: whether any cell shown
    // blinks (a back end that does not track it says true, so every phase counts).
    void shown(const Display& display, bool blinking = true) {
        unknown_ = false;
        generation_ = display.screen.generation();
        colours_ = display.colours;
        blink_visible_ = display.blink_visible;
        blinking_ = blinking;
    }
    // A frame went out at `now`: the next waits for the interval.
    void sent(Duration now) { next_at_ = now + frame_interval; }

    const std::array<Rgb, 16>& shown_colours() const { return colours_; }
    bool shown_blink_visible() const { return blink_visible_; }

private:
    bool unknown_ = true;
    std::uint64_t generation_ = 0;
    std::array<Rgb, 16> colours_{};
    bool blink_visible_ = true;
    bool blinking_ = true;
    Duration next_at_{0};
};

}  // namespace quimble
