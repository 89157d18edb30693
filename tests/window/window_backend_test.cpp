#include "frontend/window/window_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace quimble {
namespace {

// The real back end on SDL's dummy video driver: no display is needed.
TEST(WindowBackend, OpensPumpsAndClosesWithoutADisplay) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    RealClock clock;
    std::optional<WindowBackend> backend;
    try {
        backend.emplace(clock);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << e.what();
    }
    TextScreen screen;
    screen.write_text("QUIMBLE");
    Keyboard keyboard;
    std::array<Rgb, 16> colours{};
    colours[7] = {0xAA, 0xAA, 0xAA};
    const Display display{screen, colours, true};
    backend->pump(display, keyboard, clock.now());
    backend->pump(display, keyboard, clock.now() + std::chrono::milliseconds(2));
    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_TRUE(backend->interactive());
    backend->finish(display);
}

}  // namespace
}  // namespace quimble
