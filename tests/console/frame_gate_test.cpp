/*
 * Checks when a frame is worth sending and when it may go. changed() compares a display with the
 * one last given to shown(), while due() and next_at() go by the time last given to sent(), so the
 * two questions are tested apart.
 */
#include "console/frame_gate.h"

#include <gtest/gtest.h>

namespace quimble {
namespace {

using namespace std::chrono_literals;

// What counts as a visible change, after a frame of a page with or without blinking cells.
TEST(FrameGate, ChangedOnlyByWhatTheDeviceWouldShowDifferently) {
    struct Case {
        const char* what;
        bool blinking;  // as shown() was told
        bool write;     // a new page generation
        bool recolour;
        bool flip_blink;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false, false},
        {"the page", false, true, false, false, true},
        {"a colour", false, false, true, false, true},
        {"the blink phase, nothing blinks", false, false, false, true, false},
        {"the blink phase, something blinks", true, false, false, true, true},
        {"nothing, something blinks", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        std::array<Rgb, 16> colours{};
        FrameGate gate;
        EXPECT_TRUE(gate.changed(Display{screen, colours, true})) << "nothing shown yet";
        // shown() is told whether cells blink, so a flip of the phase alone is a change in the
        // fifth case and not in the fourth.
        gate.shown(Display{screen, colours, true}, c.blinking);
        if (c.write) screen.write_text("x");
        if (c.recolour) colours[3] = {1, 2, 3};
        const Display now{screen, colours, !c.flip_blink};
        EXPECT_EQ(gate.changed(now), c.changed) << c.what;
        gate.forget();
        EXPECT_TRUE(gate.changed(now)) << c.what << ", then forgotten";
    }
}

TEST(FrameGate, AFrameAfterAQuietSpellIsDueAtOnceAndTheNextAnIntervalLater) {
    FrameGate gate;
    EXPECT_TRUE(gate.due(5s));
    // The limit is exact: 1 ns before 5 s plus the interval is too early, and that time itself is
    // due.
    gate.sent(5s);
    EXPECT_EQ(gate.next_at(), 5s + FrameGate::frame_interval);
    EXPECT_FALSE(gate.due(5s + FrameGate::frame_interval - 1ns));
    EXPECT_TRUE(gate.due(5s + FrameGate::frame_interval));
}

}  // namespace
}  // namespace quimble
