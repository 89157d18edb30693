// The pace of frames on virtual time, against a model of a link: a reader that takes
// a fixed number of bytes a second, behind a delay each way, answering each status
// request once it has read it.
#include "frontend/terminal/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quimble {
namespace {

using namespace std::chrono_literals;

struct Link {
    const char* name;
    double bytes_per_second;
    Duration each_way;
    // Before the large frames: small ones answered at once (a burst the link lets
    // through, a reader that was quick while there was little to read).
    bool quick_small_answers_first = false;
};

double seconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Paced {
    double most_queued_s = 0;  // the most unread bytes, in seconds of the reader's speed
    double last_part_s = 0;    // the last part's size, in seconds of the reader's speed
    std::size_t parts = 0;
};

// Frames of `frame_bytes` one after another for `span`, each in the parts the pacer allows.
Paced play(const Link& link, std::size_t frame_bytes, Duration span) {
    const Duration round_trip = 2 * link.each_way + 1ms;
    FramePacer pacer(true, round_trip);
    Duration now{0};
    Paced run;
    if (link.quick_small_answers_first) {
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(pacer.ready(now));
            EXPECT_TRUE(pacer.sent(40, now));
            now += 5ms;
            pacer.answered(now);
            now += 95ms;
        }
    }
    const Duration end = now + span;
    Duration read_until = now;  // when the reader has read everything sent so far
    std::size_t left = frame_bytes;
    while (now < end) {
        EXPECT_TRUE(pacer.ready(now)) << link.name;
        const std::size_t part = std::min(left, pacer.part_bytes());
        left = left == part ? frame_bytes : left - part;
        const bool ask = pacer.sent(part, now);
        EXPECT_TRUE(ask) << link.name;
        const double bytes = static_cast<double>(part + 4);
        read_until = std::max(read_until, now) +
                     std::chrono::duration_cast<Duration>(
                         std::chrono::duration<double>(bytes / link.bytes_per_second));
        run.most_queued_s = std::max(run.most_queued_s, seconds(read_until - now));
        run.last_part_s = bytes / link.bytes_per_second;
        ++run.parts;
        EXPECT_FALSE(pacer.ready(now + 1ms)) << link.name << ": no part before the answer";
        // The request reaches the terminal once read and a delay on; its answer, a delay later.
        now = read_until + 2 * link.each_way;
        pacer.answered(now);
    }
    return run;
}

// A slow or distant reader never has much more than a second of its own speed waiting,
// and the parts settle at about a second of it.
TEST(FramePacer, ASlowReaderHasAboutASecondOfItsSpeedQueued) {
    const Link links[] = {
        {"1200 B/s", 1200, 0ms},
        {"1200 B/s, 300 ms each way", 1200, 300ms},
        {"1200 B/s after quick small answers", 1200, 0ms, true},
        {"9600 B/s, 100 ms each way", 9600, 100ms},
        {"9600 B/s after quick small answers", 9600, 0ms, true},
    };
    for (const Link& link : links) {
        const Paced run = play(link, 30000, 60s);
        EXPECT_LE(run.most_queued_s, 1.1 * (1 + 2 * seconds(link.each_way))) << link.name;
        EXPECT_GT(run.last_part_s, 0.7) << link.name;
        EXPECT_LT(run.last_part_s, 1.3) << link.name;
    }
}

// A fast reader near by: the 43 KB first frame goes in a handful of parts, each
// answered within a millisecond, and the parts are 32 KB by then.
TEST(FramePacer, AFastReaderSoonTakesWholeFrames) {
    FramePacer pacer(true, 1ms);
    Duration now{0};
    std::size_t left = 43000, parts = 0;
    while (left > 0) {
        const std::size_t part = std::min(left, pacer.part_bytes());
        pacer.sent(part, now);
        left -= part;
        ++parts;
        now += 1ms;
        pacer.answered(now);
    }
    EXPECT_LE(parts, 6u);
    EXPECT_GE(pacer.part_bytes(), 32768u);
}

// An answer that does not come: the part after waits its patience, then frames go on
// unpaced and no request follows them; a late answer turns pacing on again.
TEST(FramePacer, AnAnswerThatDoesNotComeStopsPacingUntilItComes) {
    FramePacer pacer(true, 10ms);
    ASSERT_TRUE(pacer.sent(1000, 0s));
    EXPECT_FALSE(pacer.ready(999ms));
    EXPECT_EQ(pacer.gives_up_at(), Duration{FramePacer::least_patience});
    EXPECT_TRUE(pacer.ready(1s));
    EXPECT_EQ(pacer.part_bytes(), SIZE_MAX);
    EXPECT_FALSE(pacer.sent(50000, 1s));
    pacer.answered(3s);
    EXPECT_TRUE(pacer.pacing());
    EXPECT_LT(pacer.part_bytes(), 2000u);
    EXPECT_TRUE(pacer.sent(500, 3s));

    // A terminal that does not answer at start is never paced.
    FramePacer silent(false, 10ms);
    EXPECT_TRUE(silent.ready(0s));
    EXPECT_FALSE(silent.sent(100, 0s));
    EXPECT_EQ(silent.part_bytes(), SIZE_MAX);
}

// Patience follows the slowest answer seen: three times it, 1 s to 10 s.
TEST(FramePacer, PatienceFollowsTheSlowestAnswer) {
    FramePacer pacer(true, 10ms);
    pacer.sent(1000, 0s);
    pacer.answered(2s);
    pacer.sent(300, 2s);
    EXPECT_EQ(pacer.gives_up_at(), Duration{2s + 6s});
    pacer.answered(20s);
    pacer.sent(300, 20s);
    EXPECT_EQ(pacer.gives_up_at(), Duration{20s + FramePacer::most_patience});
}

}  // namespace
}  // namespace quimble
