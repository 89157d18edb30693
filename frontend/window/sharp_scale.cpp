// Each axis's taps worked out once, when the scaler is made; every source row is kept
// scaled across, so a change costs the rows and columns it reaches and no more.
#include "frontend/window/sharp_scale.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace quimble {

std::vector<ScaleTap> sharp_axis(int source_size, int out_size) {
    assert(source_size > 0 && out_size > 0);
    // Each source pixel becomes k texels, k the least whole number reaching out_size.
    const std::int64_t k = (out_size + source_size - 1) / source_size;
    const std::int64_t texels = source_size * k;
    const std::int64_t den = 2 * std::int64_t{out_size};
    std::vector<ScaleTap> taps(static_cast<std::size_t>(out_size), ScaleTap{0, 0});
    for (int i = 0; i < out_size; ++i) {
        // Linear filtering reads the two texels around the pixel's centre: the left one
        // is at u = (i + 1/2) * texels / out_size - 1/2, here as num / den.
        const std::int64_t num = (2 * std::int64_t{i} + 1) * texels - out_size;
        if (num < 0) continue;  // before the first texel's centre: the edge pixel, pure
        const std::int64_t left = num / den;
        const std::int64_t frac = num % den;
        ScaleTap& tap = taps[static_cast<std::size_t>(i)];
        tap.index = static_cast<int>(left / k);
        // Only where the two texels belong to different source pixels is anything mixed.
        if (frac == 0 || left + 1 >= texels || (left + 1) % k != 0) continue;
        const int weight = static_cast<int>((frac * 256 + den / 2) / den);
        if (weight >= 256) {
            tap.index += 1;
        } else {
            tap.weight = weight;
        }
    }
    return taps;
}

PixelRect letterbox(int width, int height) {
    PixelRect r;
    if (std::int64_t{width} * 3 >= std::int64_t{height} * 4) {
        r.h = height;
        r.w = std::min(width, static_cast<int>((std::int64_t{height} * 4 + 1) / 3));
    } else {
        r.w = width;
        r.h = std::min(height, static_cast<int>((std::int64_t{width} * 3 + 2) / 4));
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

std::uint32_t mix_pixels(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight == 0 || a == b) return a;
    const auto w = static_cast<std::uint32_t>(weight);
    // Red and blue together, then green: each product stays within 32 bits.
    const std::uint32_t rb =
        (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t g =
        (((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

SharpScaler::SharpScaler(int source_width, int source_height, int out_width, int out_height)
    : source_width_(source_width),
      source_height_(source_height),
      xs_(sharp_axis(source_width, out_width)),
      ys_(sharp_axis(source_height, out_height)),
      rows_(static_cast<std::size_t>(source_height) * static_cast<std::size_t>(out_width)) {
    const auto reaches = [](const std::vector<ScaleTap>& taps, int source_size) {
        std::vector<Span> per(static_cast<std::size_t>(source_size), Span{INT_MAX, -1});
        for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
            const ScaleTap& t = taps[static_cast<std::size_t>(i)];
            for (int p = t.index; p <= t.index + (t.weight > 0 ? 1 : 0); ++p) {
                Span& s = per[static_cast<std::size_t>(p)];
                s.first = std::min(s.first, i);
                s.last = std::max(s.last, i + 1);
            }
        }
        return per;
    };
    x_reach_ = reaches(xs_, source_width);
    y_reach_ = reaches(ys_, source_height);
}

SharpScaler::Span SharpScaler::reach(const std::vector<Span>& per_source, int first, int last) {
    Span s{INT_MAX, -1};
    for (int p = std::max(first, 0); p < last && p < static_cast<int>(per_source.size()); ++p) {
        s.first = std::min(s.first, per_source[static_cast<std::size_t>(p)].first);
        s.last = std::max(s.last, per_source[static_cast<std::size_t>(p)].last);
    }
    return s;
}

PixelRect SharpScaler::scale(std::span<const std::uint32_t> source, PixelRect changed,
                             std::uint32_t* out, std::size_t pitch) {
    assert(source.size() >= static_cast<std::size_t>(source_width_) * source_height_);
    if (!primed_) {
        changed = {0, 0, source_width_, source_height_};
        primed_ = true;
    }
    const Span cols = reach(x_reach_, changed.x, changed.x + changed.w);
    const Span rows = reach(y_reach_, changed.y, changed.y + changed.h);
    if (cols.first >= cols.last || rows.first >= rows.last) return {};
    const std::size_t width = xs_.size();

    // Across: the changed source rows, at the output columns they reach.
    for (int y = std::max(changed.y, 0); y < changed.y + changed.h && y < source_height_; ++y) {
        const std::uint32_t* in = source.data() + static_cast<std::size_t>(y) * source_width_;
        std::uint32_t* across = rows_.data() + static_cast<std::size_t>(y) * width;
        for (int x = cols.first; x < cols.last; ++x) {
            const ScaleTap& t = xs_[static_cast<std::size_t>(x)];
            across[x] =
                t.weight == 0 ? in[t.index] : mix_pixels(in[t.index], in[t.index + 1], t.weight);
        }
    }
    // Down: each output row from one or two rows scaled across.
    const std::size_t count = static_cast<std::size_t>(cols.last - cols.first);
    for (int y = rows.first; y < rows.last; ++y) {
        const ScaleTap& t = ys_[static_cast<std::size_t>(y)];
        const std::uint32_t* upper =
            rows_.data() + static_cast<std::size_t>(t.index) * width + cols.first;
        std::uint32_t* line = out + static_cast<std::size_t>(y) * pitch + cols.first;
        if (t.weight == 0) {
            std::copy_n(upper, count, line);
        } else {
            const std::uint32_t* lower = upper + width;
            for (std::size_t x = 0; x < count; ++x)
                line[x] = mix_pixels(upper[x], lower[x], t.weight);
        }
    }
    return {cols.first, rows.first, cols.last - cols.first, rows.last - rows.first};
}

}  // namespace quimble
