// The tone queue as a state machine over step numbers, and the decisions made on a
// call's arguments before anything waits.
#include "console/tone_queue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quimble {
namespace {

TEST(StepClock, StepTimesAndStepsAgree) {
    for (const std::int64_t k : {1LL, 2LL, 31LL, 32LL, 59659LL, 1'000'000LL, 123'456'789'012LL}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(step_at(step_time(k)), k);
        EXPECT_EQ(step_at(step_time(k) - Duration{1}), k - 1);
    }
    // 32 steps make one clock tick of 65536 / 1193180 s.
    EXPECT_NEAR(std::chrono::duration<double>(step_time(32)).count(), 65536.0 / 1193180.0, 1e-9);
    EXPECT_EQ(step_at(Duration{0}), 0);
}

TEST(PlanTone, DurationsBecomeSteps) {
    struct Case {
        float duration_ticks;
        std::int32_t steps;
    };
    const Case cases[] = {{0.025f, 1}, {0.04f, 1},  {0.5f, 16},   {1.0f, 33},
                          {2.0f, 66},  {4.0f, 132}, {16.0f, 528}, {0.0682f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration_ticks);
        const TonePlan plan = plan_tone(c.duration_ticks);
        EXPECT_EQ(plan.kind, TonePlan::Kind::queue);
        EXPECT_EQ(plan.steps, c.steps);
    }
}

TEST(PlanTone, EdgesOfTheDurationRange) {
    using Kind = TonePlan::Kind;
    // The largest single below 65535.5, which rounds to 65535 (65535.5 goes to the even 65536).
    const float largest = std::nextafter(65535.5f, 0.0f);
    ASSERT_EQ(largest, 65535.49609375f);
    struct Case {
        float duration_ticks;
        Kind kind;
        std::int32_t steps;
    };
    const Case cases[] = {
        {-1.0f, Kind::error, 0},    {-0.001f, Kind::error, 0},     {0.0f, Kind::stop, 0},
        {-0.0f, Kind::stop, 0},     {0.02f, Kind::nothing, 0},     {0.0227f, Kind::nothing, 0},
        {0.0228f, Kind::queue, 1},  {largest, Kind::queue, 65535}, {65535.5f, Kind::error, 0},
        {65536.0f, Kind::error, 0}, {1e30f, Kind::error, 0},       {2978.9f, Kind::queue, 65535},
        {INFINITY, Kind::error, 0}, {NAN, Kind::error, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration_ticks);
        const TonePlan plan = plan_tone(c.duration_ticks);
        EXPECT_EQ(plan.kind, c.kind);
        if (c.kind == Kind::queue) {
            EXPECT_EQ(plan.steps, c.steps);
        }
    }
}

TEST(ToneDivisor, Frequencies) {
    struct Case {
        int frequency_hz;
        std::optional<std::uint16_t> divisor;
    };
    const Case cases[] = {
        {0, 18},
        {37, 32248},
        {400, 2982},
        {2000, 596},
        {29999, 39},
        {32767, 36},
        {36, std::nullopt},
        {1, std::nullopt},
        {-1, std::nullopt},
        {32768, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency_hz);
        EXPECT_EQ(tone_divisor(c.frequency_hz), c.divisor);
    }
}

TEST(ToneQueue, ThreeTonesFromIdle) {
    ToneQueue q;
    const ScheduledTone a = q.append(0, 2982, 66);
    EXPECT_EQ(a.start_step, 1);    // the first step after now
    EXPECT_EQ(q.room_step(0), 0);  // room for the second at once
    const ScheduledTone b = q.append(0, 2982, 66);
    EXPECT_EQ(b.start_step, 67);
    EXPECT_EQ(q.waiting(0), 2);

    // The third waits until the first is in its last step.
    const std::int64_t room = q.room_step(0);
    EXPECT_EQ(room, 66);
    EXPECT_EQ(q.steps_left(room), 1);
    EXPECT_EQ(q.waiting(room), 1);
    EXPECT_EQ(q.steps_left(room - 1), 2);

    const ScheduledTone c = q.append(room, 2982, 66);
    EXPECT_EQ(c.start_step, 133);  // back to back
    EXPECT_TRUE(q.busy(198));
    EXPECT_FALSE(q.busy(199));  // 198 steps in all, from step 1
    EXPECT_EQ(q.steps_left(198), 1);
}

TEST(ToneQueue, StepCountsAsTimeGoesOn) {
    ToneQueue q;
    q.append(10, 100, 3);  // steps 11-13
    q.append(10, 200, 2);  // steps 14-15
    struct Case {
        std::int64_t step;
        int waiting;
        int steps_left;
        bool busy;
    };
    const Case cases[] = {{10, 2, 0, true}, {11, 1, 3, true}, {13, 1, 1, true},
                          {14, 0, 2, true}, {15, 0, 1, true}, {16, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(q.waiting(c.step), c.waiting);
        EXPECT_EQ(q.steps_left(c.step), c.steps_left);
        EXPECT_EQ(q.busy(c.step), c.busy);
    }
}

TEST(ToneQueue, IdleAgainAfterTheLastStep) {
    ToneQueue q;
    q.append(0, 100, 1);                           // sounds in step 1 only
    EXPECT_EQ(q.append(1, 100, 1).start_step, 2);  // appended in its last step: follows on
    EXPECT_EQ(q.append(2, 100, 1).start_step, 3);  // follows on, still playing in step 2
    // Silent from step 4; a tone appended then waits for the next step.
    EXPECT_EQ(q.append(4, 100, 1).start_step, 5);
    EXPECT_EQ(q.append(500, 100, 1).start_step, 501);
    q.clear();
    EXPECT_FALSE(q.busy(500));
    EXPECT_EQ(q.room_step(500), 500);
    EXPECT_EQ(q.append(500, 100, 1).start_step, 501);
}

TEST(ToneQueue, OneStepTonesWaitOnlyForTheQueue) {
    // The loss sweep's case: the playing tone never has two steps left.
    ToneQueue q;
    std::int64_t now = 0;
    std::int64_t expected_start = 1;
    for (int i = 0; i < 2300; ++i) {
        now = q.room_step(now);
        const ScheduledTone t = q.append(now, 100, 1);
        ASSERT_EQ(t.start_step, expected_start);
        ++expected_start;
    }
    EXPECT_FALSE(q.busy(2301));
    EXPECT_TRUE(q.busy(2300));
}

}  // namespace
}  // namespace quimble
