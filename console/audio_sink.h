// Where the console's tones go to be heard. The console tells the sink every tone as
// it is scheduled and every stop; the sink renders them behind real time.
#pragma once

#include "console/clock.h"
#include "console/tone_queue.h"

namespace quimble {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // A tone scheduled on the console's step clock.
    virtual void tone(const ScheduledTone& tone) = 0;
    // Everything sounding or scheduled falls silent at `at` on the console's clock.
    virtual void stop(Duration at) = 0;
    // Whether a tone may come soon. While none can, a sink may let its device go; it
    // must then be ready again for the tone that follows a `true`. Timing never waits on it.
    virtual void expect_tones(bool /*soon*/) {}
};

}  // namespace quimble
