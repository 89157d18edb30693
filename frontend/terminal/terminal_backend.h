// The game in a real terminal: the page drawn with damage tracking, keys decoded
// from the terminal's sequences, sleeping in poll() between.
#pragma once

#include <array>
#include <cstdint>

#include "console/backend.h"
#include "frontend/terminal/key_decoder.h"
#include "frontend/terminal/renderer.h"
#include "frontend/terminal/terminal_session.h"

namespace quimble {

class TerminalBackend final : public Backend {
public:
    // At most this often a frame goes out; a change after a quiet spell goes at once.
    static constexpr Duration frame_interval = std::chrono::nanoseconds(1'000'000'000 / 60);

    // Takes over the terminal (std::runtime_error when there is none).
    explicit TerminalBackend(Clock& clock);
    // Gives the terminal back if finish() has not.
    ~TerminalBackend() override = default;

    // Throws TerminalLost when the terminal has gone away.
    void pump(const Display& display, Keyboard& keyboard, Duration deadline) override;
    bool interactive() const override { return true; }
    // The terminal as it was, and below the shell's command the page down to the cursor.
    void finish(const Display& display) override;

private:
    void handle_signals();
    // Draws when the display changed and the frame rate allows; false while a frame waits.
    bool present(const Display& display, Duration now);
    bool collect(Keyboard& keyboard, Duration now);

    Clock& clock_;
    TerminalSession session_;
    KeyDecoder decoder_;
    Renderer renderer_;
    bool dirty_ = true;  // drawn state unknown, or what was shown changed
    std::uint64_t shown_generation_ = 0;
    std::array<Rgb, 16> shown_colours_{};
    bool shown_blink_ = true;
    Duration next_frame_at_{0};
};

}  // namespace quimble
