#include "frontend/terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "console/cp437.h"
#include "frontend/terminal/terminals.h"
#include "tests/fixtures/page.h"
#include "tests/fixtures/tiny_terminal.h"

namespace quimble {
namespace {

using testing::TinyTerminal;

using testing::standard_colours;

// A page with its colours and blink phase, as the renderer is given it.
struct TestFrame {
    testing::Page bytes = testing::filled_page(' ', 0x07);
    std::array<Rgb, 16> colours = standard_colours;
    bool blink_visible = true;

    void put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        testing::put_cell(bytes, row, column, character, attribute);
    }
    Frame frame() const { return Frame{bytes, colours, blink_visible}; }
};

// Every page cell as the terminal shows it: glyph, and the colours a reader sees.
void expect_shows(const TinyTerminal& t, const TestFrame& page, int top, int left) {
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const int i = (row * screen_columns + column) * 2;
            const std::uint8_t attribute = page.bytes[i + 1];
            const bool hidden = (attribute & 0x80) && !page.blink_visible;
            const auto& cell = t.at(top + row, left + column);
            const char32_t glyph = hidden ? U' ' : cp437_glyph(page.bytes[i]);
            ASSERT_EQ(cell.glyph, glyph) << "row " << row + 1 << " column " << column + 1;
            ASSERT_EQ(cell.bg, page.colours[(attribute >> 4) & 7])
                << "row " << row + 1 << " column " << column + 1;
            if (glyph != U' ' && glyph != U'\u00A0') {
                ASSERT_EQ(cell.fg, page.colours[attribute & 15])
                    << "row " << row + 1 << " column " << column + 1;
            }
        }
    }
}

