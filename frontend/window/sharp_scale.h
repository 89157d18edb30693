// Sharp bilinear scaling of the page to the size it is shown at: first enlarged by
// whole pixels (nearest neighbour) to at least that size, then brought down to it with
// linear filtering. Letters stay even at any size, and each edge between two page
// pixels gets at most one blended pixel, so a one-pixel line never spreads over more
// than three. Pure (no SDL), for any front end that shows the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quimble {

// What one output pixel along an axis shows.
struct ScaleTap {
    int index;   // the source pixel
    int weight;  // 0-255: how much of source pixel index + 1 is mixed in; 0 is pure
    friend bool operator==(const ScaleTap&, const ScaleTap&) = default;
};

// The taps of `out_size` pixels showing `source_size` along one axis (both above 0).
// Public for tests only.
std::vector<ScaleTap> sharp_axis(int source_size, int out_size);

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle in the middle of a width x height area.
PixelRect letterbox(int width, int height);

// `a` mixed with `weight` / 256 of `b`, per channel of 0xAARRGGBB (alpha stays opaque).
// Public for tests only.
std::uint32_t mix_pixels(std::uint32_t a, std::uint32_t b, int weight);

// Scales a source image of 0xFFRRGGBB pixels to out_width x out_height, keeping each
// source row scaled across between calls so that a change costs only its own area.
class SharpScaler {
public:
    SharpScaler(int source_width, int source_height, int out_width, int out_height);

    int out_width() const { return static_cast<int>(xs_.size()); }
    int out_height() const { return static_cast<int>(ys_.size()); }

    // Writes the output pixels that show any source pixel of `changed` into `out`
    // (`pitch` pixels a row) and returns where they are. The first call writes them
    // all, whatever `changed` says; later calls rely on `source` outside `changed`
    // being as it was.
    PixelRect scale(std::span<const std::uint32_t> source, PixelRect changed, std::uint32_t* out,
                    std::size_t pitch);

private:
    // The output pixels along one axis that show source pixels [first, last).
    struct Span {
        int first, last;
    };
    static Span reach(const std::vector<Span>& per_source, int first, int last);

    int source_width_, source_height_;
    std::vector<ScaleTap> xs_, ys_;
    std::vector<Span> x_reach_, y_reach_;  // per source pixel
    std::vector<std::uint32_t> rows_;      // every source row scaled across
    bool primed_ = false;
};

}  // namespace quimble
