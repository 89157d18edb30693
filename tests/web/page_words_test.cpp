// The page's words for the text view: what stays of a row, what goes, and where.
#include "frontend/web/page_words.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quimble {
namespace {

using Bytes = std::array<std::uint8_t, page_bytes>;

// Builds a blank page of character and attribute pairs with one text in it. Row and column count
// from 1, and the text must fit before the end of the page.
Bytes page_with(int row, std::string_view cp437_text, int column = 1) {
    Bytes page;
    // The array starts uninitialised, so this pass has to set both bytes of each cell.
    for (std::size_t i = 0; i < page.size(); i += 2) {
        page[i] = ' ';
        page[i + 1] = 0x07;
    }
    for (std::size_t i = 0; i < cp437_text.size(); ++i) {
        // Row 7, column 3 begins at cell 6 * 80 + 2 = 482, byte 964. Attributes keep their 0x07.
        page[((row - 1) * 80 + column - 1 + i) * 2] = static_cast<std::uint8_t>(cp437_text[i]);
    }
    return page;
}

TEST(PageWords, RowsKeepTheirTextAndLoseTheirDrawing) {
    const struct {
        const char* name;
        std::string row;  // code page 437
        std::string words;
    } cases[] = {
        {"a tile row", "\xB3 C \xB3\xB3 R \xB3\xB3 A \xB3\xB3 N \xB3\xB3 E \xB3", "C R A N E"},
        {"a frame with its name", "\xDA\xC4\xC4 QUIMBLE \xC4\xC4\xBF", "QUIMBLE"},
        {"blocks and shades", "\xDB\xDC\xDF\xB0\xB1\xB2 WINNER \xDB\xDB", "WINNER"},
        {"punctuation and digits", "Q: What is 5 x 3? A: \"15\".", "Q: What is 5 x 3? A: \"15\"."},
        {"the faces and arrows of the control codes", "\x01\x02\x18 hi \x1A", "hi"},
        {"accented letters stay", "caf\x82 na\x8Bve", "café naïve"},
        {"runs of blanks are one", "A     B", "A B"},
        {"drawing only", "\xC9\xCD\xCD\xBB", ""},
    };
    for (const auto& c : cases) {
        const auto rows = page_words(page_with(7, c.row, 3));
        ASSERT_EQ(rows.size(), 25u);
        // The result counts rows from 0, so row 7 is rows[6]; the untouched row above must give an
        // empty string.
        EXPECT_EQ(rows[6], c.words) << c.name;
        EXPECT_EQ(rows[5], "") << c.name;
    }
}

TEST(PageWords, TheLastCellOfTheLastRowCounts) {
    // Columns 78 to 80 of row 25 put the "d" at byte 3998, the page's last character.
    const auto rows = page_words(page_with(25, "end", 78));
    EXPECT_EQ(rows[24], "end");
}

}  // namespace
}  // namespace quimble
