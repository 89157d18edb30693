#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen_image.h"
#include "tests/fixtures/waiting_writer.h"
#include "tools/art_import.h"
#include "tools/picture_source.h"

namespace quimble {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as empty rather than failing here, so a missing picture shows
// up at the caller, for instance as a size of 0 where 4007 is expected.
Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the bytes as they are stored, line ends included, because callers compare whole sources
// exactly.
std::string read_text(const fs::path& path) {
    const Bytes b = read_bytes(path);
    return {b.begin(), b.end()};
}

// A cell is two bytes, the character first. Row 2, column 1 is cell 80 and so byte 160. Callers
// keep to rows 1 to 25 and columns 1 to 80.
std::uint8_t character(const Page& page, int row, int column) {
    return page[static_cast<std::size_t>((row - 1) * screen_columns + column - 1) * 2];
}

// The odd byte of the cell: the low four bits are the character's colour, the next three the
// background, and the top bit blinks. 0x1F is bright white on blue.
std::uint8_t attribute(const Page& page, int row, int column) {
    return page[((row - 1) * screen_columns + column - 1) * 2 + 1];
}

// A page whose cells run through every character and every attribute.
Page every_byte_page() {
    Page page{};
    for (std::size_t cell = 0; cell < page_bytes / 2; ++cell) {
        page[cell * 2] = static_cast<std::uint8_t>(cell % 256);
        // 7 has no factor in common with 256, so 256 cells in a row go through each attribute
        // once. With a plain step of 1 the attribute would always equal the character, and a
        // mix-up of the two bytes would go unseen.
        page[cell * 2 + 1] = static_cast<std::uint8_t>(cell * 7 % 256);
    }
    return page;
}

// Takes the page from the same loader that decides whether an image is good, where 0 means loaded.
// A failed load marks the test as failed but does not stop it; the caller goes on with what the
// screen then holds.
Page page_of_image(const Bytes& file) {
    TextScreen screen;
    EXPECT_EQ(apply_screen_image(file, screen), 0);
    Page page{};
    std::copy(screen.page().begin(), screen.page().end(), page.begin());
    return page;
}

// The source is looked up in the assets folder and the image in the build's data folder.
struct Picture {
    const char* source;
    const char* image;
};
// Upper and lower case are part of these names: where the file system tells them apart, the same
// name in another case would not open.
constexpr Picture pictures[] = {
    {"title.txt", "QUIMBLE.SC1"}, {"faq.txt", "quimble.SC2"}, {"win1.txt", "win1.bsv"},
    {"win2.txt", "win2.bsv"},     {"win3.txt", "win3.bsv"},   {"win4.txt", "win4.bsv"},
    {"win5.txt", "win5.bsv"},     {"win6.txt", "win6.bsv"},
};

Page built_picture(const char* name) {
    return page_of_image(read_bytes(fs::path(QUIMBLE_DATA_BUILD_DIR) / name));
}

TEST(BuiltPictures, AreWholeScreensUnderTheGamesNames) {
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.image);
        const Bytes file = read_bytes(fs::path(QUIMBLE_DATA_BUILD_DIR) / picture.image);
        // 7 bytes of header and 80 x 25 cells of 2 bytes. This has to stop the test when it fails,
        // since the next check reads the first 7 bytes.
        ASSERT_EQ(file.size(), 4007u);
        // The BSAVE header, with the low byte of each number first: the mark FD, segment B800,
        // offset 0 and length 0FA0, which is the 4000 bytes of cells.
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 7),
                  (Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    }
}

TEST(BuiltPictures, SourcesRoundTripExactly) {
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.source);
        const std::string source = read_text(fs::path(QUIMBLE_ASSETS_DIR) / picture.source);
        Page page{};
        std::string error;
        ASSERT_TRUE(compile_picture(source, page, error)) << error;
        // An asset has to be in canonical form already. One that compiles to the right page but
        // spells out trailing blanks or repeated colours fails here.
        EXPECT_EQ(decompile_picture(page, source_comment(source)), source);
        // Ties the built file to the source as it is now, so an image left over from an older
        // source is noticed.
        EXPECT_EQ(page, built_picture(picture.image));
    }
}

// The cells the questions page writes: row, first column, length of each text.
struct Written {
    // The length counts cells from the first column on: {3, 27, 26} covers columns 27 to 52 of row
    // 3.
    int row, column, length;
};
constexpr Written faq_texts[] = {
    {3, 27, 26}, {5, 4, 19},  {6, 4, 62},  {7, 4, 34},  {8, 4, 31},  {9, 4, 27},  {10, 4, 73},
    {11, 4, 74}, {12, 4, 12}, {13, 4, 52}, {14, 4, 26}, {15, 4, 50}, {16, 4, 36}, {17, 4, 46},
    {18, 4, 17}, {19, 4, 26}, {20, 4, 72}, {21, 4, 26}, {22, 4, 50}, {23, 4, 45}, {4, 26, 27},
};

