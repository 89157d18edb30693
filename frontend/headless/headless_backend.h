// A back end without a screen or a keyboard, for tests and tools: keys come from a
// script, time is a VirtualClock, and every change of what would be shown is kept as
// a snapshot.
//
// pump() records a snapshot when the page, colours or blink phase differ from the last
// one, delivers every key that is due, and otherwise sleeps the clock to the deadline
// or the next scripted key. With no key left in the script, once the game has waited
// the idle limit since the last key was delivered (or since start), it throws ScriptEnded.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/clock.h"

namespace quimble {

// Thrown when the game waits for a key and the script has none left (after the idle
// limit of virtual time): the scripted run is over.
struct ScriptEnded {};

struct Snapshot {
    Duration at;
    std::array<std::uint8_t, page_bytes> page;
    std::array<Rgb, 16> colours;
    bool blink_visible;
};

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(VirtualClock& clock);

    // A key that arrives at the next pump, after those already scripted.
    void press(KeyEvent key);
    // Each character of `text` as a character key, in order.
    void type(std::string_view text);
    // A key that arrives once the virtual clock reaches `at`.
    void press_at(Duration at, KeyEvent key);

    // Virtual time the game may wait with no scripted key left before ScriptEnded.
    void set_idle_limit(Duration limit) { idle_limit_ = limit; }
    void set_interactive(bool on) { interactive_ = on; }
    void set_keep_snapshots(bool on) { keep_snapshots_ = on; }

    void pump(const Display& display, Keyboard& keyboard, Duration deadline) override;
    bool interactive() const override { return interactive_; }
    // Records the last snapshot (also with snapshots off) and marks the run finished.
    void finish(const Display& display) override;

    const std::vector<Snapshot>& snapshots() const { return snapshots_; }
    bool finished() const { return finished_; }
    std::size_t keys_left() const { return script_.size(); }

private:
    struct Scripted {
        Duration at;
        KeyEvent key;
    };
    void record(const Display& display, bool always);
    // Moves the keys due by now into the keyboard; whether there were any.
    bool deliver_due(Keyboard& keyboard);

    VirtualClock& clock_;
    std::deque<Scripted> script_;
    Duration idle_limit_ = std::chrono::seconds(60);
    Duration idle_since_{0};
    bool interactive_ = false;
    bool keep_snapshots_ = true;
    bool finished_ = false;
    std::vector<Snapshot> snapshots_;
};

}  // namespace quimble
