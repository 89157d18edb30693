// A console on the virtual clock and the headless back end, with a sink that keeps
// what the console told it.
#pragma once

#include <vector>

#include "console/console.h"
#include "frontend/headless/headless_backend.h"
#include "tests/fixtures/recording_sink.h"

namespace quimble::testing_sound {

using testing::RecordingSink;

struct ConsoleOnVirtualClock {
    ConsoleOnVirtualClock() { backend.set_idle_limit(std::chrono::hours(1)); }
    VirtualClock clock;
    HeadlessBackend backend{clock};
    RecordingSink sink;
    Console console{clock, backend, &sink};
    std::int64_t now_step() const { return step_at(clock.now()); }
};

// The error number a call fails with, 0 if it does not.
template <typename F>
int error_of(F&& f) {
    try {
        f();
    } catch (const ConsoleError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace quimble::testing_sound
