// The window's parts that do not need SDL; window_sdl.cpp or window_without_sdl.cpp
// (chosen by the build) holds the rest.
#include "frontend/window/window_backend.h"

#include <algorithm>

namespace quimble {

// Words the reason for an unreachable display, counting an empty variable as unset, and works out
// a 4:3 window size from the desktop's.
std::string no_display_reason(const char* x_display, const char* wayland_display) {
    const bool x = x_display != nullptr && *x_display != '\0';
    const bool wayland = wayland_display != nullptr && *wayland_display != '\0';
    if (!x && !wayland) return "no display (DISPLAY or WAYLAND_DISPLAY is not set)";
    std::string names;
    if (x) names = std::string("the display ") + x_display + " (DISPLAY)";
    // With both set the sentence becomes "neither ... nor ...", so its ending has to turn to "can
    // be reached".
    if (x && wayland) names = "neither " + names + " nor ";
    if (wayland)
        names += std::string(x ? "" : "the display ") + wayland_display + " (WAYLAND_DISPLAY)";
    return names + (x && wayland ? " can be reached" : " cannot be reached");
}

PixelRect default_window_size(int desktop_width, int desktop_height) {
    int h = desktop_height * 3 / 4;
    int w = h * 4 / 3;
    // A 1000 x 1000 desktop gives 1000 x 750 at first, wider than 900, so it becomes 900 x 675.
    if (w > desktop_width * 9 / 10) {
        w = desktop_width * 9 / 10;
        h = w * 3 / 4;
    }
    return {0, 0, std::max(w, WindowBackend::min_width), std::max(h, WindowBackend::min_height)};
}

}  // namespace quimble
