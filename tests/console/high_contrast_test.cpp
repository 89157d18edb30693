#include <gtest/gtest.h>

#include "console/console.h"
#include "frontend/headless/headless_backend.h"

namespace quimble {
namespace {

// Okabe and Ito's orange and sky blue (docs/window.md), and the EGA's own colours.
constexpr Rgb orange{0xE6, 0x9F, 0x00};
constexpr Rgb sky_blue{0x56, 0xB4, 0xE9};
constexpr Rgb green{0x00, 0xAA, 0x00};
constexpr Rgb brown{0xAA, 0x55, 0x00};
constexpr Rgb light_grey{0xAA, 0xAA, 0xAA};
constexpr Rgb white{0xFF, 0xFF, 0xFF};

TEST(ShownRgb, OnlyGreenAndBrownChangeAndOnlyWithHighContrast) {
    for (int value = 0; value < 64; ++value) {
        EXPECT_EQ(shown_rgb(value, false), ega_rgb(value)) << value;
        const Rgb expected = value == 2 ? orange : value == 20 ? sky_blue : ega_rgb(value);
        EXPECT_EQ(shown_rgb(value, true), expected) << value;
    }
    // Neither stands in for a colour the page already has.
    for (int value = 0; value < 64; ++value) {
        EXPECT_NE(ega_rgb(value), orange) << value;
        EXPECT_NE(ega_rgb(value), sky_blue) << value;
    }
}

// What the back ends are given: the page and the palette stay, the colours seen change.
TEST(HighContrastDisplay, ShowsTheTileColoursAndLeavesThePaletteAlone) {
    for (const bool high_contrast : {false, true}) {
        VirtualClock clock;
        HeadlessBackend backend{clock};
        Console console{clock, backend, nullptr, ConsoleOptions{.high_contrast = high_contrast}};
        console.set_text_mode();
        console.set_colours(15, 2);
        console.write_text("A");
        const std::uint8_t attribute = console.screen().cell(1, 1).attribute;
        const Display d = console.display();
        EXPECT_EQ(d.colours[2], high_contrast ? orange : green);
        EXPECT_EQ(d.colours[6], high_contrast ? sky_blue : brown);
        EXPECT_EQ(d.colours[7], light_grey);
        EXPECT_EQ(d.colours[15], white);

        // A palette entry given green shows what green shows; the entry keeps its value.
        console.set_palette(0, 2);
        clock.sleep_until(clock.now() + std::chrono::seconds(1));
        EXPECT_EQ(console.display().colours[0], high_contrast ? orange : green);
        EXPECT_EQ(console.palette().entry(0), 2);
        EXPECT_EQ(console.palette().entry(2), 2);
        EXPECT_EQ(console.palette().entry(6), 20);
        EXPECT_EQ(console.screen().cell(1, 1).attribute, attribute);
        EXPECT_EQ(attribute, 0x2F);
    }
}

}  // namespace
}  // namespace quimble
