// How much of a frame may go to the terminal, and when, so that a slow or distant
// reader never has more than about a second of its own speed waiting to be read.
//
// Pure: the back end tells it what went and when the status answers came. A terminal
// that answers status requests gets one after each part of a frame, and the next part
// waits for its answer. The size of a part follows what the answers show the reader
// takes: a part answered in t seconds, on a link whose quickest answer took r, shows
// that the reader takes a part in t - r; the next part is what it takes in a second
// (part x (1 s + r) / t, which settles where t - r is a second). A part grows at most twice
// as large as one that was answered, and a small part answered quickly proves nothing
// of the speed, so a reader that answered quickly before cannot be flooded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/clock.h"

namespace quimble {

class FramePacer {
public:
    // The smallest part sent to a slow reader.
    static constexpr std::size_t least_part_bytes = 256;
    // The first part: small, as a quick answer to a small question at start says
    // nothing of the reader's speed; it doubles with each answer while the reader keeps up.
    static constexpr std::size_t first_part_bytes = 1024;
    // How much of the reader's time a part may fill, beyond the round trip.
    static constexpr Duration part_time = std::chrono::seconds(1);
    // A part waits for the answer to the one before at least this long, and three times
    // the slowest answer so far; one that does not come by then turns pacing off until
    // it comes after all.
    static constexpr Duration least_patience = std::chrono::seconds(1);
    static constexpr Duration most_patience = std::chrono::seconds(10);

    FramePacer() = default;
    // answers: the terminal answered the status request at start; round_trip: how long
    // the answers at start took.
    FramePacer(bool answers, Duration round_trip);

    // Whether a part may go now (no answer is awaited, or the wait was given up).
    // Giving up happens here, at the first call past the patience.
    bool ready(Duration now);
    // The most the next part may be: SIZE_MAX when frames are not paced.
    std::size_t part_bytes() const { return pacing_ ? part_bytes_ : SIZE_MAX; }
    // A part of `bytes` went at `now`; true when a status request is to follow it (its
    // bytes are counted with the part).
    bool sent(std::size_t bytes, Duration now);
    // The terminal answered a status request at `now`.
    void answered(Duration now);
    // The answer awaited no longer counts (the terminal was someone else's meanwhile).
    void forget() { awaiting_ = false; }
    // When the answer awaited is given up, while one is.
    std::optional<Duration> gives_up_at() const;
    bool awaiting() const { return awaiting_; }
    bool pacing() const { return pacing_; }

private:
    Duration patience() const;

    bool pacing_ = false;
    bool awaiting_ = false;
    Duration asked_at_{0};
    std::size_t in_flight_ = 0;  // the part asked about, its request included
    std::size_t part_bytes_ = first_part_bytes;
    Duration round_trip_{0};    // the quickest answer seen: the link's own delay
    Duration slowest_{0};       // the slowest answer seen
};

}  // namespace quimble
