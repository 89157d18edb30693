// quimble-web-reference: what the native game shows for a game the page's test plays,
// so the test can hold the page to it. The secret word is forced as the puzzle tests
// force it, through the time of day (reading_for); the clock's reading then stands
// still, as the test holds the browser's clock.
//
//     quimble-web-reference PICTURES SECRET KEYS OUT.scr
//
// Prints the reading "H M S C" (hours, minutes, seconds, hundredths), then plays the
// game on the headless back end from its start with KEYS typed (characters: "\r" is
// Enter, "\b" Backspace) and writes the page it shows at the end as a screen image.
#include <cstdio>
#include <fstream>
#include <string>

#include "console/console.h"
#include "frontend/headless/headless_backend.h"
#include "game/screens.h"
#include "tests/puzzle/puzzle_rig.h"

using namespace quimble;

namespace {

// The virtual clock's time, and a time of day that does not move.
class StandingDayClock final : public Clock {
public:
    StandingDayClock(VirtualClock& clock, LocalTime reading) : clock_(clock), reading_(reading) {}
    Duration now() const override { return clock_.now(); }
    void sleep_until(Duration t) override { clock_.sleep_until(t); }
    LocalTime local_time() const override { return reading_; }

private:
    VirtualClock& clock_;
    LocalTime reading_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: quimble-web-reference PICTURES SECRET KEYS OUT.scr\n", stderr);
        return 2;
    }
    const LocalTime reading = testing::reading_for(argv[2]);
    std::printf("%d %d %d %d\n", reading.hour, reading.minute, reading.second, reading.hundredth);

    VirtualClock virtual_clock(reading);
    StandingDayClock clock(virtual_clock, reading);
    HeadlessBackend backend(virtual_clock);
    backend.set_keep_snapshots(false);
    backend.set_idle_limit(std::chrono::seconds(5));
    backend.type(argv[3]);
    Console console(clock, backend, nullptr, ConsoleOptions{.image_folders = {argv[1]}});
    Game game{console, {}};
    try {
        run_game(game);
    } catch (const ScriptEnded&) {
    }

    std::ofstream out(argv[4], std::ios::binary);
    const unsigned char header[7] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    const auto page = console.screen().page();
    out.write(reinterpret_cast<const char*>(page.data()),
              static_cast<std::streamsize>(page.size()));
    return out ? 0 : 1;
}
