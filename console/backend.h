// What a back end does for the console: show the page, collect keys, and wait.
//
// The console calls pump() from the one place where it waits. A back end presents
// the display if it differs from what it last showed (at most about 60 times a
// second), moves the keys that arrived into the keyboard, and sleeps until the
// deadline or until a key arrives. It never calls back into the game. The frame limit
// and the change test are FrameGate's (console/frame_gate.h); tests/backends runs one
// table of cases for all of this against every back end.
#pragma once

#include <array>
#include <cstdint>

#include "console/attribute.h"
#include "console/clock.h"
#include "console/keyboard.h"
#include "console/palette.h"
#include "console/text_screen.h"

namespace quimble {

// The page as it is to be seen now: cells, the colour of each colour number after
// the palette, and whether blinking characters are in their visible phase. A cell's
// attribute is read with Attribute (console/attribute.h).
struct Display {
    const TextScreen& screen;
    std::array<Rgb, 16> colours;
    bool blink_visible;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Show, collect, and wait until `deadline` on the console's clock or a key, whichever first.
    virtual void pump(const Display& display, Keyboard& keyboard, Duration deadline) = 0;
    // Whether a player is there to answer the error report's key wait.
    virtual bool interactive() const = 0;
    // The program ends: show the last page and give the terminal or window back.
    virtual void finish(const Display& display) = 0;
};

}  // namespace quimble
