/*
 * Checks the window back end in two ways: its free functions against tables of inputs and expected
 * results, and the whole back end by opening it on a driver that needs no screen. The fixture owns
 * the clock, back end, text screen, keyboard and colours. A test pumps the back end with the
 * display and a time it chooses, then looks at what arrived in the shared keyboard. If the back
 * end cannot be opened, the fixture's tests are skipped, not failed. The tests that use SDL's own
 * constants and events are compiled only when its headers are present.
 */
#include "frontend/window/window_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "frontend/sdl/sdl_library.h"

namespace quimble {
namespace {

// An empty variable counts as unset: ":99" with an empty WAYLAND_DISPLAY must name DISPLAY alone.
TEST(NoDisplayReason, NamesTheDisplayThatIsSetButCannotBeReached) {
    struct Case {
        const char* x;
        const char* wayland;
        const char* reason;
    };
    const Case cases[] = {
        {nullptr, nullptr, "no display (DISPLAY or WAYLAND_DISPLAY is not set)"},
        {"", "", "no display (DISPLAY or WAYLAND_DISPLAY is not set)"},
        {":99", nullptr, "the display :99 (DISPLAY) cannot be reached"},
        {":99", "", "the display :99 (DISPLAY) cannot be reached"},
        {nullptr, "wayland-1", "the display wayland-1 (WAYLAND_DISPLAY) cannot be reached"},
        {":0", "wayland-0",
         "neither the display :0 (DISPLAY) nor wayland-0 (WAYLAND_DISPLAY) can be reached"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(no_display_reason(c.x, c.wayland), c.reason)
            << (c.x ? c.x : "-") << " " << (c.wayland ? c.wayland : "-");
    }
}

// For 1280 x 1024 the height is 1024 * 3 / 4 = 768 and the width 768 * 4 / 3 = 1024. In portrait
// that rule would give 1280 across a desktop of 1024, so the expected width is nine tenths of the
// desktop's, 921, with 690 as its height.
TEST(DefaultWindowSize, FourThirdsAtThreeQuartersOfTheDesktopsHeight) {
    struct Case {
        int desktop_w, desktop_h, w, h;
    };
    const Case cases[] = {{1280, 1024, 1024, 768},
                          {1920, 1080, 1080, 810},
                          {3840, 2160, 2160, 1620},
                          {1024, 1280, 921, 690},  // portrait
                          {400, 300, 360, 270}};   // never too small
    for (const Case& c : cases) {
        const PixelRect size = default_window_size(c.desktop_w, c.desktop_h);
        EXPECT_EQ(size.w, c.w) << c.desktop_w << "x" << c.desktop_h;
        EXPECT_EQ(size.h, c.h) << c.desktop_w << "x" << c.desktop_h;
    }
}

#ifdef QUIMBLE_HAVE_SDL_HEADERS

TEST(TogglesFullscreen, AltEnterAndPlainF11Only) {
    struct Case {
        int scancode;
        unsigned modifiers;
        bool toggles;
    };
    const Case cases[] = {
        {SDL_SCANCODE_F11, KMOD_NONE, true},
        {SDL_SCANCODE_F11, KMOD_NUM | KMOD_CAPS, true},  // the lock keys do not matter
        {SDL_SCANCODE_F11, KMOD_LSHIFT, false},          // Shift+F11 is a PC key
        {SDL_SCANCODE_F11, KMOD_RCTRL, false},
        {SDL_SCANCODE_F11, KMOD_LALT, false},
        {SDL_SCANCODE_RETURN, KMOD_LALT, true},
        {SDL_SCANCODE_RETURN, KMOD_RALT, true},
        {SDL_SCANCODE_KP_ENTER, KMOD_LALT, true},
        {SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LSHIFT, true},
        {SDL_SCANCODE_RETURN, KMOD_NONE, false},  // the game's Enter
        {SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LALT, false},
        {SDL_SCANCODE_F10, KMOD_NONE, false},
        {SDL_SCANCODE_F12, KMOD_NONE, false},
        {SDL_SCANCODE_A, KMOD_LALT, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toggles_fullscreen(c.scancode, c.modifiers), c.toggles)
            << c.scancode << " with " << c.modifiers;
    }
}

#endif

// The real back end on SDL's dummy video driver: no display is needed.
class DummyWindow : public ::testing::Test {
protected:
    // The driver must be chosen before the back end is constructed, which is why the back end is
    // an optional filled here and not a plain member.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        try {
            backend.emplace(clock);
        } catch (const std::runtime_error& e) {
            GTEST_SKIP() << e.what();
        }
        screen.write_text("QUIMBLE");
        colours[7] = {0xAA, 0xAA, 0xAA};
    }
    Display display() const { return Display{screen, colours, true}; }

    // Declared before the back end that is built from it, so it is destroyed after it.
    RealClock clock;
    std::optional<WindowBackend> backend;
    TextScreen screen;
    Keyboard keyboard;
    std::array<Rgb, 16> colours{};
};

TEST_F(DummyWindow, OpensPumpsAndCloses) {
    backend->pump(display(), keyboard, clock.now());
    screen.write_text(" again");
    // The time is passed in, so a pump 20 ms later needs no sleep.
    backend->pump(display(), keyboard, clock.now() + std::chrono::milliseconds(20));
    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_TRUE(backend->interactive());
    backend->finish(display());
}

#ifdef QUIMBLE_HAVE_SDL_HEADERS

TEST_F(DummyWindow, TheFullscreenKeysNeverReachTheGame) {
    int (*push)(SDL_Event*) = nullptr;
    ASSERT_TRUE(find_sdl_function("SDL_PushEvent", push));
    const auto press = [&](SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = keycode;
        e.key.keysym.mod = mod;
        push(&e);
    };
    const auto text = [&](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts zeroed and the last byte is left alone, so the text stays terminated
        // even when cut.
        std::strncpy(e.text.text, t, sizeof e.text.text - 1);
        push(&e);
    };
    backend->pump(display(), keyboard, clock.now());
    press(SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE);
    press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    text("\r");  // in case a layout types something for Alt+Enter
    press(SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE);
    backend->pump(display(), keyboard, clock.now() + std::chrono::milliseconds(20));
    EXPECT_FALSE(keyboard.key_waiting());

    press(SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE);
    press(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    text("a");
    for (int i = 0; i < 3; ++i)
        backend->pump(display(), keyboard, clock.now() + std::chrono::milliseconds(5));
    // The length is given because the string begins with a NUL, where a plain literal would end.
    // F10 arrives as this two-byte key, which shows that neighbouring function keys still get
    // through.
    EXPECT_EQ(keyboard.poll_key(), std::string("\0D", 2));
    EXPECT_EQ(keyboard.poll_key(), "a");
    // The key press and the text event for "a" must together give one key, not two.
    EXPECT_EQ(keyboard.poll_key(), "");
}

#endif

}  // namespace
}  // namespace quimble
