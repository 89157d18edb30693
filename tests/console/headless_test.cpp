/*
 * Checks the scripted back end that other console tests rely on: when its keys arrive, when a
 * script without keys is ended, and which pages it keeps. The tests act through the console's
 * waits and reads, since it is during these that keys are delivered and pages recorded, and then
 * look at the virtual clock and the snapshots.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "frontend/headless/headless_backend.h"

namespace quimble {
namespace {

using namespace std::chrono_literals;

class Headless : public ::testing::Test {
protected:
    // The loop tests the optional, not the character, so a NUL from a special key would be
    // collected and not end it.
    std::string take_all() {
        std::string got;
        while (const auto c = console.keyboard().read_key_now()) {
            got += *c;
        }
        return got;
    }
    VirtualClock clock;
    HeadlessBackend backend{clock};
    Console console{clock, backend};
};

TEST_F(Headless, ScriptedKeysArriveInOrderAndOnTime) {
    backend.type("ab");
    backend.press_at(2s, KeyEvent::character('c'));
    backend.press_at(2s, KeyEvent::character('d'));
    // Scripted last but due first: keys are delivered by time, and c and d, due together, keep the
    // order they were scripted in.
    backend.press_at(1s, KeyEvent::character('x'));
    console.wait_until(500ms, true);
    EXPECT_EQ(clock.now(), 0s) << "typed keys are due at once";
    EXPECT_EQ(take_all(), "ab");
    console.wait_until(10s, true);
    EXPECT_EQ(clock.now(), 1s);
    EXPECT_EQ(take_all(), "x");
    console.wait_until(10s, true);
    EXPECT_EQ(clock.now(), 2s);
    EXPECT_EQ(take_all(), "cd");
    // press() after timed keys comes after them.
    backend.press_at(3s, KeyEvent::character('e'));
    backend.press(KeyEvent::character('f'));
    console.wait_until(10s, true);
    EXPECT_EQ(clock.now(), 3s);
    EXPECT_EQ(take_all(), "ef");
}

TEST_F(Headless, ScriptEndsAfterIdleLimit) {
    backend.set_idle_limit(5s);
    backend.press_at(1s, KeyEvent::character('a'));
    EXPECT_EQ(console.read_key(), "a");
    console.wait_until(3s);  // waiting without wanting a key counts too
    // The limit counts from the key at 1 s, so the script ends at 1 + 5 = 6 s, not 5 s after the
    // wait that ended at 3 s.
    EXPECT_THROW(console.read_key(), ScriptEnded);
    EXPECT_EQ(clock.now(), 6s);
}

TEST_F(Headless, KeyWaitingIsNeverIdle) {
    backend.set_idle_limit(5s);
    backend.press(KeyEvent::character('a'));
    console.wait_until(1ms);  // delivers the key, which the game leaves in the buffer
    clock.advance(60s);       // a long stretch of work without waiting
    EXPECT_EQ(console.poll_key(), "a");
}

TEST_F(Headless, SnapshotsOnlyOnChange) {
    console.set_text_mode();
    console.write_text("one");
    console.wait_until(10ms);
    console.wait_until(20ms);
    console.write_text("one");  // another "one": a change
    console.move_cursor(1, 1);
    console.write_text("one");  // the same bytes again: no change
    console.wait_until(30ms);
    console.wait_until(40ms);
    ASSERT_EQ(backend.snapshots().size(), 2u);
    EXPECT_EQ(backend.snapshots()[0].at, 0ms);
    EXPECT_EQ(backend.snapshots()[1].at, 20ms);
    // The second "one" starts at column 4, and three cells of two bytes come before it, hence
    // offset 6.
    EXPECT_EQ(backend.snapshots()[1].page[6], 'o');
    EXPECT_TRUE(backend.snapshots()[1].blink_visible);

    console.set_palette(1, 4);
    console.wait_until(50ms);
    EXPECT_EQ(backend.snapshots().back().colours[1], ega_rgb(4));

    backend.set_keep_snapshots(false);
    const auto kept = backend.snapshots().size();
    console.write_text("two");
    console.wait_until(60ms);
    EXPECT_EQ(backend.snapshots().size(), kept);
    console.finish();
    EXPECT_EQ(backend.snapshots().size(), kept + 1) << "the last page is always kept";
    EXPECT_TRUE(backend.finished());
}

}  // namespace
}  // namespace quimble