TEST(BuiltPictures, QuestionsPageIsPlainBlueWhereTheTextsGo) {
    const Page page = built_picture("quimble.SC2");
    for (const auto& text : faq_texts) {
        for (int column = text.column; column < text.column + text.length; ++column) {
            // The shift is done before the mask, which drops the blink bit and leaves the three
            // background bits; 1 is blue.
            EXPECT_EQ(attribute(page, text.row, column) >> 4 & 7, 1)
                << "row " << text.row << " column " << column;
        }
    }
    // The answers' own rows end early; what follows them must not show through as clutter.
    for (int row = 5; row <= 23; ++row) {
        for (int column = 4; column <= 77; ++column) {
            EXPECT_EQ(character(page, row, column), ' ') << "row " << row << " column " << column;
            // No mask here, unlike above, so the blink bit must be clear too: 0x9F has a blue
            // background but gives 9 and fails.
            EXPECT_EQ(attribute(page, row, column) >> 4, 1)
                << "row " << row << " column " << column;
        }
    }
}

// The bytes are code page 437, not UTF-8. Plain ASCII words can still be searched for, as those
// characters have the same codes in both.
std::string row_text(const Page& page, int row) {
    std::string text;
    for (int column = 1; column <= screen_columns; ++column) {
        text += static_cast<char>(character(page, row, column));
    }
    return text;
}

TEST(BuiltPictures, TitleTellsTheKeys) {
    const Page page = built_picture("QUIMBLE.SC1");
    std::string all;
    // The line feed after each row keeps the end of one row from joining the start of the next, so
    // a phrase such as "questions and answers" is found only when it stands whole in one row.
    for (int row = 1; row <= screen_rows; ++row) all += row_text(page, row) + "\n";
    for (const char* words : {"any key", "play", "F1", "questions and answers", "Esc", "quit"}) {
        EXPECT_NE(all.find(words), std::string::npos) << words;
    }
}

TEST(BuiltPictures, WinFramesKeepBlackForThePaletteAndRoomForTheBanner) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const Page page = built_picture(("win" + std::to_string(n) + ".bsv").c_str());
        int black = 0;
        for (int row = 1; row <= screen_rows; ++row) {
            for (int column = 1; column <= screen_columns; ++column) {
                // Adds 1 for each cell with background 0, whatever its character or the
                // character's colour; the blink bit is masked off.
                black += (attribute(page, row, column) >> 4 & 7) == 0;
            }
        }
        // Out of 2000 cells, so coloured backgrounds must take up less than a tenth of the frame.
        EXPECT_GT(black, 1800) << "cells on black";
    }
    // win1's row 24 ends up under the prompt: nothing there to be cut in half.
    const Page first = built_picture("win1.bsv");
    for (int column = 26; column <= 53; ++column) {
        EXPECT_EQ(character(first, 24, column), ' ') << column;
    }
}

TEST(PictureSource, EveryCharacterAndAttributeSurvivesTheRoundTrip) {
    Page page = every_byte_page();
    // Trailing blanks and repeated colours, which the canonical form leaves out.
    for (int column = 60; column <= 80; ++column) {
        // Row 4 from column 60 to its end becomes blanks of one attribute. The source can leave
        // these out, and the compiler has to fill them in again.
        page[static_cast<std::size_t>((4 - 1) * 80 + column - 1) * 2] = ' ';
        page[((4 - 1) * 80 + column - 1) * 2 + 1] = 0x9E;
    }
    // The comment is handed over without # marks, and its empty line must survive as an empty
    // line, not end the comment.
    const std::string source = decompile_picture(page, "A test page.\n\nWith an empty line.\n");
    Page again{};
    std::string error;
    ASSERT_TRUE(compile_picture(source, again, error)) << error;
    EXPECT_EQ(again, page);
    // The check above goes from page to source to page; this one goes on from there to the source
    // again, which must match letter for letter.
    EXPECT_EQ(decompile_picture(again, source_comment(source)), source);
    EXPECT_EQ(source_comment(source), "A test page.\n\nWith an empty line.\n");
}

// A source saved with CR LF, or with stray CRs at a comment's line ends: its canonical
// form has plain line ends and is its own canonical form.
TEST(PictureSource, CarriageReturnsInCommentsSettleInOneRound) {
    const Page page = every_byte_page();
    const std::string saved = decompile_picture(page, "one\r\r\r\ntwo\r");
    const std::string canonical = decompile_picture(page, source_comment(saved));
    EXPECT_EQ(canonical, decompile_picture(page, "one\ntwo"));
    // One more round changes nothing, so a file that is canonical stays as it is however often it
    // is rewritten.
    EXPECT_EQ(decompile_picture(page, source_comment(canonical)), canonical);
    EXPECT_EQ(source_comment("#\r\r\n[glyphs]\n"), "") << "no comment, as with a plain #";
}

std::string source_with(const std::string& glyph_line, const std::string& colour_line) {
    std::string s = "# test\n[glyphs]\n" + glyph_line + "\n";
    // Starts at 1 because the caller's line is already the first of the 25 rows.
    for (int i = 1; i < 25; ++i) s += "\n";
    s += "[colours]\n" + colour_line + "\n";
    for (int i = 1; i < 25; ++i) s += "70\n";
    return s;
}

