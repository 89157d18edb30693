// The EGA colour values as RGB, and the flash limiter's bookkeeping: per palette entry
// what it last showed, when, and which values went by since.
#include "console/palette.h"

#include <bit>

namespace quimble {

Rgb ega_rgb(int ega_value) {
    auto level = [ega_value](int two_thirds_bit, int one_third_bit) {
        const int thirds =
            2 * ((ega_value >> two_thirds_bit) & 1) + ((ega_value >> one_third_bit) & 1);
        return static_cast<std::uint8_t>(thirds * 0x55);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

Rgb shown_rgb(int ega_value, bool high_contrast) {
    if (high_contrast && ega_value == 2) return high_contrast_green;
    if (high_contrast && ega_value == 20) return high_contrast_brown;
    return ega_rgb(ega_value);
}

void Palette::set(int attribute, int ega_value) {
    entries_[attribute] = static_cast<std::uint8_t>(ega_value);
}

void FlashLimiter::note(int attribute, int ega_value) {
    seen_[attribute] |= std::uint64_t{1} << ega_value;
    latest_[attribute] = static_cast<std::uint8_t>(ega_value);
}

const std::array<std::uint8_t, 16>& FlashLimiter::update(const Palette& palette, Duration now) {
    for (int i = 0; i < 16; ++i) {
        latest_[i] = palette.entry(i);
        if (ever_changed_[i] && now - changed_at_[i] < min_interval) continue;
        const std::uint64_t others = seen_[i] & ~(std::uint64_t{1} << shown_[i]);
        int show = shown_[i];
        if (latest_[i] != shown_[i]) {
            show = latest_[i];
        } else if (others != 0) {
            // A flicker that came back before it was seen: show what it passed through,
            // so that it stays visible as a slower alternation.
            show = std::countr_zero(others);
        }
        if (show == shown_[i]) continue;
        shown_[i] = static_cast<std::uint8_t>(show);
        changed_at_[i] = now;
        ever_changed_[i] = true;
        seen_[i] = 0;
    }
    return shown_;
}

std::optional<Duration> FlashLimiter::next_change() const {
    std::optional<Duration> next;
    for (int i = 0; i < 16; ++i) {
        const bool pending =
            latest_[i] != shown_[i] || (seen_[i] & ~(std::uint64_t{1} << shown_[i])) != 0;
        if (!pending) continue;
        const Duration at = ever_changed_[i] ? changed_at_[i] + min_interval : Duration{0};
        if (!next || at < *next) next = at;
    }
    return next;
}

void FlashLimiter::reset(const Palette& palette, Duration now) {
    for (int i = 0; i < 16; ++i) {
        if (shown_[i] != palette.entry(i)) {
            changed_at_[i] = now;
            ever_changed_[i] = true;
        }
        shown_[i] = palette.entry(i);
        latest_[i] = palette.entry(i);
        seen_[i] = 0;
    }
}

}  // namespace quimble
