/*
 * Checks the win celebration by the traces it leaves: the final page, palette entry 0, the tones
 * that reached the sink and the snapshots kept by the backend. The tables and small builders at
 * the top hold the expected frames, tones and banner, and the fixture supplies six image files
 * plus a patterned starting screen. Two tests delete an image so that the run breaks off at a
 * known frame and the state halfway through can be examined. The other two let it finish, once
 * with a key already waiting and once with a key that comes only during the prompt.
 */
#include <string>
#include <string_view>

#include "tests/screens/screens_fixture.h"

namespace quimble::testing {
namespace {

using namespace std::chrono_literals;

// The banner as it is to be seen, padded with blanks to each line's length.
const std::string_view banner_picture[6] = {
    "    ▄██▄   ▄██▄  ▄█▄  ▄██▄   ▄██▄ ▄██▄   ▄██▄ ▄█████████▄ ▄████████▄  ▄███▄",
    "    ████   ████ █████ █████▄ ████ █████▄ ████ ████    ▀▀▀ ███▀   ▀███ █████",
    "    ████   ████ █████ ███████████ ███████████ ████▄▄▄▄▄   ███▄   ▄███ █████",
    "    ████▄█▄████ █████ ████▀██████ ████▀██████ ████▀▀▀▀▀   █████████▀  █████",
    "    ███████████ █████ ████  ▀████ ████  ▀████ ████    ▄▄▄ ████ ▀████▄  ▀▀▀",
    "     ▀██▀ ▀██▀   ▀█▀  ▀██▀   ▀██▀ ▀██▀   ▀██▀ ▀█████████▀ ▀██▀   ▀██▀  ███",
};
// Lengths include trailing blanks that the pictures leave out. The first picture has 75 characters
// and is padded to 80, so it fills its row and its entry in the tail table is never compared.
const std::size_t banner_length[6] = {80, 77, 77, 77, 76, 76};
const std::uint8_t banner_attribute[6] = {0x0E, 0x0E, 0x0A, 0x0A, 0x0B, 0x0B};
// The blank row each line was written on came in with the colours of the line before.
const std::uint8_t tail_attribute[6] = {0x2F, 0x0E, 0x0E, 0x0A, 0x0A, 0x0B};

// Code page 437 bytes of a picture line: full block 219, lower half 220, upper half 223.
std::string banner_bytes(std::string_view utf8, std::size_t length) {
    std::string out;
    // Each block character takes three bytes in UTF-8 but one cell on the screen, so the index
    // moves by three for a block and by one for a blank.
    for (std::size_t i = 0; i < utf8.size();) {
        if (utf8.substr(i, 3) == "█") {
            out += static_cast<char>(219);
            i += 3;
        } else if (utf8.substr(i, 3) == "▄") {
            out += static_cast<char>(220);
            i += 3;
        } else if (utf8.substr(i, 3) == "▀") {
            out += static_cast<char>(223);
            i += 3;
        } else {
            out += utf8[i++];
        }
    }
    // Padding must wait until the blocks are single bytes, because the length counts screen
    // columns and not UTF-8 bytes.
    out.resize(length, ' ');
    return out;
}

// Both tables are indexed by frame number minus one. No image follows itself, so a change of image
// is enough to tell two frames apart.
const int image_order[13] = {1, 2, 3, 4, 3, 2, 1, 4, 5, 6, 5, 4, 1};
const int palette_order[13] = {1, 0, 1, 0, 1, 9, 1, 2, 1, 2, 1, 2, 0};

// Seven passes over five tiles with two tones each give 70 tones, and the closing run of five
// makes 75.
std::vector<Tone> flashing_tones() {
    const int tile_hz[5] = {100, 200, 400, 800, 1600};
    std::vector<Tone> out;
    for (int pass = 1; pass <= 7; ++pass) {
        for (int hz : tile_hz) {
            out.push_back(tone(hz, 16));  // half a tick
            out.push_back(tone(58, 33));  // one tick
        }
    }
    for (int hz : tile_hz) out.push_back(tone(hz, 16));
    return out;
}

// Frame by frame; ticks 1, 2, 3 and 16 are 33, 66, 99 and 528 steps.
const std::vector<Tone> frame_tones[13] = {
    {tone(591, 66), tone(29999, 33)},
    {tone(555, 99), tone(29999, 33)},
    {tone(29999, 528)},
    {tone(591, 66), tone(29999, 33)},
    {tone(555, 99)},
    {tone(29999, 528)},
    {tone(591, 66), tone(29999, 33)},
    {tone(591, 99), tone(29999, 33)},
    {tone(591, 33), tone(29999, 33)},
    {tone(595, 66), tone(29999, 66)},
    {tone(591, 66), tone(29999, 66)},
    {tone(555, 99), tone(29999, 66)},
    {},
};

// Gives the whole expected sequence from the first flash on, with frames between 0 and 13. For 10
// frames that is 75 + 17 = 92 tones, for all 13 it is 96.
std::vector<Tone> tones_through_frame(int frames) {
    std::vector<Tone> out = flashing_tones();
    for (int f = 0; f < frames; ++f)
        out.insert(out.end(), frame_tones[f].begin(), frame_tones[f].end());
    return out;
}

class WinTest : public ScreenTest {
protected:
    void SetUp() override {
        for (int i = 1; i <= 6; ++i) {
            images[i] = pattern_page(i);
            folder.write("win" + std::to_string(i) + ".bsv", images[i]);
        }
        // The starting page differs from the images, so cells the flashing tiles should leave
        // alone can be checked against it.
        console.screen().store_bytes(0, pattern_page(20));
        before = page_of(console.screen());
        game.state.tile_row = 18;  // a win at the sixth attempt
        // Slot 0 is unused and the letters sit at 1 to 5. The mixed case matters: the tiles are
        // expected to show capitals throughout.
        game.state.guess_letters = {"", "c", "r", "A", "n", "e"};
    }