// Every byte in every attribute, somewhere on the page.
TestFrame every_byte_page() {
    TestFrame page;
    for (int i = 0; i < screen_rows * screen_columns; ++i) {
        page.bytes[2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        page.bytes[2 * i + 1] = static_cast<std::uint8_t>(i * 7 / 2);
    }
    return page;
}

TEST(Renderer, PageIsCentredWithBlackAroundAndEveryCellRight) {
    TestFrame page = every_byte_page();
    page.colours[1] = {0x12, 0x34, 0x56};  // through the palette
    Renderer renderer(ColourMode::truecolor, 30, 100);
    TinyTerminal t(30, 100);
    t.play(renderer.render(page.frame()));
    EXPECT_EQ(t.faults, 0);
    expect_shows(t, page, 2, 10);
    for (int row : {0, 1, 27, 28, 29}) {
        for (int column = 0; column < 100; ++column) {
            ASSERT_EQ(t.at(row, column).glyph, U' ');
            ASSERT_EQ(t.at(row, column).bg, (Rgb{0, 0, 0}));
        }
    }
    for (int row = 2; row < 27; ++row) {
        for (int column : {0, 9, 90, 99}) {
            ASSERT_EQ(t.at(row, column).bg, (Rgb{0, 0, 0}));
        }
    }
}

TEST(Renderer, NoControlCharacterReachesTheTerminal) {
    // Any ESC must start one of our own sequences; the interpreter counts the rest.
    for (ColourMode mode : {ColourMode::truecolor, ColourMode::cube256, ColourMode::ansi16}) {
        Renderer renderer(mode);
        const std::string out = renderer.render(every_byte_page().frame());
        TinyTerminal t(25, 80);
        t.play(out);
        EXPECT_EQ(t.faults, 0);
        for (char c : out) {
            const auto b = static_cast<unsigned char>(c);
            ASSERT_TRUE(b >= 0x20 || b == 0x1B) << "byte " << int(b);
        }
    }
}

TEST(Renderer, UnchangedPageWritesNothingAndOneCellWritesLittle) {
    TestFrame page = every_byte_page();
    Renderer renderer(ColourMode::truecolor);
    TinyTerminal t(25, 80);
    t.play(renderer.render(page.frame()));
    EXPECT_EQ(renderer.render(page.frame()), "");

    page.put(12, 40, 'Q', 0x4E);
    const std::string update = renderer.render(page.frame());
    t.play(update);
    EXPECT_LE(update.size(), 50u) << update;
    expect_shows(t, page, 0, 0);
    EXPECT_EQ(renderer.render(page.frame()), "");
}

TEST(Renderer, OneColourChangePerRun) {
    TestFrame page;
    Renderer renderer(ColourMode::truecolor);
    TinyTerminal t(25, 80);
    t.play(renderer.render(page.frame()));
    for (int column = 1; column <= 80; ++column) {
        page.put(5, column, 'x', 0x1E);
    }
    const std::string out = renderer.render(page.frame());
    t.play(out);
    expect_shows(t, page, 0, 0);
    std::size_t sgr_count = 0;
    for (std::size_t at = out.find('m'); at != std::string::npos; at = out.find('m', at + 1)) {
        ++sgr_count;
    }
    EXPECT_EQ(sgr_count, 1u) << out;
    EXPECT_EQ(out.find("\x1b[", out.find('m') + 1), std::string::npos)
        << "more than one move: " << out;
}

// A frame with a box of one colour around text of another, as the board is: in 24-bit
// colour each colour is set once and the cells of each are drawn together; in a short
// form of colour the page's order is kept.
TEST(Renderer, In24BitColourEachColourIsSetOnce) {
    for (const ColourMode mode : {ColourMode::truecolor, ColourMode::palette}) {
        SCOPED_TRACE(mode == ColourMode::truecolor ? "24-bit" : "palette");
        TestFrame page;
        Renderer renderer(TerminalTraits{.mode = mode, .repeat = true});
        TinyTerminal t(25, 80);
        t.play(renderer.render(page.frame()));
        for (int row = 3; row <= 20; ++row) {
            page.put(row, 1, 0xB3, 0x17);
            page.put(row, 80, 0xB3, 0x17);
            for (int column = 30; column <= 34; ++column) page.put(row, column, 'A', 0x08);
        }
        std::string out;
        for (const std::size_t budget : {std::size_t{100}, std::size_t{100}, SIZE_MAX}) {
            out += renderer.render(page.frame(), budget);
        }
        t.play(out);
        EXPECT_EQ(t.faults, 0);
        expect_shows(t, page, 0, 0);
        std::size_t sgr_count = 0;
        for (std::size_t at = out.find('m'); at != std::string::npos; at = out.find('m', at + 1)) {
            ++sgr_count;
        }
        if (mode == ColourMode::truecolor) {
            EXPECT_EQ(sgr_count, 2u) << out;
        } else {
            EXPECT_GT(sgr_count, 18u) << out;
        }
    }
}

// A new page of mostly blue blanks over a picture, the page filling the terminal: it
// begins with an erase in blue where that is shorter, whole or in parts, and shows
// exactly; where the page does not fill the terminal, the black around it stays.
TEST(Renderer, ANewPageBeginsWithAnEraseInItsCommonestBackground) {
    for (const ColourMode mode : {ColourMode::truecolor, ColourMode::palette}) {
        for (const bool in_parts : {false, true}) {
            for (const int rows : {25, 27}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(mode)) +
                             (in_parts ? " in parts " : " whole ") + std::to_string(rows));
                TestFrame picture = every_byte_page();
                TestFrame board;
                for (int row = 1; row <= 25; ++row) {
                    for (int column = 1; column <= 80; ++column) board.put(row, column, ' ', 0x17);
                }
                for (int column = 30; column <= 50; ++column) board.put(12, column, 0xC4, 0x08);
                Renderer renderer(TerminalTraits{.mode = mode, .repeat = true}, rows, 80);
                TinyTerminal t(rows, 80);
                t.play(renderer.render(picture.frame()));
                std::string out;
                for (int part = 0; part < 50 && (part == 0 || !renderer.complete()); ++part) {
                    out += renderer.render(board.frame(), in_parts ? 200 : SIZE_MAX);
                }
                t.play(out);
                EXPECT_EQ(t.faults, 0);
                expect_shows(t, board, (rows - 25) / 2, 0);
                const std::string blue_erase =
                    mode == ColourMode::truecolor ? "48;2;0;0;170m\x1b[2J" : "44m\x1b[2J";
                EXPECT_EQ(out.find(blue_erase) != std::string::npos, rows == 25) << out;
                if (rows == 27) {
                    ASSERT_EQ(t.at(0, 40).bg, (Rgb{0, 0, 0}));
                    ASSERT_EQ(t.at(26, 40).bg, (Rgb{0, 0, 0}));
                }
            }
        }
    }
}