TEST(PictureSource, ShortLinesEndInBlanksAndRepeatTheLastColour) {
    Page page{};
    std::string error;
    ASSERT_TRUE(compile_picture(source_with("A\u2588\u2400\u00A0", "F19F"), page, error)) << error;
    EXPECT_EQ(character(page, 1, 1), 'A');
    // U+2588 is character 219 in code page 437. Character 0 is written as U+2400 and 255 as a
    // no-break space, which keeps it apart from the ordinary blank, 32.
    EXPECT_EQ(character(page, 1, 2), 219);
    EXPECT_EQ(character(page, 1, 3), 0);
    EXPECT_EQ(character(page, 1, 4), 255);
    EXPECT_EQ(character(page, 1, 5), ' ');
    EXPECT_EQ(character(page, 25, 80), ' ');
    // A colour pair gives the character's colour first and the background second, the other way
    // round from the byte: F1 becomes 0x1F. The second pair, 9F, then holds for columns 2 to 80.
    EXPECT_EQ(attribute(page, 1, 1), 0x1F);
    EXPECT_EQ(attribute(page, 1, 2), 0xF9);  // background digit F: 7 and blinking
    EXPECT_EQ(attribute(page, 1, 80), 0xF9);
    EXPECT_EQ(attribute(page, 2, 1), 0x07);
}

TEST(PictureSource, FaultsAreNamedByLine) {
    struct Case {
        std::string source;
        std::string message;
    };
    // Sound in itself, so the cases made from it have just the one fault that was added or cut
    // out.
    const std::string good = source_with("", "70");
    // Two cases rest on counting. 162 digits are 81 pairs, one more than a row has cells. Cutting
    // 3 characters off the good source removes the last 70 with its line feed and leaves 24 colour
    // lines.
    const std::vector<Case> cases = {
        {"", "missing [glyphs]"},
        {"hello\n" + good, "line 1: expected [glyphs]"},
        {source_with(std::string(81, 'x'), "70"), "line 3: more than 80"},
        {source_with("\u20AC", "70"), "line 3: column 1: U+20AC is not a code page 437 glyph"},
        {source_with("\xC3", "70"), "line 3: not valid UTF-8"},
        {source_with("\t", "70"), "U+0009"},
        {source_with("", "0"), "line 29: a colour line needs"},
        {source_with("", "0G"), "line 29: column 1: colours must be hex digits"},
        {source_with("", std::string(162, '0')), "line 29: a colour line needs"},
        {good.substr(0, good.size() - 3), "[colours] needs 25 lines"},
        {good + "stray\n", "line 54: text after the colour layer"},
    };
    for (const auto& c : cases) {
        Page page{};
        std::string error;
        EXPECT_FALSE(compile_picture(c.source, page, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
        // The message must stay on one line, as the tool is held to one line of error output
        // further down.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The name can matter to the choice of format: ANSI cases without a SAUCE record pass art.ans. An
// XBin signature is recognised even under the default name.
ImportResult import(const Bytes& file, Page& page, std::string_view name = "art.bin") {
    return import_art(SpanBytes(file), name, page);
}

// A SAUCE record is 128 bytes, placed at the end of a file. For binary text, data type 5, the file
// type is half the width, so 40 means 80 columns. Fields not set here stay 0, among them the art's
// size at byte 90, which must not bring a warning.
Bytes sauce_record(std::uint8_t data_type, std::uint8_t file_type, std::uint8_t comments) {
    Bytes record(128, 0);
    const std::string id = "SAUCE00";
    std::copy(id.begin(), id.end(), record.begin());
    record[94] = data_type;
    record[95] = file_type;
    record[104] = comments;
    return record;
}

TEST(ArtImport, BinWithSauceAndCtrlZ) {
    const Page source = every_byte_page();
    Bytes file(source.begin(), source.end());
    file.push_back(0x1A);
    // A comment block is 5 letters and 64 bytes for each line, and the record made below says
    // there is 1 line. With the Ctrl-Z and the record, 198 bytes follow the cells; taken as art
    // they would run past row 25.
    const std::string comment = "COMNT" + std::string(64, 'c');
    file.insert(file.end(), comment.begin(), comment.end());
    const Bytes record = sauce_record(5, 40, 1);
    file.insert(file.end(), record.begin(), record.end());
    Page page{};
    const ImportResult result = import(file, page);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(page, source);
}

void check_export(const Page& source) {
    const Bytes file = export_bin(source);
    // The cells, one Ctrl-Z and the record: 4129 bytes. A wrong size leaves this helper only,
    // before the fixed offsets below are read.
    ASSERT_EQ(file.size(), page_bytes + 1 + 128);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), file.begin()));
    EXPECT_EQ(file[page_bytes], 0x1A);
    const auto sauce = std::span(file).subspan(page_bytes + 1);
    EXPECT_EQ(std::string(sauce.begin(), sauce.begin() + 7), "SAUCE00");
    // The art's size, low byte first, counting the cells alone: 0xA0 and 0x0F make 4000, without
    // the Ctrl-Z or the record.
    EXPECT_EQ(sauce[90] | sauce[91] << 8 | sauce[92] << 16 | sauce[93] << 24, 4000);
    EXPECT_EQ(sauce[94], 5) << "binary text";
    EXPECT_EQ(sauce[95], 40) << "80 columns";
    EXPECT_EQ(sauce[105] & 1, 0) << "the top attribute bit blinks";
    EXPECT_EQ(export_bin(source), file) << "the same page gives the same file";
    Page page{};
    const ImportResult result = import(file, page);
    ASSERT_TRUE(result.ok) << result.error;
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    EXPECT_EQ(page, source);
}

TEST(ArtImport, ExportCarriesSauceAndImportsBack) {
    Page starts_like_xbin = every_byte_page();
    // The record has to count for more than the first bytes, or this page would be read as XBin
    // with a header made of cells.
    std::copy_n("XBIN\x1A", 5, starts_like_xbin.begin());  // its SAUCE record says binary text
    for (const Page& source : {every_byte_page(), starts_like_xbin}) {
        check_export(source);
    }
}

TEST(ArtImport, BinOfAnotherWidthIsCroppedAndPadded) {
    // 100 columns (SAUCE file type 50), 2 rows: cells show their column in the character.
    Bytes file;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 100; ++column) {
            file.push_back(static_cast<std::uint8_t>(column));
            // Gives the rows different attributes, 0x10 and 0x11, so that a cell from the wrong
            // row can be told.
            file.push_back(static_cast<std::uint8_t>(0x10 + row));
        }
    }
    const Bytes record = sauce_record(5, 50, 0);
    file.insert(file.end(), record.begin(), record.end());
    Page page{};
    const ImportResult result = import(file, page);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("100 x 2"), std::string::npos);
    EXPECT_EQ(character(page, 1, 80), 79);
    // Shows that rows are cut at 100 columns: cut at 80, row 2 would begin with character 80 from
    // the first row's tail.
    EXPECT_EQ(character(page, 2, 1), 0);
    EXPECT_EQ(attribute(page, 2, 1), 0x11);
    EXPECT_EQ(character(page, 3, 1), ' ');
    EXPECT_EQ(attribute(page, 3, 1), 0x07);
}

