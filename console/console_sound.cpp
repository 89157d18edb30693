// The console's speaker, palette and counting pauses.
#include <algorithm>

#include "console/console.h"

namespace quimble {

void Console::play_tone(int frequency_hz, float duration_ticks, CallSite site) {
    const TonePlan plan = plan_tone(duration_ticks);
    switch (plan.kind) {
        case TonePlan::Kind::error:
            raise_error(error_number::illegal_function_call, site);
        case TonePlan::Kind::stop:
            stop_tones();
            return;
        case TonePlan::Kind::nothing:
            return;
        case TonePlan::Kind::queue:
            break;
    }

    // Sleep until the step at which the queue has room; the game polled for it, and
    // did nothing else meanwhile. So a wake-up that came late does not move the tone:
    // it counts from the step the room came, and the queue's clock trails the real one
    // by that much until the queue runs dry, as long as the sound has not reached the
    // step yet (the catch-up).
    Duration now = clock_.now();
    std::int64_t now_step = step_at(now - tone_lag_);
    if (!tones_.busy(now_step)) {
        tone_lag_ = Duration{0};
        now_step = step_at(now);
    }
    const std::int64_t room = tones_.room_step(now_step);
    std::int64_t append_step = now_step;
    if (room > now_step) {
        wait_until(step_time(room));
        now = clock_.now();
        const Duration late = std::max(Duration{0}, now - step_time(room));
        tone_lag_ = late <= options_.tone_catch_up ? late : Duration{0};
        append_step = late <= options_.tone_catch_up ? room : step_at(now);
    }

    // The frequency is examined only now, so the tones before it are still heard.
    const std::optional<std::uint16_t> divisor = tone_divisor(frequency_hz);
    if (!divisor) raise_error(error_number::illegal_function_call, site);

    const ScheduledTone tone = tones_.append(append_step, *divisor, plan.steps);
    ++tone_calls_;
    typing_ = false;
    sound_until_ = step_time(tone.start_step + tone.steps);
    if (audio_ != nullptr) {
        audio_->tone(tone);
        Duration unused = clock_.now();
        tend_sound(clock_.now(), unused);
    }
}

void Console::stop_tones() {
    const Duration now = clock_.now();
    if (tones_.busy(step_at(now))) sound_until_ = now;
    tones_.clear();
    ++tone_calls_;
    if (audio_ != nullptr) audio_->stop(now);
}

void Console::set_palette(int attribute, int colour, CallSite site) {
    if (colour == -1) return;
    if (attribute < 0 || attribute > 15 || colour < 0 || colour > 63)
        raise_error(error_number::illegal_function_call, site);
    palette_.set(attribute, colour);
    if (!options_.steady_palette) limiter_.note(attribute, colour);
}

void Console::counting_pause(int passes) {
    if (passes < 1) return;
    wait_until(clock_.now() + passes * options_.counting_pass);
}

}  // namespace quimble
