// The game in an SDL2 window: the 720 x 400 page shown 4:3 and letterboxed, sharp at
// any size, drawn in software straight to the window's surface and only where it
// changed; keys from SDL's key and text events. Alt+Enter and F11 switch to the full
// screen and back. SDL is loaded at run time, so the game builds and plays in the
// terminal where it is missing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/frame_gate.h"
#include "frontend/window/cell_font.h"
#include "frontend/window/page_renderer.h"
#include "frontend/window/sharp_scale.h"

namespace quimble {

// The player closed the window: the program ends, with status 0.
struct WindowClosed {};

// Whether a key press (SDL scan code and modifiers) switches between the window and
// the full screen: Alt+Enter, and F11 with no Shift, Ctrl or Alt. Such presses never
// reach the game. Always false when built without SDL.
bool toggles_fullscreen(int scancode, unsigned modifiers);

// Why no window could open when SDL found no display it could use, given $DISPLAY and
// $WAYLAND_DISPLAY (null when unset): either that none is set, or which set one cannot
// be reached.
std::string no_display_reason(const char* x_display, const char* wayland_display);

// The window's size at start: 4:3, three quarters of the desktop's height (less on a
// desktop too narrow for that), never below the smallest window.
PixelRect default_window_size(int desktop_width, int desktop_height);

class WindowBackend final : public Backend {
public:
    // The mouse pointer hides after this long without moving over the window.
    static constexpr Duration pointer_timeout = std::chrono::seconds(2);
    static constexpr int min_width = 360;  // the page at half its width and more
    static constexpr int min_height = 270;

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
    struct Sdl;  // the window and its surface
    // Presents when the display changed and the frame rate allows; false while a frame waits.
    bool present(const Display& display, Duration now);
    // Draws the window anew (`fresh`: its size or surface changed), the whole page, or
    // only the cells that changed since the last frame.
    void draw(bool fresh, bool whole, const std::vector<CellArea>& changed);
    // Returns whether a key went into the keyboard.
    bool handle_event(const void* event, Keyboard& keyboard);

    Clock& clock_;
    std::unique_ptr<Sdl> sdl_;
    CellFont font_;
    std::string font_note_;
    std::vector<std::uint32_t> page_;  // 720 x 400, as the window shows it
    std::array<std::uint8_t, page_bytes> shown_page_{};
    std::optional<SharpScaler> scaler_;
    PixelRect area_;                    // where the page is in the window
    std::vector<std::uint32_t> frame_;  // the scaled page, when the surface is in another format
    bool redraw_ = true;                // the window's size or surface changed: draw it all
    bool repaint_ = false;              // the window was uncovered: show the surface again
    bool swallow_text_ = false;         // text of the last press belongs to its key
    FrameGate gate_;
    Duration last_pumped_{-std::chrono::hours(1)};  // when SDL last looked for events
    bool pointer_shown_ = true;
    Duration pointer_hide_at_{0};
};

}  // namespace quimble