TEST(Renderer, PaletteChangeRecoloursEveryCellOfThatColour) {
    TestFrame page;
    for (int row = 1; row <= 25; row += 3) {
        page.put(row, 7, 'a', 0x01);  // blue on black
        page.put(row, 9, ' ', 0x10);  // blank on blue
        page.put(row, 11, 'b', 0x02);
    }
    Renderer renderer(ColourMode::truecolor);
    TinyTerminal t(25, 80);
    t.play(renderer.render(page.frame()));
    page.colours[1] = {0xFF, 0x80, 0x00};
    t.play(renderer.render(page.frame()));
    expect_shows(t, page, 0, 0);
}

TEST(Renderer, BlinkingCellsShowOnlyTheirBackgroundInTheHiddenPhase) {
    TestFrame page;
    page.put(3, 3, 'B', 0x9E);  // yellow blinking on blue
    page.put(3, 4, 'n', 0x1E);
    Renderer renderer(ColourMode::truecolor);
    TinyTerminal t(25, 80);
    t.play(renderer.render(page.frame()));
    page.blink_visible = false;
    const std::string hidden = renderer.render(page.frame());
    t.play(hidden);
    EXPECT_EQ(t.at(2, 2).glyph, U' ');
    EXPECT_EQ(t.at(2, 2).bg, standard_colours[1]);
    EXPECT_EQ(t.at(2, 3).glyph, U'n');
    EXPECT_LE(hidden.size(), 20u);
    page.blink_visible = true;
    t.play(renderer.render(page.frame()));
    EXPECT_EQ(t.at(2, 2).glyph, U'B');
    // With nothing blinking, the phase changes nothing on the terminal.
    TestFrame still;
    Renderer quiet(ColourMode::truecolor);
    quiet.render(still.frame());
    still.blink_visible = false;
    EXPECT_EQ(quiet.render(still.frame()), "");
}

TEST(Renderer, SmallTerminalGetsTheNoticeOnceThenThePageAgain) {
    const TestFrame page = every_byte_page();
    Renderer renderer(ColourMode::truecolor, 20, 60);
    const std::string notice = renderer.render(page.frame());
    TinyTerminal small(20, 60);
    small.play(notice);
    std::u32string rows[2];
    for (int column = 0; column < 60; ++column) {
        rows[0] += small.at(9, column).glyph, rows[1] += small.at(10, column).glyph;
    }
    EXPECT_NE(rows[0].find(U"This window is 60 x 20."), std::u32string::npos);
    EXPECT_NE(rows[1].find(U"Please make this window at least 80 x 25."), std::u32string::npos);
    EXPECT_EQ(renderer.render(page.frame()), "");

    renderer.resize(25, 79);
    TinyTerminal narrow(25, 79);
    narrow.play(renderer.render(page.frame()));
    EXPECT_EQ(narrow.faults, 0);

    renderer.resize(26, 82);
    TinyTerminal t(26, 82);
    t.play(renderer.render(page.frame()));
    expect_shows(t, page, 0, 1);
}

TEST(Renderer, InvalidateRedrawsEverything) {
    const TestFrame page = every_byte_page();
    Renderer renderer(ColourMode::ansi16);
    renderer.render(page.frame());
    renderer.invalidate();
    TinyTerminal t(25, 80);  // a terminal that lost what it showed
    t.play(renderer.render(page.frame()));
    expect_shows(t, page, 0, 0);  // the standard colours are exact in 16 colours
}