TEST(ArtImport, BinFaults) {
    Page page{};
    // No bytes, or nothing before the Ctrl-Z, is no art at all and an error, unlike the partial
    // row below.
    EXPECT_FALSE(import(Bytes{}, page).ok);
    EXPECT_FALSE(import(Bytes{0x1A}, page).ok);
    const ImportResult odd = import(Bytes{'A', 0x1F, 'B'}, page);
    ASSERT_TRUE(odd.ok);  // a partial row is padded, with a warning
    EXPECT_EQ(character(page, 1, 2), 'B');
    // The last character came without its attribute byte and gets 0x07, the same grey on black as
    // padded cells.
    EXPECT_EQ(attribute(page, 1, 2), 0x07);
    EXPECT_FALSE(odd.warnings.empty());
}

void append(Bytes& file, std::initializer_list<std::uint8_t> bytes) {
    file.insert(file.end(), bytes);
}

// The signature ends in 1A; then come width and height, low byte first, the font height and the
// flags: 1 for a palette, 2 for a font, 4 for compressed cells. The high bytes are fixed at 0, so
// sizes must stay below 256. A width of 300 would turn into 44; use xbin_header16 for that.
Bytes xbin_header(std::uint16_t width, std::uint16_t height, std::uint8_t flags) {
    return {'X',  'B',
            'I',  'N',
            0x1A, static_cast<std::uint8_t>(width),
            0,    static_cast<std::uint8_t>(height),
            0,    16,
            flags};
}

TEST(ArtImport, XbinPlainWithPalette) {
    Bytes file = xbin_header(2, 2, 0x01);
    // 16 colours of 3 bytes, between header and cells. If they were not stepped over, the first 24
    // cells would be read from them.
    file.insert(file.end(), 48, 0x3F);  // a palette, which we do not use
    append(file, {'a', 0x1E, 'b', 0x2E, 'c', 0x3E, 'd', 0x4E});
    Page page{};
    const ImportResult result = import(file, page);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(character(page, 1, 2), 'b');
    EXPECT_EQ(attribute(page, 1, 2), 0x2E);
    EXPECT_EQ(character(page, 2, 1), 'c');
    EXPECT_EQ(attribute(page, 2, 2), 0x4E);
    EXPECT_EQ(character(page, 1, 3), ' ');
    EXPECT_EQ(result.warnings.size(), 2u);  // the palette, the size
}

TEST(ArtImport, XbinCompressedRunsOfEachKind) {
    // 80 x 1: 2 plain cells, 3 of one character, 4 of one attribute, then 71 of one cell.
    Bytes file = xbin_header(80, 1, 0x04);
    // The top two bits of a run's first byte give its kind and the low six its length less 1. 0x01
    // is 2 plain cells, 0x42 is 3 cells sharing a character, 0x83 is 4 cells sharing an attribute,
    // and 0xFF and 0xC6 are 64 and 7 equal cells. That makes 80.
    append(file, {0x01, 'p', 0x11, 'q', 0x12});
    append(file, {0x42, 'c', 0x21, 0x22, 0x23});
    append(file, {0x83, 0x4F, 'w', 'x', 'y', 'z'});
    append(file, {0xFF, '*', 0x5E, 0xC6, '*', 0x5E});  // 64 + 7
    const Bytes record = sauce_record(6, 0, 0);
    file.insert(file.end(), record.begin(), record.end());
    Page page{};
    const ImportResult result = import(file, page);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string expected_chars = "pqcccwxyz" + std::string(71, '*');
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(character(page, 1, column), static_cast<std::uint8_t>(expected_chars[column - 1]))
            << column;
    }
    EXPECT_EQ(attribute(page, 1, 2), 0x12);
    // Column 5 is the last of the three c cells, so it must have the third attribute of its run;
    // column 6 then starts the run that shares 0x4F.
    EXPECT_EQ(attribute(page, 1, 5), 0x23);
    EXPECT_EQ(attribute(page, 1, 6), 0x4F);
    EXPECT_EQ(attribute(page, 1, 80), 0x5E);
}

