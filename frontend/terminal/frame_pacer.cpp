// The pacer's arithmetic: the size of the next part from the answers so far, grown at
// most twofold a part, so a burst of quick answers never lets a flood through.
#include "frontend/terminal/frame_pacer.h"

#include <algorithm>

namespace quimble {

namespace {

// The status request's own bytes, counted with the part before it.
constexpr std::size_t request_bytes = 4;

}  // namespace

FramePacer::FramePacer(bool answers, Duration round_trip)
    : pacing_(answers),
      round_trip_(round_trip),
      slowest_(round_trip) {}

Duration FramePacer::patience() const {
    return std::clamp(3 * slowest_, least_patience, most_patience);
}

std::optional<Duration> FramePacer::gives_up_at() const {
    if (!awaiting_ || !pacing_) return std::nullopt;
    return asked_at_ + patience();
}

bool FramePacer::ready(Duration now) {
    if (!awaiting_ || !pacing_) return true;
    if (now < asked_at_ + patience()) return false;
    pacing_ = false;  // still awaited, so a late answer turns it on again
    return true;
}

bool FramePacer::sent(std::size_t bytes, Duration now) {
    if (!pacing_ || awaiting_) return false;
    awaiting_ = true;
    asked_at_ = now;
    in_flight_ = bytes + request_bytes;
    return true;
}

void FramePacer::answered(Duration now) {
    if (!awaiting_) return;
    awaiting_ = false;
    pacing_ = true;
    const Duration took = std::max(now - asked_at_, Duration{1});
    slowest_ = std::max(slowest_, took);
    round_trip_ = std::min(round_trip_, took);
    // The reader took in_flight_ bytes within `took`, a round trip included: a second of
    // that speed besides the round trip is what may be on its way at once.
    const double shown = static_cast<double>(in_flight_) *
                         std::chrono::duration<double>(part_time + round_trip_).count() /
                         std::chrono::duration<double>(took).count();
    const auto fits = static_cast<std::size_t>(std::min(shown, 1e12));
    if (fits < part_bytes_) {
        part_bytes_ = std::max(least_part_bytes, fits);
    } else if (2 * in_flight_ >= part_bytes_) {
        part_bytes_ = std::min(fits, 2 * part_bytes_);
    }
}

}  // namespace quimble
