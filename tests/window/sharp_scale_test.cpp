#include "frontend/window/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "console/palette.h"
#include "frontend/window/page_renderer.h"

namespace quimble {
namespace {

// How much (of 256) of source pixel p output pixel `tap` shows.
int coverage(const ScaleTap& tap, int p) {
    return (tap.index == p ? 256 - tap.weight : 0) + (tap.index + 1 == p ? tap.weight : 0);
}

TEST(SharpAxis, WholeMultiplesAreNearestNeighbour) {
    for (int k = 1; k <= 4; ++k) {
        const auto taps = sharp_axis(400, 400 * k);
        for (int i = 0; i < 400 * k; ++i) {
            EXPECT_EQ(taps[static_cast<std::size_t>(i)], (ScaleTap{i / k, 0})) << k << " " << i;
        }
    }
}

TEST(SharpAxis, EveryEdgeHasAtMostOneBlendedPixelAtEverySize) {
    for (const int source : {400, 720}) {
        for (int out = source / 2; out <= 3 * source; ++out) {
            const auto taps = sharp_axis(source, out);
            std::map<int, int> blended;  // per edge between source pixels p and p + 1
            int previous = 0;
            for (const ScaleTap& t : taps) {
                ASSERT_GE(t.index, previous) << source << " to " << out;
                ASSERT_LT(t.index + (t.weight > 0 ? 1 : 0), source);
                ASSERT_TRUE(t.weight >= 0 && t.weight < 256);
                previous = t.index;
                if (t.weight > 0) ++blended[t.index];
            }
            for (const auto& [edge, n] : blended) {
                ASSERT_EQ(n, 1) << source << " to " << out << ", edge after " << edge;
            }
            // Nothing is lost: every source pixel shows somewhere; from 1x up it fills
            // at least one output pixel by more than half; and it spreads over no more
            // than the pixels enlarging by whole pixels would give it, plus one (so a
            // line shown less than twice as large covers at most three).
            std::vector<int> touched(static_cast<std::size_t>(source), 0);
            std::vector<int> most(static_cast<std::size_t>(source), 0);
            for (const ScaleTap& t : taps) {
                for (const int p : {t.index, t.index + 1}) {
                    const int c = p < source ? coverage(t, p) : 0;
                    if (c == 0) continue;
                    touched[static_cast<std::size_t>(p)] += 1;
                    most[static_cast<std::size_t>(p)] =
                        std::max(most[static_cast<std::size_t>(p)], c);
                }
            }
            for (int p = 0; p < source; ++p) {
                const auto i = static_cast<std::size_t>(p);
                ASSERT_GE(touched[i], 1) << source << " to " << out << ", pixel " << p;
                ASSERT_LE(touched[i], (out + source - 1) / source + 1)
                    << source << " to " << out << ", pixel " << p;
                if (out >= source) {
                    ASSERT_GT(most[i], 128) << source << " to " << out << ", " << p;
                }
            }
        }
    }
}

TEST(SharpAxis, AOnePixelLineAtOneAndThreeQuartersKeepsItsColourInTheMiddle) {
    // 400 rows shown at 700: every row of the page, a horizontal line, has a pixel of
    // at least 85 % of its colour, with at most one blended pixel either side.
    const auto taps = sharp_axis(400, 700);
    for (int p = 0; p < 400; ++p) {
        std::vector<int> seen;
        for (const ScaleTap& t : taps)
            if (coverage(t, p) > 0) seen.push_back(coverage(t, p));
        ASSERT_LE(seen.size(), 3u) << p;
        EXPECT_GE(*std::max_element(seen.begin(), seen.end()), 256 * 85 / 100) << p;
    }
}

TEST(Letterbox, TheLargest43AreaInTheMiddle) {
    struct Case {
        int width, height;
        PixelRect area;
    };
    const Case cases[] = {{1000, 700, {33, 0, 933, 700}},   {1024, 768, {0, 0, 1024, 768}},
                          {1280, 1024, {0, 32, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
                          {720, 400, {93, 0, 533, 400}},    {361, 1000, {0, 364, 361, 271}}};
    for (const Case& c : cases) EXPECT_EQ(letterbox(c.width, c.height), c.area) << c.width;
}

TEST(MixPixels, WeightsAndChannels) {
    EXPECT_EQ(mix_pixels(0xFF000000u, 0xFFFFFFFFu, 0), 0xFF000000u);
    EXPECT_EQ(mix_pixels(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF808080u);
    EXPECT_EQ(mix_pixels(0xFF000000u, 0xFFFFFFFFu, 255), 0xFFFEFEFEu);
    EXPECT_EQ(mix_pixels(0xFFFF0000u, 0xFF0000FFu, 64), 0xFFBF0040u);
    EXPECT_EQ(mix_pixels(0xFF123456u, 0xFF123456u, 77), 0xFF123456u);
}

class Scaler : public ::testing::Test {
protected:
    // A small source with a pattern that differs in every pixel.
    static std::vector<std::uint32_t> pattern(int w, int h, std::uint32_t seed) {
        std::vector<std::uint32_t> p(static_cast<std::size_t>(w * h));
        for (std::size_t i = 0; i < p.size(); ++i) {
            p[i] = 0xFF000000u | ((static_cast<std::uint32_t>(i) * 2654435761u + seed) & 0xFFFFFFu);
        }
        return p;
    }
    static std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& source, int w, int h,
                                             int out_w, int out_h) {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
        SharpScaler(w, h, out_w, out_h)
            .scale(source, {}, out.data(), static_cast<std::size_t>(out_w));
        return out;
    }
};

TEST_F(Scaler, APartialUpdateGivesWhatAWholeOneWould) {
    const int w = 40, h = 30, out_w = 93, out_h = 53;
    auto source = pattern(w, h, 1);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h), 0);
    SharpScaler scaler(w, h, out_w, out_h);
    EXPECT_EQ(scaler.scale(source, {5, 5, 1, 1}, out.data(), out_w),
              (PixelRect{0, 0, out_w, out_h}))
        << "the first call draws everything";

    const PixelRect changes[] = {{10, 4, 7, 3}, {0, 0, 1, 1}, {39, 29, 1, 1}, {0, 12, 40, 1}};
    for (const PixelRect& c : changes) {
        const auto fresh = pattern(w, h, static_cast<std::uint32_t>(c.x * 7 + c.y));
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x)
                source[static_cast<std::size_t>(y) * w + x] =
                    fresh[static_cast<std::size_t>(y) * w + x];
        const PixelRect written = scaler.scale(source, c, out.data(), out_w);
        EXPECT_EQ(out, scaled(source, w, h, out_w, out_h)) << c.x << "," << c.y;
        // What was written is about the change's size, not the whole picture.
        EXPECT_LE(written.w, (c.w + 2) * out_w / w + 2);
        EXPECT_LE(written.h, (c.h + 2) * out_h / h + 2);
    }
    EXPECT_TRUE(scaler.scale(source, {}, out.data(), out_w).empty());
}

TEST_F(Scaler, HalfBlocksCoverFourAndFiveNinthsOfThePageAt1000x700) {
    // Rows of left and right half blocks, as the page renderer draws them, shown as a
    // 1000 x 700 window shows the page.
    TextScreen screen;
    for (int c = 1; c <= 80; ++c) {
        screen.move_cursor(10, c);
        screen.write_text("\xDD");
        screen.move_cursor(11, c);
        screen.write_text("\xDE");
    }
    std::array<Rgb, 16> colours{};
    colours[7] = {0xFF, 0xFF, 0xFF};  // white lines on black for easy sums
    std::string note;
    const CellFont font = make_cell_font(nullptr);
    std::vector<std::uint32_t> page(page_pixels);
    render_page(Display{screen, colours, true}, font, page);
    const PixelRect area = letterbox(1000, 700);
    const auto out = scaled(page, page_width_px, page_height_px, area.w, area.h);
    const auto share = [&](int page_y) {
        const int y = page_y * 700 / 400;
        double lit = 0;
        for (int x = 0; x < area.w; ++x)
            lit += (out[static_cast<std::size_t>(y) * area.w + x] & 0xFF) / 255.0;
        return lit / area.w;
    };
    EXPECT_NEAR(share(9 * 16 + 8), 4.0 / 9, 0.5 / area.w);
    EXPECT_NEAR(share(10 * 16 + 8), 5.0 / 9, 0.5 / area.w);
}

}  // namespace
}  // namespace quimble