TEST(ColourModes, PickedFromTheEnvironment) {
    EXPECT_EQ(colour_mode_from("truecolor", "xterm"), ColourMode::truecolor);
    EXPECT_EQ(colour_mode_from("24bit", nullptr), ColourMode::truecolor);
    EXPECT_EQ(colour_mode_from(nullptr, "xterm-256color"), ColourMode::cube256);
    EXPECT_EQ(colour_mode_from("", "tmux-256color"), ColourMode::cube256);
    EXPECT_EQ(colour_mode_from(nullptr, "xterm"), ColourMode::ansi16);
    EXPECT_EQ(colour_mode_from(nullptr, nullptr), ColourMode::ansi16);
}

TEST(ColourModes, NearestColours) {
    struct Pick {
        Rgb colour;
        int in_256;
        int in_16;
    };
    const Pick picks[] = {
        {{0, 0, 0}, 16, 0},           {{255, 255, 255}, 231, 15},   {{0xAA, 0, 0}, 124, 1},
        {{0, 0, 0xAA}, 19, 4},        {{0xAA, 0x55, 0}, 130, 3},    {{0x55, 0x55, 0x55}, 240, 8},
        {{0xAA, 0xAA, 0xAA}, 248, 7}, {{0x55, 0xFF, 0xFF}, 87, 14}, {{0xFF, 0x55, 0x55}, 203, 9},
        {{0x80, 0x80, 0x80}, 244, 7}, {{0x12, 0x34, 0x56}, 23, 8},  {{0xF0, 0x60, 0x00}, 202, 3},
    };
    for (const Pick& p : picks) {
        EXPECT_EQ(nearest_256(p.colour), p.in_256)
            << int(p.colour.r) << ',' << int(p.colour.g) << ',' << int(p.colour.b);
        EXPECT_EQ(nearest_16(p.colour), p.in_16)
            << int(p.colour.r) << ',' << int(p.colour.g) << ',' << int(p.colour.b);
    }
}

TEST(MainScreenText, ByeByeLeavesTheTextAndThePromptTwoRowsBelow) {
    TestFrame page;
    for (int i = 0; i < page_bytes; i += 2) {
        page.bytes[i + 1] = 0x0F;
    }
    const std::string text = " Bye-bye!";
    for (std::size_t k = 0; k < text.size(); ++k) {
        page.put(1, static_cast<int>(k) + 1, static_cast<std::uint8_t>(text[k]), 0x0F);
    }
    page.put(5, 1, 'X', 0x0F);  // below the cursor: not printed
    const std::string out = main_screen_text(page.frame(), 3, 1, ColourMode::truecolor);
    TinyTerminal t(10, 80);
    t.play(out);
    EXPECT_EQ(t.faults, 0);
    EXPECT_EQ(t.row(), 2);
    EXPECT_EQ(t.column(), 0);
    EXPECT_EQ(t.at(0, 1).glyph, U'B');
    EXPECT_EQ(t.at(0, 1).fg, (Rgb{255, 255, 255}));
    EXPECT_EQ(t.at(4, 0).glyph, U' ');
    // Trailing blanks on black are left out, each row closed by a reset and CR LF.
    EXPECT_NE(out.find("Bye-bye!\x1b[0m\r\n\x1b[0m\r\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\r\n"));
}

TEST(MainScreenText, ColouredRowsKeepTheirColoursAndTheCursorRowItsStart) {
    TestFrame page;
    page.put(1, 1, 0xDB, 0x1E);
    page.put(1, 2, ' ', 0x10);  // blank on blue is kept
    page.put(2, 1, 'a', 0x07);
    page.put(2, 2, 'b', 0x07);
    page.put(2, 3, 'c', 0x07);
    const std::string out = main_screen_text(page.frame(), 2, 3, ColourMode::ansi16);
    TinyTerminal t(5, 80);
    t.play(out);
    EXPECT_EQ(t.at(0, 0).glyph, U'\u2588');
    EXPECT_EQ(t.at(0, 0).fg, standard_colours[14]);
    EXPECT_EQ(t.at(0, 1).bg, standard_colours[1]);
    EXPECT_EQ(t.at(1, 1).glyph, U'b');
    EXPECT_EQ(t.at(1, 2).glyph, U' ');  // the prompt goes here, over the rest
    EXPECT_EQ(t.row(), 1);
    EXPECT_EQ(t.column(), 2);
}

