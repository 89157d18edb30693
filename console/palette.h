// The EGA attribute palette: 16 entries, one per colour number, each an EGA colour value
// of six bits (rgbRGB: bits 0-2 blue, green, red at two thirds, bits 3-5 at one third).
//
// FlashLimiter sits between the palette and what a back end shows: the colour shown
// for an entry changes at most six times a second, and quick flicker between values
// turns into a slower alternation that stays visible.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/clock.h"

namespace quimble {

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Each primary at 0, 55h, AAh or FFh: 2 x (two-thirds bit) + (one-third bit) thirds.
Rgb ega_rgb(int ega_value);

// The high-contrast choice: the two colours that the commonest colour blindness
// (red-green) confuses, green (EGA 2) and brown (EGA 20), shown as orange and sky blue
// instead, which it tells apart from each other and from grey. Only the colour seen
// changes: wherever green or brown would show, whatever palette entry holds them.
inline constexpr Rgb high_contrast_green{0xE6, 0x9F, 0x00};  // orange
inline constexpr Rgb high_contrast_brown{0x56, 0xB4, 0xE9};  // sky blue
// The colour shown for an EGA value, with or without the high-contrast choice.
Rgb shown_rgb(int ega_value, bool high_contrast);

class Palette {
public:
    // The entries of 80-column colour text mode: the 16 standard colours.
    static constexpr std::array<std::uint8_t, 16> initial_entries{0,  1,  2,  3,  4,  5,  20, 7,
                                                                  56, 57, 58, 59, 60, 61, 62, 63};

    std::uint8_t entry(int colour_number) const { return entries_[colour_number]; }
    const std::array<std::uint8_t, 16>& entries() const { return entries_; }
    // attribute 0-15, value 0-63 (callers check).
    void set(int attribute, int ega_value);
    void reset() { entries_ = initial_entries; }

private:
    std::array<std::uint8_t, 16> entries_ = initial_entries;
};

class FlashLimiter {
public:
    static constexpr Duration min_interval = std::chrono::microseconds(1'000'000 / 6);

    // Every value given to a palette entry passes here, also those that are replaced
    // again before anything is shown.
    void note(int attribute, int ega_value);
    // The entries to show at `now`, given the palette as it stands.
    const std::array<std::uint8_t, 16>& update(const Palette& palette, Duration now);
    // When the shown entries will next change if nothing else is set, if they will.
    std::optional<Duration> next_change() const;
    // Shows the palette as it is, at once (a mode switch).
    void reset(const Palette& palette, Duration now);
    // The entries as last shown.
    const std::array<std::uint8_t, 16>& shown() const { return shown_; }

private:
    std::array<std::uint8_t, 16> shown_ = Palette::initial_entries;
    std::array<std::uint8_t, 16> latest_ = Palette::initial_entries;
    std::array<std::uint64_t, 16> seen_{};  // values noted since the entry last changed
    std::array<Duration, 16> changed_at_{};
    std::array<bool, 16> ever_changed_{};
};

}  // namespace quimble
