// Sentences reach the announcer only once a back end that shows at most 60 frames a
// second has shown the page they were said with, however the game waits meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/frame_gate.h"

namespace quimble {
namespace {

using namespace std::chrono_literals;

// Shows a frame as the real back ends do: when something changed and the gate is due.
class GatedBackend final : public Backend {
public:
    explicit GatedBackend(VirtualClock& clock) : clock_(clock) {}
    void pump(const Display& display, Keyboard&, Duration deadline) override {
        while (true) {
            if (gate_.changed(display) && gate_.due(clock_.now())) {
                gate_.shown(display);
                gate_.sent(clock_.now());
                shown_generation = display.screen.generation();
            }
            if (clock_.now() >= deadline) return;
            clock_.sleep_until(gate_.changed(display) ? std::min(deadline, gate_.next_at())
                                                      : deadline);
        }
    }
    bool interactive() const override { return false; }
    void finish(const Display& display) override { shown_generation = display.screen.generation(); }
    std::uint64_t shown_generation = 0;

private:
    VirtualClock& clock_;
    FrameGate gate_;
};

struct Heard {
    std::uint64_t shown_generation;
    std::string text;
};

class Listener final : public Announcer {
public:
    explicit Listener(const GatedBackend& backend) : backend_(backend) {}
    void say(std::string_view sentence, std::string_view) override {
        heard.push_back({backend_.shown_generation, std::string(sentence)});
    }
    std::vector<Heard> heard;

private:
    const GatedBackend& backend_;
};

TEST(Announce, ASentenceWaitsForItsPageToBeShown) {
    // How the game waits after saying something: a short pause, a key wait, the end.
    enum class Then { short_pauses, long_pause, finish };
    for (const Then then : {Then::short_pauses, Then::long_pause, Then::finish}) {
        VirtualClock clock;
        GatedBackend backend(clock);
        Listener listener(backend);
        ConsoleOptions options;
        Console console(clock, backend, nullptr, options);
        console.set_announcer(&listener);
        console.counting_pause(5);  // a first frame has just gone: the next must wait

        console.write_text("ABCDE");
        const std::uint64_t said_with = console.screen().generation();
        console.announce("five letters");
        switch (then) {
            case Then::short_pauses:
                for (int i = 0; i < 200; ++i) console.counting_pause(1);  // 40 ms in all
                break;
            case Then::long_pause:
                console.wait_until(clock.now() + 10s);
                break;
            case Then::finish:
                console.finish();
                break;
        }
        ASSERT_EQ(listener.heard.size(), 1u) << static_cast<int>(then);
        EXPECT_GE(listener.heard[0].shown_generation, said_with) << static_cast<int>(then);
        if (then == Then::long_pause) {
            EXPECT_EQ(clock.now(), 10s + 5 * options.counting_pass) << "the wait keeps its end";
        }
    }
}

TEST(Announce, WithoutAnAnnouncerNothingIsKept) {
    VirtualClock clock;
    GatedBackend backend(clock);
    Console console(clock, backend);
    console.announce("nobody hears this");
    console.wait_until(1s);
    Listener late(backend);
    console.set_announcer(&late);
    console.finish();
    EXPECT_TRUE(late.heard.empty());
}

}  // namespace
}  // namespace quimble
