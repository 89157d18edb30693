#include <gtest/gtest.h>

#include "console/console.h"
#include "frontend/headless/headless_backend.h"

namespace quimble {
namespace {

TEST(ShownRgb, OnlyGreenAndBrownChangeAndOnlyWithHighContrast) {
    for (int value = 0; value < 64; ++value) {
        EXPECT_EQ(shown_rgb(value, false), ega_rgb(value)) << value;
        const Rgb expected = value == 2    ? high_contrast_green
                             : value == 20 ? high_contrast_brown
                                           : ega_rgb(value);
        EXPECT_EQ(shown_rgb(value, true), expected) << value;
    }
    // Neither stands in for a colour the page already has.
    for (int value = 0; value < 64; ++value) {
        EXPECT_NE(ega_rgb(value), high_contrast_green) << value;
        EXPECT_NE(ega_rgb(value), high_contrast_brown) << value;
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
        EXPECT_EQ(d.colours[2], high_contrast ? high_contrast_green : ega_rgb(2));
        EXPECT_EQ(d.colours[6], high_contrast ? high_contrast_brown : ega_rgb(20));
        EXPECT_EQ(d.colours[7], ega_rgb(7));
        EXPECT_EQ(d.colours[15], ega_rgb(63));

        // A palette entry given green shows what green shows; the entry keeps its value.
        console.set_palette(0, 2);
        clock.sleep_until(clock.now() + std::chrono::seconds(1));
        EXPECT_EQ(console.display().colours[0], high_contrast ? high_contrast_green : ega_rgb(2));
        EXPECT_EQ(console.palette().entry(0), 2);
        EXPECT_EQ(console.palette().entry(2), 2);
        EXPECT_EQ(console.palette().entry(6), 20);
        EXPECT_EQ(console.screen().cell(1, 1).attribute, attribute);
        EXPECT_EQ(attribute, 0x2F);
    }
}

}  // namespace
}  // namespace quimble
