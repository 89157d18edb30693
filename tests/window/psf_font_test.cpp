/*
 * Feeds the console font parser with fonts built in memory, whole and damaged, and the file loader
 * with files written for the purpose. A good font must give the right glyph for a code point and
 * the right bytes for a row; a bad one must give no font and a filled-in error. A damaged Unicode
 * table is the exception, as the font still loads. The PsfFile tests work in a directory of their
 * own, and the last test reads an installed system font if there is one.
 */
#include "frontend/window/psf_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/window/psf_fixtures.h"

namespace quimble {
namespace {

using test::fixture_row;

TEST(PsfFont, ReadsVersionOneWithItsUnicodeTable) {
    std::string error;
    const auto font = parse_psf(test::psf1_fixture(), error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->width, 8);
    EXPECT_EQ(font->height, 16);
    EXPECT_EQ(font->glyph_count, 256);
    EXPECT_TRUE(font->has_table);
    EXPECT_EQ(font->find(U'A'), 65);
    // Two code points may share a glyph: the table entry of glyph 65 lists both U+0041 and U+0391.
    EXPECT_EQ(font->find(U'\u0391'), 65);
    EXPECT_EQ(font->find(U'\u00E9'), 130);
    EXPECT_EQ(font->find(U'\u263A'), 1);
    EXPECT_FALSE(font->find(U'B')) << "a code point inside a sequence names no glyph of its own";
    EXPECT_FALSE(font->find(U'Z'));
    for (int y = 0; y < 16; ++y) EXPECT_EQ(font->row(130, y)[0], fixture_row(130, y));
}

TEST(PsfFont, ReadsVersionTwoWithUtf8Table) {
    std::string error;
    const auto font = parse_psf(test::psf2_fixture(), error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->find(U'A'), 65);
    EXPECT_EQ(font->find(U'\u2592'), 66);
    EXPECT_FALSE(font->find(U'C'));
    EXPECT_EQ(font->row(66, 5)[0], fixture_row(66, 5));
}

TEST(PsfFont, WideGlyphsHaveRowsOfSeveralBytes) {
    std::string error;
    // Four glyphs of 12 x 24 pixels: a row of 12 pixels takes (12 + 7) / 8 = 2 bytes.
    const auto font = parse_psf(test::psf2_fixture(4, 12, 24), error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->row_bytes, 2);
    EXPECT_EQ(font->row(3, 1).size(), 2u);
    EXPECT_EQ(font->row(3, 1)[1], fixture_row(3, 1));
}

TEST(PsfFont, WithoutTableGlyphsStandInCodePageOrder) {
    std::string error;
    const auto font = parse_psf(test::psf1_fixture(false), error);
    ASSERT_TRUE(font) << error;
    EXPECT_FALSE(font->has_table);
    // With no table there is nothing to look up, so users of the font must take the glyph number
    // for the character's byte.
    EXPECT_TRUE(font->glyph_of.empty());
}

TEST(PsfFont, BrokenFilesGiveAReasonNeverACrash) {
    auto cut = test::psf1_fixture();
    // Keeps the 4-byte header and 100 glyphs, though this format's header promises 256.
    cut.resize(4 + 100 * 16);  // bitmaps cut short
    auto v2_bad_size = test::psf2_fixture();
    v2_bad_size[20] = 17;  // bytes a glyph no longer match 16 rows of one byte
    auto v2_bad_header = test::psf2_fixture();
    // Byte 9 is the second byte of the header size, lowest first, so 32 becomes 0x7F00 + 32 =
    // 32544, while the file has under 4400 bytes.
    v2_bad_header[9] = 0x7F;  // header size far beyond the file
    auto v2_huge = test::psf2_fixture();
    // At 200 pixels a row needs 25 bytes and a glyph 400, but the header still says 16 bytes a
    // glyph.
    v2_huge[28] = 200;  // width
    // The short ones end before the magic number or the glyph height is complete. The last has a
    // whole header but a glyph height of 0, so it would need no bitmap bytes and has to be refused
    // for the height itself.
    const std::vector<std::vector<std::uint8_t>> broken = {{},
                                                           {0x36},
                                                           {0x36, 0x04, 0x00},
                                                           {'h', 'e', 'l', 'l', 'o', '!'},
                                                           cut,
                                                           v2_bad_size,
                                                           v2_bad_header,
                                                           v2_huge,
                                                           {0x36, 0x04, 0x00, 0x00}};
    for (const auto& bytes : broken) {
        std::string error;
        EXPECT_FALSE(parse_psf(bytes, error)) << bytes.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

TEST(PsfFont, TableCutShortKeepsWhatWasRead) {
    for (auto bytes : {test::psf1_fixture(), test::psf2_fixture()}) {
        // The first byte tells the versions apart. Bitmaps end at 4 + 4096 = 4100 or 32 + 4096 =
        // 4128; a cut before that would be an error, not a short table.
        const std::size_t bitmaps_end = bytes[0] == 0x36 ? 4 + 256 * 16 : 32 + 256 * 16;
        // The odd step makes cuts fall both between and inside the two-byte entries of version 1.
        // The first cut leaves no table at all.
        for (std::size_t size = bitmaps_end; size < bytes.size(); size += 7) {
            std::vector<std::uint8_t> cut(bytes.begin(),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(size));
            // 0xE2 opens a three-byte UTF-8 character, so a reader that trusts it would run past
            // the end.
            cut.push_back(0xE2);  // and a broken UTF-8 start at the very end
            std::string error;
            EXPECT_TRUE(parse_psf(cut, error)) << size << ": " << error;
        }
    }
}

class PsfFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process number keep tests that run at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("quimble_psf_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write_gz(const std::string& name,
                                   const std::vector<std::uint8_t>& bytes) {
        auto path = dir_ / name;
        gzFile f = gzopen(path.c_str(), "wb");
        gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
        // Closing writes out what zlib still holds, so the file is complete before its path is
        // returned.
        gzclose(f);
        return path;
    }
    std::filesystem::path write_plain(const std::string& name,
                                      const std::vector<std::uint8_t>& bytes) {
        auto path = dir_ / name;
        // The stream is a temporary that closes at the end of this statement, so the file can be
        // read as soon as the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(PsfFile, LoadsGzippedAndPlainFiles) {
    std::string error;
    const auto gz = load_psf_file(write_gz("f.psf.gz", test::psf2_fixture()), error);
    ASSERT_TRUE(gz) << error;
    EXPECT_EQ(gz->find(U'A'), 65);
    const auto plain = load_psf_file(write_plain("f.psf", test::psf1_fixture()), error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->find(U'\u00E9'), 130);
}

TEST_F(PsfFile, MissingTruncatedOrWrongFilesNameTheFile) {
    const auto gz_path = write_gz("whole.psf.gz", test::psf1_fixture());
    std::ifstream in(gz_path, std::ios::binary);
    std::vector<std::uint8_t> packed{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    // Half of a gzip stream starts correctly and fails only while unpacking.
    packed.resize(packed.size() / 2);
    // Four ways to fail: no such file, a gzip stream that breaks off, text without a font's magic
    // number, and a directory in place of a file.
    const std::filesystem::path paths[] = {dir_ / "absent.psf.gz",
                                           write_plain("cut.psf.gz", packed),
                                           write_plain("text.psf", {'#', '!', '/', 'b'}), dir_};
    for (const auto& path : paths) {
        std::string error;
        EXPECT_FALSE(load_psf_file(path, error)) << path;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
}

TEST(PsfFont, TheConsoleSetupVgaFontCoversTheLetters) {
    const std::filesystem::path path = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
    // The font belongs to a system package, so a machine without it skips the test instead of
    // failing.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "console-setup-linux is not installed";
    std::string error;
    const auto font = load_psf_file(path, error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->width, 8);
    EXPECT_EQ(font->height, 16);
    // A sample of what a text page needs: letters, a digit, an accented letter, a shade and a
    // horizontal line.
    for (char32_t c : {U'A', U'z', U'0', U'\u00E9', U'\u2591', U'\u2500'})
        EXPECT_TRUE(font->find(c)) << static_cast<std::uint32_t>(c);
}

}  // namespace
}  // namespace quimble