    // The images seen, in order, each with the colour of black at the end of its showing.
    std::vector<std::pair<int, Rgb>> images_shown() const {
        std::vector<std::pair<int, Rgb>> out;
        int current = 0;
        for (const Snapshot& s : backend.snapshots()) {
            // Zero stands for a page that equals none of the images, such as one partly
            // overwritten by the banner.
            int which = 0;
            for (int i = 1; i <= 6; ++i) {
                if (s.page == images[i]) which = i;
            }
            // Successive snapshots of one image make a single entry, whose colour the next line
            // keeps up to date. Pages 1, 1, 2, 1 give three entries. A page matching no image also
            // ends a showing, so the same image after it counts anew.
            if (which != 0 && which != current) out.push_back({which, s.colours[0]});
            if (which != 0 && which == current) out.back().second = s.colours[0];
            current = which;
        }
        return out;
    }

    std::array<Page, 7> images{};
    Page before{};
};

TEST_F(WinTest, WinningRowFlashesSevenColoursThenSettlesGreen) {
    folder.remove("win1.bsv");  // stops the celebration right after phase 2
    try {
        run_win(game);
        // FAIL returns from the test, so the checks further down run only if the expected error
        // was thrown.
        FAIL() << "no error";
    } catch (const ConsoleError& error) {
        EXPECT_EQ(error.number, error_number::file_not_found);
    }
    // Frame 1's palette change and tones came before its load.
    EXPECT_EQ(console.palette().entry(0), 1);
    EXPECT_EQ(heard(sink), tones_through_frame(1));

    Page expected = before;
    const char* letters = "CRANE";
    for (int k = 0; k < 5; ++k) {
        // Tiles are five columns wide and touch each other: they start at 28, 33, 38, 43 and 48,
        // and the last ends at 52.
        const int column = 28 + 5 * k;
        const std::uint8_t rows[3][5] = {
            {218, 196, 196, 196, 191},
            {179, ' ', static_cast<std::uint8_t>(letters[k]), ' ', 179},
            {192, 196, 196, 196, 217}};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 5; ++c) put_cell(expected, 18 + r, column + c, rows[r][c], 0x2F);
        }
    }
    EXPECT_EQ(page_of(console.screen()), expected);

    // The letter cell of the first tile, as presented: blue, green, ... light grey, green.
    std::vector<int> attributes;
    // One colour may span several snapshots, so only changes are recorded. Green still appears
    // twice, because other colours lie between its two showings.
    for (const Snapshot& s : backend.snapshots()) {
        const int a = cell_of(s.page, 19, 30).attribute;
        if (a != cell_of(before, 19, 30).attribute &&
            (attributes.empty() || attributes.back() != a))
            attributes.push_back(a);
    }
    EXPECT_EQ(attributes, (std::vector<int>{0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F, 0x2F}));
}

