// The window of a build without the SDL headers: it never opens, and says why.
#include <stdexcept>

#include "frontend/window/window_backend.h"

namespace quimble {

bool toggles_fullscreen(int, unsigned) {
    return false;
}

struct WindowBackend::Sdl {};

WindowBackend::WindowBackend(Clock& clock) : clock_(clock) {
    throw std::runtime_error("cannot open a window: this quimble was built without SDL2");
}
WindowBackend::~WindowBackend() = default;
bool WindowBackend::present(const Display&, Duration) {
    return true;
}
void WindowBackend::draw(bool, bool, const std::vector<CellArea>&) {}
bool WindowBackend::handle_event(const void*, Keyboard&) {
    return false;
}
void WindowBackend::pump(const Display&, Keyboard&, Duration) {}
void WindowBackend::finish(const Display&) {}
void WindowBackend::set_icon(std::span<const std::uint32_t>, int) {}

}  // namespace quimble
