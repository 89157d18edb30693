// Scripted keys and recorded frames on a virtual clock.
#include "frontend/headless/headless_backend.h"

#include <algorithm>

namespace quimble {

HeadlessBackend::HeadlessBackend(VirtualClock& clock) : clock_(clock), idle_since_(clock.now()) {}

void HeadlessBackend::press(KeyEvent key) {
    const Duration at = script_.empty() ? clock_.now() : std::max(clock_.now(), script_.back().at);
    script_.push_back({at, key});
}

void HeadlessBackend::type(std::string_view text) {
    for (const char c : text) {
        press(KeyEvent::character(static_cast<std::uint8_t>(c)));
    }
}

void HeadlessBackend::press_at(Duration at, KeyEvent key) {
    // After every key due at the same time or earlier: keys keep the order they were given.
    const auto later = std::upper_bound(script_.begin(), script_.end(), at,
                                        [](Duration t, const Scripted& s) { return t < s.at; });
    script_.insert(later, {at, key});
}

bool HeadlessBackend::deliver_due(Keyboard& keyboard) {
    bool delivered = false;
    // A scripted player waits for room rather than lose keys to a full buffer.
    while (!script_.empty() && script_.front().at <= clock_.now() &&
           keyboard.push(script_.front().key)) {
        script_.pop_front();
        delivered = true;
    }
    if (delivered) {
        idle_since_ = clock_.now();
    }
    return delivered;
}

void HeadlessBackend::pump(const Display& display, Keyboard& keyboard, Duration deadline) {
    if (keep_snapshots_) {
        record(display, false);
    }
    if (deliver_due(keyboard)) {
        return;  // a key arrived: no sleep
    }
    if (deadline <= clock_.now()) {
        return;  // nothing to wait for (a key is waiting, say): the game is not idle
    }
    Duration wake = deadline;
    if (script_.empty()) {
        const Duration limit = idle_since_ + idle_limit_;
        if (clock_.now() >= limit) {
            throw ScriptEnded{};
        }
        wake = std::min(wake, limit);
    } else if (script_.front().at > clock_.now()) {
        wake = std::min(wake, script_.front().at);
    }  // else the next key waits for room, which only the game can make
    clock_.sleep_until(wake);
    deliver_due(keyboard);
}

void HeadlessBackend::finish(const Display& display) {
    record(display, true);
    finished_ = true;
}

void HeadlessBackend::record(const Display& display, bool always) {
    const auto page = display.screen.page();
    if (!always && !snapshots_.empty()) {
        const Snapshot& last = snapshots_.back();
        if (last.blink_visible == display.blink_visible && last.colours == display.colours &&
            std::equal(page.begin(), page.end(), last.page.begin())) {
            return;
        }
    }
    Snapshot s{clock_.now(), {}, display.colours, display.blink_visible};
    std::copy(page.begin(), page.end(), s.page.begin());
    snapshots_.push_back(s);
}

}  // namespace quimble
