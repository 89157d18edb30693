#include "console/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace quimble {
namespace {

TEST(Utf8, EveryLengthEncodesAndDecodesBack) {
    for (const char32_t c : {U'A', U'\u00E9', U'\u2591', U'\u2400', U'\U0001F600'}) {
        std::string text;
        append_utf8(text, c);
        std::size_t at = 0;
        EXPECT_EQ(next_code_point(text, at), c) << static_cast<unsigned>(c);
        EXPECT_EQ(at, text.size());
    }
    std::string text;
    append_utf8(text, U'\u2591');
    EXPECT_EQ(text, "\xE2\x96\x91");
}

// A bad byte gives nothing and is stepped over alone, so what follows it still reads.
TEST(Utf8, BrokenBytesAreSkippedOneAtATime) {
    struct Case {
        std::string_view text;
        std::vector<std::optional<char32_t>> read;
    };
    const Case cases[] = {
        {"\x80x", {std::nullopt, U'x'}},                    // stray continuation
        {"\xFFx", {std::nullopt, U'x'}},                    // never a lead byte
        {"\xE2\x96x", {std::nullopt, std::nullopt, U'x'}},  // cut short by a character
        {"\xE2\xE2\x96\x91", {std::nullopt, U'\u2591'}},    // cut short by a new lead
        {"\xC3", {std::nullopt}},                           // cut short by the end
    };
    for (const Case& c : cases) {
        std::vector<std::optional<char32_t>> read;
        for (std::size_t at = 0; at < c.text.size();) read.push_back(next_code_point(c.text, at));
        EXPECT_EQ(read, c.read) << testing::PrintToString(std::string(c.text));
    }
}

// What a message shows of outside text: characters as they are, controls and broken
// bytes as \xNN, so nothing in it reaches the terminal as a command.
TEST(Utf8, PrintableEscapesControlsAndBrokenBytes) {
    const struct {
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        {"xterm-256color", "xterm-256color"},
        {"\x1b]2;X\a\x1b[31m", R"(\x1b]2;X\x07\x1b[31m)"},
        {"a\tb\nc\rd\x7f", R"(a\x09b\x0ac\x0dd\x7f)"},
        {std::string_view("\0z", 2), R"(\x00z)"},
        {"\xc2\x9b[m", R"(\xc2\x9b[m)"},      // CSI as a UTF-8 C1 character
        {"\x9b[m", R"(\x9b[m)"},              // and as a lone byte
        {"\xc0\x9b", R"(\xc0\x9b)"},          // ESC written overlong
        {"\xed\xa0\x80", R"(\xed\xa0\x80)"},  // a surrogate
        {"\xe2\x94", R"(\xe2\x94)"},          // cut off
        {"jos\xc3\xa9 \xe2\x94\x80 \xc2\xa0", "jos\xc3\xa9 \xe2\x94\x80 \xc2\xa0"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

// What a reader of a stream needs: a character cut off by the end of the bytes so far
// is told from a broken one, and a broken one says how many bytes it spoils.
TEST(Utf8, ReadTellsCutOffFromBroken) {
    struct Case {
        std::string_view text;
        std::optional<char32_t> code_point;
        std::size_t length;
        bool cut_off;
    };
    const Case cases[] = {
        {"A", U'A', 1, false},
        {"\xC3\xA9x", U'\u00E9', 2, false},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4, false},
        {"\xE2\x96", std::nullopt, 2, true},  // the third byte may still come
        {"\xF0", std::nullopt, 1, true},
        {"\xE2\x96x", std::nullopt, 2, false},         // broken off by a character
        {"\x80", std::nullopt, 1, false},              // stray continuation
        {"\xC0\x80", std::nullopt, 1, false},          // a lead byte only overlong forms have
        {"\xE0\x80\x80", std::nullopt, 3, false},      // overlong
        {"\xED\xA0\x80", std::nullopt, 3, false},      // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt, 4, false},  // beyond 10FFFFh
        {"\xF5\x80", std::nullopt, 1, false},          // a lead byte beyond Unicode
    };
    for (const Case& c : cases) {
        const Utf8Read read = read_utf8(c.text);
        const std::string shown = testing::PrintToString(std::string(c.text));
        EXPECT_EQ(read.code_point, c.code_point) << shown;
        EXPECT_EQ(read.length, c.length) << shown;
        EXPECT_EQ(read.cut_off, c.cut_off) << shown;
    }
    // Stepping through text, what is not well-formed is passed a byte at a time.
    const std::string_view overlong = "\xE0\x80\x80x";
    std::vector<std::optional<char32_t>> read;
    for (std::size_t at = 0; at < overlong.size();) read.push_back(next_code_point(overlong, at));
    EXPECT_EQ(read, (std::vector<std::optional<char32_t>>{std::nullopt, std::nullopt, std::nullopt,
                                                          U'x'}));
}

}  // namespace
}  // namespace quimble
