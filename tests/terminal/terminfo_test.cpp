/*
 * Reads the descriptions for four TERM values and checks both verdicts: xterm yields its
 * capabilities and no complaint, while an empty, a dumb and an unknown terminal each yield a
 * reason.
 */
#include "frontend/terminal/terminfo.h"

#include <gtest/gtest.h>

namespace quimble {
namespace {

TEST(Terminfo, XtermAddressesTheCursorAndNamesItsKeys) {
    const TerminalInfo info = read_terminfo("xterm");
    ASSERT_TRUE(info.known);
    EXPECT_TRUE(info.cursor_addressing);
    EXPECT_TRUE(info.back_colour_erase);
    EXPECT_EQ(info.keys.at("kf1"), "\033OP");
    EXPECT_FALSE(unusable_terminal_reason(info));
}

TEST(Terminfo, TerminalsThatCannotShowTheGameSayWhy) {
    struct Case {
        const char* term;
        const char* says;
    };
    for (const Case& c : {Case{"", "TERM is not set"}, Case{"dumb", "cannot move the cursor"},
                          Case{"no-such-terminal-here", "unknown"}}) {
        const auto reason = unusable_terminal_reason(read_terminfo(c.term));
        // Stops the test on an empty reason, because the next line dereferences it.
        ASSERT_TRUE(reason) << c.term;
        EXPECT_NE(reason->find(c.says), std::string::npos) << *reason;
    }
}

}  // namespace
}  // namespace quimble