// Each kind of terminal, replayed through the model of its rules: every cell right
// after the first frame, after a whole-page recolour of colour 0, and after a change.
TEST(Renderer, EveryKindOfTerminalShowsThePageColours) {
    struct Kind {
        const char* name;
        TerminalTraits traits;
        TinyTerminal::Options model;
    };
    const Kind kinds[] = {
        {"24-bit with bce", {.mode = ColourMode::truecolor}, {}},
        {"24-bit without bce",
         {.mode = ColourMode::truecolor, .back_colour_erase = false},
         {.back_colour_erase = false, .own_background = {250, 250, 250}}},
        {"palette", {.mode = ColourMode::palette}, {}},
        {"palette, its own first", {.mode = ColourMode::palette}, {.own_palette = true}},
        {"palette, one entry per OSC 4 (st)",
         {.mode = ColourMode::palette},
         {.first_palette_entry_only = true, .own_palette = true}},
        {"24-bit with repeat", {.mode = ColourMode::truecolor, .repeat = true}, {}},
        {"palette with repeat, without bce",
         {.mode = ColourMode::palette, .back_colour_erase = false, .repeat = true},
         {.back_colour_erase = false, .own_background = {250, 250, 250}}},
        {"palette without bce",
         {.mode = ColourMode::palette, .back_colour_erase = false},
         {.back_colour_erase = false, .own_background = {250, 250, 250}}},
        {"16 colours", {.mode = ColourMode::ansi16}, {}},
        {"Linux console",
         {.mode = ColourMode::ansi16, .linux_console = true},
         {.linux_console = true}},
        {"24-bit with line drawing (tmux)",
         {.mode = ColourMode::truecolor, .line_drawing = true},
         {.line_drawing = true}},
        {"palette with repeat and line drawing (xterm)",
         {.mode = ColourMode::palette, .repeat = true, .line_drawing = true},
         {.line_drawing = true}},
        {"16 colours with line drawing, without bce",
         {.mode = ColourMode::ansi16, .back_colour_erase = false, .line_drawing = true},
         {.back_colour_erase = false, .own_background = {250, 250, 250}, .line_drawing = true}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TestFrame page = every_byte_page();
        for (int row = 10; row <= 14; ++row) {
            for (int column = 1; column <= 80; ++column) page.put(row, column, ' ', 0x00);
        }
        for (int column = 1; column <= 80; ++column) page.put(16, column, 0xC4, 0x1B);  // a rule
        Renderer renderer(kind.traits, 27, 84);
        TinyTerminal t(27, 84, kind.model);
        t.play(renderer.render(page.frame()));
        EXPECT_EQ(t.faults, 0);
        EXPECT_FALSE(t.shifted()) << "left in the line-drawing set";
        expect_shows(t, page, 1, 2);
        for (int column = 0; column < 84; ++column) ASSERT_EQ(t.at(0, column).bg, (Rgb{0, 0, 0}));
        if (kind.traits.mode == ColourMode::ansi16) continue;  // 16 colours: no red black
        page.colours[0] = {0xAA, 0, 0};
        const std::string recolour = renderer.render(page.frame());
        t.play(recolour);
        expect_shows(t, page, 1, 2);
        for (int row : {0, 26}) {
            ASSERT_EQ(t.at(row, 40).bg, (Rgb{0, 0, 0})) << "around the page";
        }
        if (kind.traits.mode == ColourMode::palette) {
            EXPECT_LT(recolour.size(), 40u);
        }
        page.put(12, 40, 'Q', 0x4E);
        t.play(renderer.render(page.frame()));
        expect_shows(t, page, 1, 2);
        EXPECT_EQ(t.faults, 0);
        EXPECT_FALSE(t.shifted());
    }
}

// Boxes as the board draws them, with letters in them: where the terminal has the
// line-drawing set a box glyph is one byte, and lower-case text beside one is still
// itself.
TEST(Renderer, BoxGlyphsGoAsLineDrawingWhereTheTerminalHasIt) {
    TestFrame page;
    for (int row = 3; row <= 20; row += 3) {
        for (int column = 27; column <= 51; column += 5) {
            const std::uint8_t top[] = {0xDA, 0xC4, 0xC4, 0xC4, 0xBF};
            const std::uint8_t middle[] = {0xB3, ' ', 'W', ' ', 0xB3};
            const std::uint8_t bottom[] = {0xC0, 0xC4, 0xC4, 0xC4, 0xD9};
            for (int k = 0; k < 5; ++k) {
                page.put(row, column + k, top[k], 0x1F);
                page.put(row + 1, column + k, middle[k], 0x1F);
                page.put(row + 2, column + k, bottom[k], 0x1F);
            }
        }
    }
    const char text[] = "a_b`c~d{e} \xC5\xC3\xB4\xC2\xC1 \xFA\xB1x\xC4q";
    for (int k = 0; text[k] != 0; ++k)
        page.put(24, 2 + k, static_cast<std::uint8_t>(text[k]), 0x1E);
    const auto size_with = [&](bool line_drawing) {
        Renderer renderer(
            TerminalTraits{.mode = ColourMode::truecolor, .line_drawing = line_drawing});
        TinyTerminal t(25, 80, {.line_drawing = line_drawing});
        const std::string out = renderer.render(page.frame());
        t.play(out);
        EXPECT_EQ(t.faults, 0);
        EXPECT_FALSE(t.shifted());
        expect_shows(t, page, 0, 0);
        return out.size();
    };
    const std::size_t utf8 = size_with(false), lines = size_with(true);
    // 30 boxes of 12 glyphs, and 6 more: two bytes each saved, less a few shifts.
    constexpr std::size_t glyphs = 30 * 12 + 6, saved = 2 * glyphs - 40;
    EXPECT_LT(lines + saved, utf8) << lines << " against " << utf8;
}

TEST(Renderer, LongBlankRunsAreErasedWhereTheTerminalFillsWithTheBackground) {
    TestFrame page;
    Renderer with_bce(TerminalTraits{.mode = ColourMode::truecolor});
    Renderer without(TerminalTraits{.mode = ColourMode::truecolor, .back_colour_erase = false});
    with_bce.render(page.frame());
    without.render(page.frame());
    for (int column = 1; column <= 80; ++column) page.put(7, column, ' ', 0x40);
    const std::string erased = with_bce.render(page.frame());
    const std::string painted = without.render(page.frame());
    EXPECT_NE(erased.find("\x1b[80X"), std::string::npos) << erased;
    EXPECT_EQ(painted.find('X'), std::string::npos) << painted;
    EXPECT_LT(erased.size(), 40u);
}

// An environment holding only these variables.
Environment environment_of(const std::map<std::string, std::string>& env) {
    return [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

TEST(TerminalTraits, FromWhatTheTerminalSaysOfItself) {
    struct Case {
        std::map<std::string, std::string> env;
        ColourMode mode;
        bool linux_console;
    };
    const Case cases[] = {
        {{{"TERM", "xterm"}}, ColourMode::ansi16, false},
        {{{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, ColourMode::truecolor, false},
        {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, ColourMode::truecolor, false},
        {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "3405"}}, ColourMode::cube256, false},
        {{{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, ColourMode::truecolor, false},
        {{{"TERM", "mlterm"}, {"MLTERM", "3.9.3"}}, ColourMode::truecolor, false},
        {{{"TERM", "screen"}, {"STY", "1.pts"}, {"XTERM_VERSION", "XTerm(379)"}},
         ColourMode::ansi16,
         false},
        // tmux takes 24-bit colour from its panes whatever it can pass on: it turns
        // it into the outer terminal's nearest itself.
        {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/x"}, {"XTERM_VERSION", "XTerm(379)"}},
         ColourMode::truecolor,
         false},
        {{{"TERM", "screen"}, {"TMUX", "/tmp/x"}}, ColourMode::truecolor, false},
        {{{"TERM", "screen-256color"}, {"STY", "1.pts"}}, ColourMode::cube256, false},
        // TMUX inherited by a terminal started from inside tmux says nothing of it.
        {{{"TERM", "xterm"}, {"TMUX", "/tmp/x"}}, ColourMode::ansi16, false},
        {{{"TERM", "linux"}, {"COLORTERM", "truecolor"}}, ColourMode::ansi16, true},
    };
    for (const Case& c : cases) {
        const TerminalTraits t = traits_from_environment(environment_of(c.env));
        EXPECT_EQ(t.mode, c.mode) << c.env.begin()->second << " " << c.env.size();
        EXPECT_EQ(t.linux_console, c.linux_console);
    }
    const auto locale = [](const std::map<std::string, std::string>& env) {
        return utf8_locale(environment_of(env));
    };
    EXPECT_TRUE(locale({{"LANG", "en_GB.UTF-8"}}));
    EXPECT_TRUE(locale({{"LC_CTYPE", "C.utf8"}, {"LANG", "C"}}));
    EXPECT_FALSE(locale({{"LC_ALL", "C"}, {"LANG", "en_GB.UTF-8"}}));
    EXPECT_FALSE(locale({}));
}

// What holds of tmux whatever its entry says, and where the line-drawing set is
// known to be drawn in UTF-8: only where a row of the table says so.
TEST(TerminalTraits, TmuxErasesInItsBackgroundWhateverItsEntrySays) {
    struct Case {
        std::map<std::string, std::string> env;
        bool erases_in_background;
        bool line_drawing;
    };
    const Case cases[] = {
        {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/x"}}, true, true},
        {{{"TERM", "screen"}, {"TMUX", "/tmp/x"}}, true, true},
        // Over ssh from a pane: only TERM says it is tmux.
        {{{"TERM", "tmux-256color"}}, true, true},
        // GNU screen, or tmux and GNU screen one inside the other.
        {{{"TERM", "screen"}}, false, false},
        {{{"TERM", "screen"}, {"STY", "1.pts"}}, false, false},
        {{{"TERM", "screen"}, {"TMUX", "/tmp/x"}, {"STY", "1.pts"}}, false, false},
        {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/x"}, {"STY", "1.pts"}}, false, false},
        // A terminal started from inside tmux is not tmux.
        {{{"TERM", "xterm"}, {"TMUX", "/tmp/x"}}, false, false},
        {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}}, false, true},
        {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, false, true},
        // Over ssh TERM=xterm says nothing: it may be any terminal at all.
        {{{"TERM", "xterm-256color"}}, false, false},
        {{{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, false, false},
        {{{"TERM", "linux"}}, false, false},
    };
    for (const Case& c : cases) {
        const KnownTerminal known = known_terminal(environment_of(c.env));
        EXPECT_EQ(known.erases_in_background, c.erases_in_background)
            << c.env.begin()->second << " " << c.env.size();
        EXPECT_EQ(known.traits.line_drawing, c.line_drawing)
            << c.env.begin()->second << " " << c.env.size();
    }
}

// A frame sent in parts: each part ends between cells, and whatever frame is newest
// when the next part goes is the one that is finished.
TEST(Renderer, FramesInPartsEndWithTheNewestPage) {
    for (const bool bce : {true, false}) {
        SCOPED_TRACE(bce ? "bce, line drawing" : "no bce");
        TestFrame page = every_byte_page();
        Renderer renderer(TerminalTraits{
            .mode = ColourMode::truecolor, .back_colour_erase = bce, .line_drawing = bce});
        TinyTerminal t(25, 80, {.line_drawing = bce});
        std::size_t parts = 0;
        do {
            const std::string part = renderer.render(page.frame(), 300);
            EXPECT_LT(part.size(), 300u + 60u);
            t.play(part);
            ASSERT_EQ(t.faults, 0) << "a part ended inside a sequence";
            ASSERT_FALSE(t.shifted()) << "a part ended in the line-drawing set";
            if (++parts == 5) page.colours[0] = {0xAA, 0, 0};  // a recolour meanwhile
        } while (!renderer.complete() && parts < 1000);
        EXPECT_GT(parts, 10u);
        expect_shows(t, page, 0, 0);
        EXPECT_EQ(renderer.render(page.frame(), 300), "");
    }
}

}  // namespace
}  // namespace quimble

namespace quimble {
namespace {

std::string hex4(std::uint8_t v) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::string two{hex[v >> 4], hex[v & 15]};
    return two + two;
}

// The palette as the player had it before the game, after the game drew through it
// and gave it back: the same in every kind of terminal, whether it takes OSC 104;n
// (st, mlterm), only a whole OSC 104 or none at all (urxvt), entries the player had
// changed included.
TEST(PaletteGiveBack, EveryTerminalEndsWithTheColoursItStartedWith) {
    struct Kind {
        const char* name;
        TinyTerminal::Options options;
    };
    const Kind kinds[] = {
        {"xterm", {.own_palette = true}},
        {"st", {.first_palette_entry_only = true, .own_palette = true}},
        {"urxvt", {.ignores_palette_reset = true, .own_palette = true}},
    };
    for (const Kind& kind : kinds) {
        TinyTerminal t(25, 80, kind.options);
        t.play("\x1b]4;1;rgb:ff/00/ff\x1b\\\x1b]4;2;rgb:ff/ff/00\x1b\\");  // the player's
        const std::array<Rgb, 16> before = t.palette();
        // What the terminal answers to OSC 4;n;? (every entry but 9, left unanswered).
        std::array<std::string, 16> answered;
        for (std::size_t n = 0; n < 16; ++n) {
            const Rgb c = before[n];
            if (n != 9) answered[n] = "rgb:" + hex4(c.r) + "/" + hex4(c.g) + "/" + hex4(c.b);
        }
        TestFrame page = every_byte_page();
        Renderer renderer(ColourMode::palette);
        t.play(renderer.render(page.frame()));
        page.colours[0] = {0xAA, 0, 0};
        t.play(renderer.render(page.frame()));
        ASSERT_NE(t.palette(), before) << kind.name;
        t.play(palette_give_back(answered));
        EXPECT_EQ(t.faults, 0) << kind.name;
        for (std::size_t n = 0; n < 16; ++n) {
            // Entry 9 was not answered: only a terminal that takes OSC 104 gets it back.
            if (n == 9 && kind.options.ignores_palette_reset) continue;
            EXPECT_EQ(t.palette()[n], before[n]) << kind.name << " entry " << n;
        }
    }
}

// The Linux console, modelled: entries the player set with ESC ] P before the game come
// back as they were, not as the kernel loaded them; where the colour map cannot be
// read, the kernel's.
TEST(PaletteGiveBack, LinuxConsoleGetsItsColourMapBack) {
    TinyTerminal console(25, 80, {.linux_console = true});
    console.play("\x1b]P1ff00ff\x1b]P2ffff00");
    const std::array<Rgb, 16> before = console.palette();
    ASSERT_EQ(before[1], (Rgb{0xFF, 0, 0xFF}));
    console.play(linux_pc_palette());
    console.play(linux_palette_give_back(before));
    EXPECT_EQ(console.palette(), before);
    EXPECT_EQ(console.faults, 0);

    console.play(linux_pc_palette());
    console.play(linux_palette_give_back(std::nullopt));
    EXPECT_EQ(console.palette()[1], (Rgb{0xAA, 0, 0})) << "the kernel's loaded palette";
}

}  // namespace
}  // namespace quimble
