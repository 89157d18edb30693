// The game in an SDL2 window: the page drawn with a VGA-style font, shown 4:3 and
// letterboxed, keys from SDL's key and text events. SDL is loaded at run time, so the
// game builds and plays in the terminal where it is missing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/backend.h"
#include "frontend/window/cell_font.h"

namespace quimble {

// The player closed the window: the program ends, with status 0.
struct WindowClosed {};

class WindowBackend final : public Backend {
public:
    // At most this often a frame is presented; a change after a quiet spell shows at once.
    static constexpr Duration frame_interval = std::chrono::nanoseconds(1'000'000'000 / 60);

    // Opens the window (std::runtime_error saying why when it cannot: no SDL, no display).
    explicit WindowBackend(Clock& clock);
    ~WindowBackend() override;

    // Throws WindowClosed when the player closes the window.
    void pump(const Display& display, Keyboard& keyboard, Duration deadline) override;
    bool interactive() const override { return true; }
    // Closes the window.
    void finish(const Display& display) override;

    // The window's icon, `size` x `size` pixels of 0xAARRGGBB; left out where SDL cannot.
    void set_icon(std::span<const std::uint32_t> argb, int size);
    // Set when no console font was found and the built-in letters are used.
    const std::string& font_note() const { return font_note_; }

private:
    struct Sdl;  // the window, renderer and texture
    // Presents when the display changed and the frame rate allows; false while a frame waits.
    bool present(const Display& display, Duration now);
    // Returns whether a key went into the keyboard.
    bool handle_event(const void* event, Keyboard& keyboard);

    Clock& clock_;
    std::unique_ptr<Sdl> sdl_;
    CellFont font_;
    std::string font_note_;
    std::vector<std::uint32_t> page_;    // 640 x 400
    std::vector<std::uint32_t> scaled_;  // page_ at the texture's scale
    bool dirty_ = true;                  // what the window shows is unknown or changed
    bool swallow_text_ = false;          // text of the last press belongs to its key
    std::uint64_t shown_generation_ = 0;
    std::array<Rgb, 16> shown_colours_{};
    bool shown_blink_ = true;
    bool shown_blinks_ = false;  // whether any shown cell blinks (else the phase does not matter)
    Duration next_frame_at_{0};
    Duration last_pumped_{-std::chrono::hours(1)};  // when SDL last looked for events
};

}  // namespace quimble