TEST_F(WinTest, KeyPressedEarlyEndsAfterTheBannerWithoutPrompt) {
    console.keyboard().push(KeyEvent::character('q'));
    EXPECT_EQ(run_win(game), Screen::puzzle);

    const auto shown = images_shown();
    // Must be fatal, since the loop below indexes all 13 entries.
    ASSERT_EQ(shown.size(), 13u);
    for (int f = 0; f < 13; ++f) {
        EXPECT_EQ(shown[f].first, image_order[f]) << "frame " << f + 1;
        EXPECT_EQ(shown[f].second, ega_rgb(palette_order[f])) << "frame " << f + 1;
    }
    EXPECT_EQ(heard(sink), tones_through_frame(13));
    EXPECT_EQ(console.palette().entry(0), 0);
    // Red is in no frame's palette, so seeing it would mean the flicker of the key wait had
    // started despite the waiting key.
    for (const Snapshot& s : backend.snapshots()) EXPECT_NE(s.colours[0], ega_rgb(4));

    // Rows 1-18: rows 7-24 of win1; 19-24 the banner; row 25 as win1 left it.
    const Page shown_page = page_of(console.screen());
    for (int row = 1; row <= 18; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The six banner lines pushed the image up by six rows, so screen row 1 holds image
            // row 7 and screen row 18 holds image row 24.
            const Cell want = cell_of(images[1], row + 6, column);
            const Cell got = cell_of(shown_page, row, column);
            ASSERT_TRUE(want.character == got.character && want.attribute == got.attribute)
                << "row " << row << ", column " << column;
        }
    }
    for (int line = 0; line < 6; ++line) {
        const std::string text = banner_bytes(banner_picture[line], banner_length[line]);
        ASSERT_EQ(text.size(), banner_length[line]);
        for (int column = 1; column <= 80; ++column) {
            const Cell got = cell_of(shown_page, 19 + line, column);
            const bool in_line = column <= static_cast<int>(text.size());
            const auto want_char = in_line ? static_cast<std::uint8_t>(text[column - 1]) : ' ';
            const auto want_attr = in_line ? banner_attribute[line] : tail_attribute[line];
            EXPECT_TRUE(got.character == want_char && got.attribute == want_attr)
                << "banner line " << line + 1 << ", column " << column << ": " << int(got.character)
                << "/" << std::hex << int(got.attribute) << "h";
        }
    }
    for (int column = 1; column <= 80; ++column) {
        const Cell want = cell_of(images[1], 25, column);
        const Cell got = cell_of(shown_page, 25, column);
        EXPECT_TRUE(want.character == got.character && want.attribute == got.attribute);
    }
    EXPECT_EQ(console.screen().raw_row(), 24);
    // The cursor stays just behind the 76 characters of the last banner line, with no line break
    // after it.
    EXPECT_EQ(console.screen().raw_column(), 77);
}

TEST_F(WinTest, PromptBlinksOverTheBannerWhileBlackFlickersRedUntilAKey) {
    // A first celebration, ended by a key already waiting, gives the time until the
    // key loop and the page the prompt is written over.
    console.keyboard().push(KeyEvent::character('q'));
    const Duration start = clock.now();
    run_win(game);
    const Duration to_key_loop = clock.now() - start;
    const Page banner_page = page_of(console.screen());

    backend.set_idle_limit(std::chrono::minutes(10));
    const Duration second_start = clock.now();
    // The key is timed from the first run, which relies on both celebrations taking equally long.
    // The extra 800 ms leave time for the prompt and the flicker to be seen.
    backend.press_at(clock.now() + to_key_loop + 800ms, KeyEvent::special(scan_code::left));
    // Snapshots of the first run are still in the list, so the search for red starts behind them.
    const std::size_t first_snapshot = backend.snapshots().size();
    EXPECT_EQ(run_win(game), Screen::puzzle);
    EXPECT_GE(clock.now() - second_start, to_key_loop + 800ms);

    Page expected = banner_page;
    const std::string prompt = "PRESS ANY KEY TO GO BACK";
    for (std::size_t i = 0; i < prompt.size(); ++i)
        put_cell(expected, 18, 28 + static_cast<int>(i), static_cast<std::uint8_t>(prompt[i]),
                 0x9E);
    EXPECT_EQ(page_of(console.screen()), expected);
    EXPECT_EQ(console.palette().entry(0), 0);

    // The palette is back to black by the time the run returns, so only the snapshots can show
    // that red was displayed.
    bool red_seen = false;
    for (std::size_t i = first_snapshot; i < backend.snapshots().size(); ++i)
        red_seen = red_seen || backend.snapshots()[i].colours[0] == ega_rgb(4);
    EXPECT_TRUE(red_seen);
}

TEST_F(WinTest, MissingSixthImageStopsAtFrameTenAfterItsPaletteAndTones) {
    folder.remove("win6.bsv");
    try {
        run_win(game);
        FAIL() << "no error";
    } catch (const ConsoleError& error) {
        EXPECT_EQ(error.number, error_number::file_not_found);
    }
    EXPECT_EQ(console.palette().entry(0), 2);
    EXPECT_EQ(heard(sink), tones_through_frame(10));
    // Frame 9's image is still up, because frame 10 failed while loading its own. The new palette
    // value and the tones were already out by then.
    EXPECT_EQ(page_of(console.screen()), images[5]);
    std::vector<int> order;
    for (const auto& [image, colour] : images_shown()) order.push_back(image);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 4, 5}));
}

}  // namespace
}  // namespace quimble::testing
