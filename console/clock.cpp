// Real and virtual time. The real clock sleeps with clock_nanosleep on an absolute
// monotonic deadline, so a sleep that is interrupted or starts late still ends on time.
#include "console/clock.h"

#include <cerrno>
#include <ctime>

namespace quimble {

namespace {

constexpr std::int64_t nanos_per_second = 1'000'000'000;
constexpr std::int64_t hundredths_per_day = 24LL * 60 * 60 * 100;
constexpr Duration hundredth = std::chrono::milliseconds(10);

LocalTime local_time_of(std::int64_t hundredths) {
    hundredths %= hundredths_per_day;
    if (hundredths < 0) {
        hundredths += hundredths_per_day;
    }
    LocalTime t;
    t.hundredth = static_cast<int>(hundredths % 100);
    const std::int64_t seconds = hundredths / 100;
    t.second = static_cast<int>(seconds % 60);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.hour = static_cast<int>(seconds / 3600);
    return t;
}

}  // namespace

std::int64_t hundredths_of(const LocalTime& t) {
    return ((60LL * t.hour + t.minute) * 60 + t.second) * 100 + t.hundredth;
}

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

Duration RealClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_);
}

void RealClock::sleep_until(Duration t) {
    // steady_clock is CLOCK_MONOTONIC on Linux, so its epoch is the one clock_nanosleep uses.
    const Duration limit = std::chrono::hours(24 * 365);
    if (t > now() + limit) {
        t = now() + limit;  // keeps the sum below from overflowing on "wait forever"
    }
    const auto absolute = std::chrono::duration_cast<Duration>(start_.time_since_epoch()) + t;
    const std::int64_t ns = absolute.count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / nanos_per_second);
    ts.tv_nsec = static_cast<long>(ns % nanos_per_second);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

LocalTime RealClock::local_time() const {
    return system_local_time();
}

LocalTime system_local_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second stays within the minute
    t.hundredth = static_cast<int>(ts.tv_nsec / 10'000'000);
    return t;
}

VirtualClock::VirtualClock(LocalTime reading) : reading_(reading) {}

void VirtualClock::sleep_until(Duration t) {
    if (t > now_) {
        now_ = t;
    }
}

LocalTime VirtualClock::local_time() const {
    return local_time_of(hundredths_of(reading_) + (now_ - reading_at_) / hundredth);
}

void VirtualClock::set_local_time(LocalTime reading) {
    reading_ = reading;
    reading_at_ = now_;
}

}  // namespace quimble