TEST(ArtImport, XbinFaults) {
    Page page{};
    const Bytes truncated_plain = [] {
        Bytes f = xbin_header(80, 25, 0);
        // 100 bytes where 80 x 25 cells need 4000.
        f.insert(f.end(), 100, 'x');
        return f;
    }();
    const Bytes truncated_runs = [] {
        Bytes f = xbin_header(80, 25, 0x04);
        // The first run is whole and gives 64 cells; the second promises 6 plain cells and then
        // the file ends.
        append(f, {0xFF, '*', 0x5E, 0x05});
        return f;
    }();
    const Bytes font_missing = [] {
        Bytes f = xbin_header(80, 25, 0x02);
        // A font of 256 characters, 16 bytes each, takes 4096 bytes, so these 100 end inside it,
        // before any cell.
        f.insert(f.end(), 100, 0);
        return f;
    }();
    for (const Bytes& file : {Bytes{'X', 'B', 'I', 'N'}, xbin_header(0, 25, 0), truncated_plain,
                              truncated_runs, font_missing}) {
        const ImportResult result = import(file, page);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
    }
}

// Fills in both bytes of each size: 300 is 0x012C, so byte 5 gets 0x2C and byte 6 gets 0x01.
Bytes xbin_header16(std::uint16_t width, std::uint16_t height, std::uint8_t flags) {
    Bytes header = xbin_header(0, 0, flags);
    header[5] = static_cast<std::uint8_t>(width);
    header[6] = static_cast<std::uint8_t>(width >> 8);
    header[7] = static_cast<std::uint8_t>(height);
    header[8] = static_cast<std::uint8_t>(height >> 8);
    return header;
}

// Art larger than the page, plain and compressed (one literal run per cell): each cell
// carries its column as character and its row as attribute.
TEST(ArtImport, XbinLargerThanThePageKeepsItsTopLeft) {
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        Bytes file = xbin_header16(300, 40, compressed ? 0x04 : 0);
        for (int row = 0; row < 40; ++row) {
            for (int column = 0; column < 300; ++column) {
                // A first byte of 0 means a plain run of one cell, so each cell carries its own
                // run byte.
                if (compressed) file.push_back(0x00);
                append(file, {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)});
            }
        }
        Page page{};
        const ImportResult result = import(file, page);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(character(page, 1, 80), 79);
        // Row 25 must begin 24 x 300 cells in. Stepping by the page's 80 columns instead would
        // land in the art's row 6, counted from 0, and give attribute 6.
        EXPECT_EQ(attribute(page, 25, 1), 24);
        EXPECT_EQ(character(page, 25, 80), 79);
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_NE(result.warnings[0].find("300 x 40"), std::string::npos);
    }
}

