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
};

}  // namespace quimble
