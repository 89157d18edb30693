/*
 * Runs the questions page on its own through run_faq, over a background image whose cells are
 * known. The expected page is made by laying a table of entries over that image and is compared
 * cell by cell, so wrong text, wrong colours and damage to the background all show. The other
 * cases start with a key already waiting, which must leave the background bare, or without the
 * image file, which must raise an error.
 */
#include <string>

#include "tests/screens/screens_fixture.h"

namespace quimble::testing {
namespace {

using namespace std::chrono_literals;

// One run of text in a single colour. Rows and columns count from 1.
struct Written {
    int row;
    int column;
    // Text-mode colour byte: the low four bits are the foreground, the next three the background,
    // and the top bit blinks. 9Bh is therefore 1Bh with blinking.
    std::uint8_t attribute;
    std::string text;
};

// What the page shows over its background, entry by entry.
const Written faq_page[] = {
    {3, 27, 0x1F, "Frequently Asked Questions"},
    {5, 4, 0x1E, "Q: What is Quimble?"},
    {6, 4, 0x1A, "A: Zany Bruno's word game, comparable to games like Tilegram."},
    {7, 4, 0x1E, "Q: What is the object of the game?"},
    {8, 4, 0x1A, "A: To guess a five letter word."},
    {9, 4, 0x1E, "Q: What do the colors mean?"},
    {10, 4, 0x1A, "A: White: The letter is wrong, orange: The letter you see is right but in"},
    {11, 4, 0x1A, "   the wrong position, green: The letter you see is right and in the right"},
    {12, 4, 0x1A, "   position."},
    {13, 4, 0x1E, "Q: How many words are there in the Quimble database?"},
    {14, 4, 0x1A, "A: Over 500 English words."},
    {15, 4, 0x1E, "Q: What is the brand of Zany Bruno's water heater?"},
    {16, 4, 0x1A, "A: Good question. It's State Select."},
    {17, 4, 0x1E, "Q: What is one of Zany Bruno's favorite foods?"},
    {18, 4, 0x1A, "A: Peanut butter."},
    {19, 4, 0x1E, "Q: What brands did he try?"},
    {20, 4, 0x1A, "A: Many, including brands like Jif, Peter Pan, Skippy, Superman, Reeses,"},
    {21, 4, 0x1A, "   Smuckers, and Planters."},
    {22, 4, 0x1E, "Q: Why are there ridiculous questions in this Q&A?"},
    {23, 4, 0x1A, "A: I don't know. Stop frequently asking them!"},
    {4, 26, 0x9B, "<<Press any key to return>>"},
};

class FaqTest : public ScreenTest {
protected:
    void SetUp() override {
        folder.write("quimble.SC2", background);
        // Colours the page must not inherit: the first entry sets its own.
        console.set_colours(4, 6);
    }
    // The pattern's characters run from 33 to 122 and are never blanks, so a space written by an
    // entry can be told from untouched background.
    Page background = pattern_page(9);
};

TEST_F(FaqTest, PageIsTheBackgroundWithEveryEntryInItsColours) {
    // The key comes only after the page has had time to be written. One waiting from the start
    // would leave before any text, as the next test shows.
    backend.press_at(50ms, KeyEvent::character('x'));
    EXPECT_EQ(run_faq(game), Screen::title);

    Page expected = background;
    for (const Written& w : faq_page) {
        for (std::size_t i = 0; i < w.text.size(); ++i) {
            // Only the cells under the text change. "Q: What is Quimble?" has 19 characters and
            // covers columns 4 to 22; from column 23 the pattern must still stand.
            put_cell(expected, w.row, w.column + static_cast<int>(i),
                     static_cast<std::uint8_t>(w.text[i]), w.attribute);
        }
    }
    const Page shown = page_of(console.screen());
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const Cell want = cell_of(expected, row, column);
            const Cell got = cell_of(shown, row, column);
            EXPECT_TRUE(want.character == got.character && want.attribute == got.attribute)
                << "row " << row << ", column " << column << ": '" << got.character << "' "
                << std::hex << int(got.attribute) << "h, expected '" << want.character << "' "
                << int(want.attribute) << "h";
        }
    }
    // The leaving key is used up: the title screen waits for a new one.
    EXPECT_FALSE(console.keyboard().key_waiting());
    EXPECT_EQ(game.state.faq_key, "x");
}

TEST_F(FaqTest, KeyAlreadyWaitingLeavesBeforeAnyTextIsWritten) {
    // Escape, a character above 127 and two special keys: none of them may be treated differently
    // from a letter.
    const KeyEvent keys[] = {KeyEvent::character(27), KeyEvent::character(219),
                             KeyEvent::special(scan_code::left),
                             KeyEvent::special(scan_code::function_key(2))};
    for (const KeyEvent& key : keys) {
        console.keyboard().push(key);
        EXPECT_EQ(run_faq(game), Screen::title);
        EXPECT_EQ(page_of(console.screen()), background) << "key code " << int(key.code);
        // The key must be taken from the queue, or it would also end the next round of this loop.
        EXPECT_FALSE(console.keyboard().key_waiting());
    }
}

TEST_F(FaqTest, MissingBackgroundEndsWithFileNotFound) {
    folder.remove("quimble.SC2");
    try {
        run_faq(game);
        // Reached only if run_faq returns normally.
        FAIL() << "no error";
    } catch (const ConsoleError& error) {
        EXPECT_EQ(error.number, error_number::file_not_found);
    }
}

}  // namespace
}  // namespace quimble::testing