// Files that are not what they claim: one line saying so, an error or a warning.
TEST(ArtImport, FilesThatAreNotWhatTheyClaim) {
    // Takes the file by value, so the parts shared between cases, such as bin_page, stay
    // unchanged.
    const auto with = [](Bytes file, const Bytes& tail) {
        file.insert(file.end(), tail.begin(), tail.end());
        return file;
    };
    const Bytes cells_2x2 = {'a', 0x1E, 'b', 0x2E, 'c', 0x3E, 'd', 0x4E};
    Bytes bin_page(page_bytes, 0x41);
    Bytes ice = sauce_record(5, 40, 0);
    // Bit 0 of the flags says that the top attribute bit means a bright background, not blinking.
    // A text page blinks, so the import goes through with a warning.
    ice[105] = 1;
    Bytes sized = sauce_record(5, 40, 0);
    sized[90] = 0x10;  // 16 bytes, not 4000
    struct Case {
        const char* what;
        Bytes file;
        const char* name;
        bool ok;
        const char* message;  // in the error, or else in a warning
    };
    // The plain claim is 65535 x 65535 x 2 = 8589672450 bytes, more than 32 bits hold, so the size
    // must be worked out in a wider type before it is compared with the 20 bytes there. The
    // compressed one has a single run, 0xFF, hence the 64 cells it ends after.
    const Case cases[] = {
        {"huge plain claim", with(xbin_header16(65535, 65535, 0), Bytes(20, 'x')), "a.xb", false,
         "smaller than its header claims: 65535 x 65535 cells take 8589672450 bytes, it has 20"},
        {"huge compressed claim", with(xbin_header16(65535, 65535, 4), {0xFF, '*', 0x5E}), "a.xb",
         false, "smaller than its header claims: its cells end after 64 of 65535 x 65535"},
        {"bytes after the cells", with(with(xbin_header(2, 2, 0), cells_2x2), Bytes(10, 0)), "a.xb",
         true, "larger than its header claims: 10 bytes after its 2 x 2 cells"},
        {"RIP by SAUCE", with(Bytes{'!', '|', '1'}, sauce_record(1, 3, 0)), "a.bin", false,
         "marks this as character art other than ANSI"},
        {"bitmap by SAUCE", with(bin_page, sauce_record(2, 0, 0)), "a.bin", false,
         "marks this as a bitmap"},
        {"XBin by SAUCE, no signature", with(bin_page, sauce_record(6, 0, 0)), "a.bin", false,
         "no \"XBIN\" signature"},
        {"iCE colours", with(with(bin_page, {0x1A}), ice), "a.bin", true, "bright backgrounds"},
        {"SAUCE size", with(bin_page, sized), "a.bin", true, "gives the art 16 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page page{};
        const ImportResult result = import(c.file, page, c.name);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        // Error and warnings are searched together; the ok flag, checked on its own, tells whether
        // the file was refused.
        std::string said = result.error;
        for (const auto& warning : result.warnings) said += "\n" + warning;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
    Page page{};
    // The one warning allowed is about the size, 2 x 2, as for any art that does not fill the
    // page.
    const ImportResult eof = import(with(with(xbin_header(2, 2, 0), cells_2x2), {0x1A}), page);
    EXPECT_TRUE(eof.ok && eof.warnings.size() == 1) << "a Ctrl-Z after the cells is no excess";
}

// ANSI art: text with the escape codes of ANSI.SYS, drawn as a DOS screen would.
TEST(ArtImport, AnsiArt) {
    struct Cell {
        int row, column;
        char character;
        // ANSI numbers its colours in another order than the attribute byte: 31 is red, which is 4
        // here, and 33 with bold is 6 + 8. So 1;33;44 gives 0x1E. In the second case 31 with 5;42
        // gives 0xA4; 7 then swaps the two colours but leaves the blink bit, giving 0xC2.
        std::uint8_t attribute;
    };
    struct Case {
        const char* what;
        // A bare line feed also goes back to column 1, so d lands at row 4, column 1, and the tab
        // after it moves from column 2 to column 9.
        std::string text;
        int sauce_width;  // 0: no SAUCE record
        // In the clear and erase case the cursor stands at row 9, column 9, but x is expected at
        // 1, 1: clearing the screen also moves the cursor home. Both codes fill with the colours
        // in force, 0x17 for the page and then 0x47 for the rest of row 1.
        std::vector<Cell> cells;
        // Sizes count rows the cursor reached, not just those drawn on. In the cursor case the
        // lowest character is in row 3, but the move down by 5 from row 1 makes it 80 x 6. Thirty
        // line feeds put x in row 31, off the page.
        const char* warning;  // "" for none
    };
    // In the cursor case Y goes to column 12, two right of 10, and Z one row up at column 13. The
    // position saved there is column 14, where Q is drawn; going back to it makes P replace Q.
    const Case cases[] = {
        {"colours",
         "\x1b[0;1;33;44mHi\x1b[0mN",
         0,
         {{1, 1, 'H', 0x1E}, {1, 2, 'i', 0x1E}, {1, 3, 'N', 0x07}},
         "80 x 1"},
        {"more colours",
         "\x1b[31mR\x1b[5;42mB\x1b[7mV\x1b[27;25;97;104mW",
         0,
         {{1, 1, 'R', 0x04}, {1, 2, 'B', 0xA4}, {1, 3, 'V', 0xC2}, {1, 4, 'W', 0x9F}},
         "bright backgrounds"},
        {"cursor moves",
         "\x1b[3;5HX\x1b[2;10H\x1b[2CY\x1b[AZ\x1b[sQ\x1b[5B\x1b[uP\x1b[HO",
         0,
         {{3, 5, 'X', 7}, {2, 12, 'Y', 7}, {1, 13, 'Z', 7}, {1, 14, 'P', 7}, {1, 1, 'O', 7}},
         "80 x 6"},
        {"wrap at 80",
         std::string(80, 'a') + "b\r\nc\nd\te",
         0,
         {{1, 80, 'a', 7}, {2, 1, 'b', 7}, {3, 1, 'c', 7}, {4, 1, 'd', 7}, {4, 9, 'e', 7}},
         "80 x 4"},
        {"wrap at the SAUCE width",
         std::string(40, 'a') + "b",
         40,
         {{1, 40, 'a', 7}, {2, 1, 'b', 7}},
         "40 x 2"},
        {"clear and erase",
         "\x1b[9;9H\x1b[44m\x1b[2Jx\x1b[41m\x1b[K",
         0,
         {{25, 80, ' ', 0x17},
          {1, 1, 'x', 0x17},
          {1, 2, ' ', 0x47},
          {1, 80, ' ', 0x47},
          {2, 1, ' ', 0x17}},
         ""},
        {"Ctrl-Z ends the art",
         "A\x1a"
         "B",
         0,
         {{1, 1, 'A', 7}, {1, 2, ' ', 7}},
         "80 x 1"},
        {"tall art is cropped", std::string(30, '\n') + "x", 0, {{25, 1, ' ', 7}}, "80 x 31"},
        {"codes that draw nothing",
         "\x1b[?7h\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19mx\x1b[6n",
         0,
         {{1, 1, 'x', 0xF0}},
         "1 escape codes that draw nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file(c.text.begin(), c.text.end());
        if (c.sauce_width > 0) {
            Bytes record = sauce_record(1, 1, 0);
            // For character art the record holds the width itself, here at byte 96, not half of it
            // as the file type does for binary text.
            record[96] = static_cast<std::uint8_t>(c.sauce_width);
            file.insert(file.end(), record.begin(), record.end());
        }
        Page page{};
        // With a record the name has no ending and the text no escape codes, so only the record
        // can mark it as ANSI. Without one the name says so.
        const ImportResult result = import(file, page, c.sauce_width > 0 ? "art" : "art.ans");
        ASSERT_TRUE(result.ok) << result.error;
        for (const Cell& cell : c.cells) {
            EXPECT_EQ(character(page, cell.row, cell.column),
                      static_cast<std::uint8_t>(cell.character))
                << cell.row << "," << cell.column;
            EXPECT_EQ(attribute(page, cell.row, cell.column), cell.attribute)
                << cell.row << "," << cell.column;
        }
        std::string said;
        for (const auto& warning : result.warnings) said += warning + "\n";
        // An empty text stands for no warnings at all. It needs its own branch, because searching
        // for an empty string would succeed with any output.
        if (*c.warning == 0) {
            EXPECT_TRUE(result.warnings.empty()) << said;
        } else {
            EXPECT_NE(said.find(c.warning), std::string::npos) << said;
        }
    }
    // Found by its first bytes, whatever its name.
    Page page{};
    const std::string text = "\x1b[1;31mX";
    ASSERT_TRUE(import(Bytes(text.begin(), text.end()), page, "x.bin").ok);
    // Bold and red together: 8 + 4. Read as binary text, as the name suggests, the second byte,
    // '[', would be the attribute.
    EXPECT_EQ(attribute(page, 1, 1), 0x0C);
}

// Runs the picture tool; the exit status, or -1 when it did not exit normally (a crash).
int run_tool(const std::string& arguments, std::string* errors = nullptr) {
    // The arguments go to the shell as they stand, so callers put file names in single quotes.
    const fs::path err =
        fs::temp_directory_path() / ("picture_test_err_" + std::to_string(::getpid()));
    // A tool that hangs is killed and fails the test (status 124).
    const std::string command = std::string("timeout 20 '") + QUIMBLE_PICTURE_TOOL + "' " +
                                arguments + " >/dev/null 2>'" + err.string() + "'";
    // This gives a wait status, not the exit code itself, which is why it is taken apart with the
    // macros below.
    const int status = std::system(command.c_str());
    // Has to come before the removal, and replaces what the caller's string held.
    if (errors) *errors = read_text(err);
    fs::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PictureTool, BrokenInputsGiveOneLineAndStatusOne) {
    const fs::path dir = fs::temp_directory_path() / ("picture_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "bad.txt") << "[glyphs]\nnot enough lines\n";
    // The length is given because the second byte is 0, where a plain C string would end. The
    // stream is a temporary, closed and so written out at the end of the statement.
    std::ofstream(dir / "short.bsv", std::ios::binary) << std::string_view("\xFD\x00\xB8", 3);
    // Inputs that would block a plain read: a pipe nobody writes, a pseudo-file that
    // says it is empty and yet hands out data.
    ASSERT_EQ(::mkfifo((dir / "pipe.bin").c_str(), 0600), 0);
    fs::create_symlink("/proc/kmsg", dir / "kmsg.bin");
    for (const std::string& args :
         {"compile '" + (dir / "bad.txt").string() + "' '" + (dir / "out").string() + "'",
          "decompile '" + (dir / "short.bsv").string() + "' -",
          "decompile '" + (dir / "missing.bsv").string() + "' -", "import '" + dir.string() + "' -",
          "import '" + (dir / "pipe.bin").string() + "' -",
          "decompile '" + (dir / "pipe.bin").string() + "' -",
          "show '" + (dir / "pipe.bin").string() + "'",
          "import '" + (dir / "kmsg.bin").string() + "' -",
          "decompile '" + (dir / "kmsg.bin").string() + "' -",
          "compile '" + (dir / "kmsg.bin").string() + "' -"}) {
        std::string errors;
        // Status 1 also rules out a hang, which would come back as 124 after 20 seconds.
        EXPECT_EQ(run_tool(args, &errors), 1) << args;
        EXPECT_FALSE(errors.empty()) << args;
        EXPECT_TRUE(errors.starts_with("quimble-picture: ")) << errors;
        // The first line feed must be the last byte, so there is exactly one line and it is ended.
        // With no output at all both sides would be the same value, which is why emptiness is
        // checked separately.
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    }
    fs::remove_all(dir);
}

// Whatever the command, a pipe given as its input is refused without being opened, so
// a writer waiting on it is not let go.
TEST(PictureTool, PipeWithAWriterWaitingIsNotOpened) {
    const fs::path dir = fs::temp_directory_path() / ("picture_pipe_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* name : {"pipe.txt", "pipe.bin", "pipe.sc1"}) {
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
    }
    const struct {
        const char* command;
        const char* input;
        // Put straight after the quoted input, so it brings its own leading blank; show takes no
        // output and has an empty one.
        const char* output;
    } cases[] = {{"compile", "pipe.txt", " -"},
                 {"decompile", "pipe.sc1", " -"},
                 {"import", "pipe.bin", " -"},
                 {"export", "pipe.txt", " /dev/null"},
                 {"show", "pipe.sc1", ""}};
    for (const auto& c : cases) {
        // A new writer for each case, gone at the end of the round, so one command's outcome does
        // not carry over to the next, even where they share a pipe.
        const testing::WaitingWriter writer(dir / c.input);
        // Without a writer in place the last check would pass without proving anything, so the
        // test stops here.
        ASSERT_TRUE(writer.started());
        EXPECT_EQ(
            run_tool(std::string(c.command) + " '" + (dir / c.input).string() + "'" + c.output), 1)
            << c.command;
        EXPECT_FALSE(writer.went_on()) << c.command << ": the pipe was opened";
    }
    fs::remove_all(dir);
}

// A file name made of escape sequences is shown with its control bytes escaped.
TEST(PictureTool, ControlBytesInFileNamesAreEscaped) {
    // Single quotes let the shell pass these bytes on unchanged. The file need not exist: the
    // failure to read it is what brings the name into the message.
    const std::string name = "/nowhere/a\x1b]2;X\a\x1b[31mb.sc1";
    std::string errors;
    EXPECT_EQ(run_tool("decompile '" + name + "' -", &errors), 1);
    EXPECT_NE(errors.find(R"(a\x1b]2;X\x07\x1b[31mb.sc1)"), std::string::npos) << errors;
    // The escaped form above could appear beside the raw bytes, so their absence is checked as
    // well.
    EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\a'), std::string::npos) << errors;
}

TEST(PictureTool, MisuseIsStatusTwoAndHelpAndVersionAreZero) {
    const struct {
        std::string args;
        int status;
    } cases[] = {{"", 2},       {"frobnicate", 2}, {"compile one", 2}, {"show a b", 2},
                 {"--help", 0}, {"-h", 0},         {"--version", 0},   {"-V", 0}};
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run_tool(c.args, &errors), c.status) << c.args;
        // Only misuse has to explain itself, in one line; for help and version just the status is
        // checked.
        if (c.status == 2) {
            EXPECT_TRUE(errors.starts_with("quimble-picture: ")) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
    }
}

TEST(PictureTool, CompileDecompileThroughFiles) {
    const fs::path dir = fs::temp_directory_path() / ("picture_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path source = fs::path(QUIMBLE_ASSETS_DIR) / "title.txt";
    // Each step reads the file the one before it wrote: title.txt to t.sc1, t.txt, t.bin and
    // u.txt. Hence a failed step ends the test.
    ASSERT_EQ(run_tool("compile '" + source.string() + "' '" + (dir / "t.sc1").string() + "'"), 0);
    EXPECT_EQ(read_bytes(dir / "t.sc1"),
              read_bytes(fs::path(QUIMBLE_DATA_BUILD_DIR) / "QUIMBLE.SC1"));
    ASSERT_EQ(
        run_tool("decompile '" + (dir / "t.sc1").string() + "' '" + (dir / "t.txt").string() + "'"),
        0);
    // Export starts from the text source, not from the screen image.
    ASSERT_EQ(
        run_tool("export '" + (dir / "t.txt").string() + "' '" + (dir / "t.bin").string() + "'"),
        0);
    ASSERT_EQ(
        run_tool("import '" + (dir / "t.bin").string() + "' '" + (dir / "u.txt").string() + "'"),
        0);
    Page a{}, b{};
    std::string error;
    ASSERT_TRUE(compile_picture(read_text(dir / "t.txt"), a, error)) << error;
    ASSERT_TRUE(compile_picture(read_text(dir / "u.txt"), b, error)) << error;
    EXPECT_EQ(a, built_picture("QUIMBLE.SC1"));
    // u.txt went through the BIN file as well, so equal pages mean export and import lost no cell
    // on the way.
    EXPECT_EQ(b, a);
    fs::remove_all(dir);
}

// Real files of the screen-image kind, many of them not text screens at all.
TEST(PictureTool, RealImageFilesDecompileOrFailCleanly) {
    const fs::path folder = fs::path(QUIMBLE_TESTDATA) / "bsave";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no optional test data at " << folder.string();
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".source") || name.ends_with(".md") || name.starts_with("COPYING"))
            continue;
        ++seen;
        SCOPED_TRACE(name);
        const Bytes file = read_bytes(entry.path());
        TextScreen screen;
        const ImageResult loaded = apply_screen_image(file, screen);
        std::string errors;
        const int status = run_tool("decompile '" + entry.path().string() + "' -", &errors);
        EXPECT_EQ(status, loaded == 0 ? 0 : 1) << errors;
        if (loaded == 0) {
            Page page{};
            std::copy(screen.page().begin(), screen.page().end(), page.begin());
            Page again{};
            std::string error;
            // The file's name serves as the comment, so real names have to pass through the source
            // too.
            ASSERT_TRUE(compile_picture(decompile_picture(page, name), again, error)) << error;
            EXPECT_EQ(again, page);
        }
        for (const char* command : {"import", "export"}) {
            const int s =
                run_tool(std::string(command) + " '" + entry.path().string() + "' /dev/null");
            // These files are not meant for either command, so both taking and refusing them is
            // fine; a crash, a hang or a usage error is not.
            EXPECT_TRUE(s == 0 || s == 1) << command << " gave " << s;
        }
    }
    // A folder that exists but holds no images fails here instead of passing with nothing tried.
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace quimble
