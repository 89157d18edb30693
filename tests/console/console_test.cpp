/*
 * Drives the console on a virtual clock and checks the page, the cursor, the keys, the errors
 * raised and the time at which waits end. Waits move that clock instead of holding up the test, so
 * a key scripted for seconds later costs no real time. Some tests share a fixture of one clock,
 * back end and console; the tables that scroll the page or wait build a fresh set for each case,
 * so that nothing carries over. A counting back end takes the place of the headless one where the
 * deadlines themselves are checked.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/headless/headless_backend.h"

namespace quimble {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

std::string row_text(const TextScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= screen_columns; ++column) {
        text += static_cast<char>(screen.cell(row, column).character);
    }
    return text;
}

// The text must be at most 80 bytes: sizes are unsigned, so for a longer one 80 - size would wrap
// round to a huge count.
std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

// The clock comes first because members are built in the order declared and the other two are
// built from it. googletest makes a new fixture for each test, so time starts again at 0 s.
class HeadlessConsole : public ::testing::Test {
protected:
    VirtualClock clock;
    HeadlessBackend backend{clock};
    Console console{clock, backend};
};

TEST(ErrorReportLine, Text) {
    struct Case {
        int number;
        const char* message;
    };
    const Case cases[] = {{5, "Illegal function call"},   {53, "File not found"},
                          {54, "Bad file mode"},          {70, "Permission denied"},
                          {75, "Path/File access error"}, {76, "Path not found"}};
    for (const Case& c : cases) {
        EXPECT_EQ(error_message(c.number), c.message);
    }
    // Segment and offset are four upper-case hex digits each, with leading zeros kept: 0x00C4 is
    // printed as 00C4.
    EXPECT_EQ(error_report_line(53, {0x1A2B, 0x00C4}),
              "File not found in module QUIMBLE3 at address 1A2B:00C4");
    EXPECT_EQ(error_report_line(5, {0xBEEF, 0x0007}),
              "Illegal function call in module QUIMBLE3 at address BEEF:0007");
}

TEST(CodeAddress, NamesFileAndLine) {
    // These two declarations must stay on adjacent lines. The offset is the source line itself,
    // and the check below expects the second to be exactly one more than the first.
    const CallSite first = CallSite::current();
    const CallSite second = CallSite::current();
    EXPECT_EQ(code_address(first).offset, first.line());
    EXPECT_EQ(code_address(second).offset, first.line() + 1);
    EXPECT_EQ(code_address(first).segment, code_address(second).segment);
}

// A failing call raises error 5 and changes nothing.
TEST_F(HeadlessConsole, RangeErrorsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The third case pairs a good foreground with a bad background: if 15 were applied before 16
    // was refused, the check for 14 below would fail.
    const Case cases[] = {
        {"foreground 32", [&] { console.set_colours(32, std::nullopt); }},
        {"background 16", [&] { console.set_colours(std::nullopt, 16); }},
        {"valid foreground, bad background", [&] { console.set_colours(15, 16); }},
        {"row 26", [&] { console.move_cursor(26, std::nullopt); }},
        {"row 0", [&] { console.move_cursor(0, 1); }},
        {"column 81", [&] { console.move_cursor(std::nullopt, 81); }},
        {"column 0", [&] { console.move_cursor(3, 0); }},
        {"soft key 0", [&] { console.set_soft_key(0, "x"); }},
        {"soft key 11", [&] { console.set_soft_key(11, "x"); }},
        {"soft key 32", [&] { console.set_soft_key(32, "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.set_colours(14, 1);
        console.move_cursor(5, 6);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const ConsoleError& e) {
            EXPECT_EQ(e.number, error_number::illegal_function_call);
        }
        EXPECT_EQ(console.screen().foreground(), 14);
        EXPECT_EQ(console.screen().background(), 1);
        EXPECT_EQ(console.cursor_row(), 5);
        EXPECT_EQ(console.cursor_column(), 6);
    }
    // Soft key 11 was refused above, so F11 still gives NUL and its scan code 0x85. Without the s
    // suffix the literal would end at the NUL and compare as empty.
    console.keyboard().push(KeyEvent::special(scan_code::function_key(11)));
    EXPECT_EQ(console.poll_key(), "\0\x85"s) << "F11 still has no text";
}

TEST_F(HeadlessConsole, OmittedArgumentsKeepTheirValue) {
    console.set_colours(14, 1);
    console.set_colours(std::nullopt, 2);
    // The background sits above the low four bits, which hold the foreground: 2 * 16 + 14 = 0x2E.
    EXPECT_EQ(console.screen().current_attribute(), 0x2E);
    console.set_colours(27, std::nullopt);
    // Foreground 27 is colour 11 plus 16, and the 16 turns into the blink bit: 0x80 + 0x20 + 0x0B
    // = 0xAB.
    EXPECT_EQ(console.screen().current_attribute(), 0xAB);
    console.move_cursor(9, 9);
    console.move_cursor(std::nullopt, 3);
    EXPECT_EQ(console.cursor_row(), 9);
    EXPECT_EQ(console.cursor_column(), 3);
    console.move_cursor(25, std::nullopt);
    EXPECT_EQ(console.cursor_row(), 25);
    EXPECT_EQ(console.cursor_column(), 3);
}

TEST_F(HeadlessConsole, ErrorAddressIsTheCallSite) {
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / "quimble_no_such_folder";
    VirtualClock c;
    HeadlessBackend b{c};
    Console in_empty{c, b, nullptr, ConsoleOptions{{empty}}};
    unsigned line = 0;
    try {
        // clang-format off
        line = __LINE__; in_empty.load_screen_image("QUIMBLE.SC1");  // one line: the call's
        // clang-format on
        ADD_FAILURE() << "loaded";
    } catch (const ConsoleError& e) {
        EXPECT_EQ(e.number, error_number::file_not_found);
        EXPECT_EQ(e.address.offset, line);
    }
}

TEST_F(HeadlessConsole, TextModeSwitchesOnce) {
    console.set_colours(14, 1);
    console.move_cursor(10, 10);
    console.write_text("before");
    console.set_text_mode();
    // Characters are at even offsets, each followed by its attribute. ASSERT stops at the first
    // wrong cell instead of reporting a whole page of them.
    for (std::size_t i = 0; i < page_bytes; i += 2) {
        ASSERT_EQ(console.screen().page()[i], ' ');
        ASSERT_EQ(console.screen().page()[i + 1], 0x07);
    }
    EXPECT_EQ(console.cursor_row(), 1);
    EXPECT_EQ(console.cursor_column(), 1);
    console.write_text("title");
    console.set_palette(0, 4);
    // In text mode already, the second call leaves everything alone: the title stays, the cursor
    // stays at column 6 after its five letters, and palette entry 0 keeps 4.
    console.set_text_mode();
    EXPECT_EQ(row_text(console.screen(), 1), padded("title"));
    EXPECT_EQ(console.cursor_column(), 6);
    EXPECT_EQ(console.palette().entry(0), 4);
}

// The report is console text in light grey on black from the cursor on, whatever the
// current colours; CR LF line ends.
TEST(Report, Layout) {
    const std::string line = "File not found in module QUIMBLE3 at address 1A2B:00C4";
    struct Case {
        const char* name;
        bool interactive;
        int start_row;
        // The rows from the one after start_row (on row 25: ending with row 25), each
        // starting with the text given; the report does not blank the rest of a row.
        std::vector<std::string> rows;
        int end_row;
    };
    // From row 5 the report begins with a line end, so its text is on row 6, and the line end
    // after it leaves the cursor on row 7. With a player, row 7 stays empty, the prompt is on row
    // 8 and the cursor ends on row 9.
    const Case cases[] = {
        {"no player", false, 5, {line}, 7},
        {"player", true, 5, {line, "", "Hit any key to return to system"}, 9},
        // On row 25 each line end scrolls the whole page, row 25 too.
        {"no player, row 25", false, 25, {"HELLO", line, ""}, 25},
        {"player, row 25",
         true,
         25,
         {"HELLO", line, "", "Hit any key to return to system", ""},
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        HeadlessBackend backend{clock};
        backend.set_interactive(c.interactive);
        Console console{clock, backend};
        console.set_text_mode();
        // Each row gets its own letter, A on row 1 to Y on row 25, so one character is enough to
        // tell how far the page has scrolled.
        for (int row = 1; row <= 25; ++row) {
            console.move_cursor(row, 1);
            console.write_text(std::string(80, static_cast<char>('A' + row - 1)));
        }
        console.set_colours(14, 1);
        console.move_cursor(c.start_row, 1);
        console.write_text("HELLO" + std::string(75, ' '));
        console.move_cursor(c.start_row, 6);
        backend.press(KeyEvent::character('a'));  // typed ahead: discarded
        backend.press_at(2s, KeyEvent::character('b'));
        console.report_error({53, {0x1A2B, 0x00C4}});

        // On row 25 the expected rows end at the bottom of the page: three of them begin at 26 - 3
        // = 23, five at 21.
        const int first =
            c.start_row == 25 ? 26 - static_cast<int>(c.rows.size()) : c.start_row + 1;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int row = first + static_cast<int>(i);
            // Only as many characters as the entry has are compared, so an empty entry holds a
            // place in the list and matches whatever the row shows.
            EXPECT_EQ(row_text(console.screen(), row).substr(0, c.rows[i].size()), c.rows[i])
                << "row " << row;
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            EXPECT_EQ(console.screen()
                          .cell(first + (c.start_row == 25 ? 1 : 0), static_cast<int>(i) + 1)
                          .attribute,
                      0x07);
        }
        if (c.start_row == 25) {
            // Three expected rows mean two line ends and so two scrolls, which bring C to the top;
            // five mean four scrolls and E.
            EXPECT_EQ(row_text(console.screen(), 1)[0], 'A' + static_cast<int>(c.rows.size()) - 1);
        } else {
            EXPECT_EQ(row_text(console.screen(), c.start_row), padded("HELLO"));
            EXPECT_EQ(row_text(console.screen(), 24)[0], 'X') << "nothing scrolled";
        }
        EXPECT_EQ(console.screen().raw_row(), c.end_row);
        EXPECT_EQ(console.screen().raw_column(), 1);
        if (c.interactive) {
            EXPECT_EQ(clock.now(), 2s) << "waited for the key after the pause";
            EXPECT_FALSE(console.keyboard().key_waiting());
            EXPECT_EQ(backend.keys_left(), 0u);
        } else {
            EXPECT_EQ(clock.now(), 0s) << "no wait without a player";
        }
    }
}

// Both keys fall within the pause and are thrown away, even the one pressed 100 ms into it. With
// no key left, the wait reaches the idle limit and ends in ScriptEnded instead of hanging.
TEST_F(HeadlessConsole, ReportWaitsOnlyForAKeyPressedAfterThePause) {
    backend.set_interactive(true);
    backend.press(KeyEvent::character('a'));
    backend.press_at(100ms, KeyEvent::character('b'));
    backend.set_idle_limit(10s);
    EXPECT_THROW(console.report_error({5, {}}), ScriptEnded);
}

TEST_F(HeadlessConsole, PollNeverBlocks) {
    EXPECT_EQ(console.poll_key(), "");
    EXPECT_EQ(clock.now(), ConsoleOptions{}.poll_nap);
    backend.press(KeyEvent::character('x'));
    backend.press(KeyEvent::character('y'));
    EXPECT_EQ(console.poll_key(), "x");
    const Duration after_first = clock.now();
    EXPECT_EQ(console.poll_key(), "y") << "a waiting key comes at once";
    EXPECT_EQ(clock.now(), after_first);
}

// Had the scan code of F2 been kept, the second read would have returned 0x3C at 3 s instead of x
// at 5 s.
TEST_F(HeadlessConsole, ReadKeyWaitsAndDropsScanCodes) {
    backend.press_at(3s, KeyEvent::special(scan_code::function_key(2)));
    backend.press_at(5s, KeyEvent::character('x'));
    EXPECT_EQ(console.read_key(), "\0"s);
    EXPECT_EQ(clock.now(), 3s);
    EXPECT_EQ(console.read_key(), "x") << "the next read waits for a new key";
    EXPECT_EQ(clock.now(), 5s);
}

TEST_F(HeadlessConsole, SoftKeyExpansionSharedByPollAndRead) {
    // The literal is split because a hex escape takes all the hex digits that follow it, and a and
    // b are hex digits too.
    console.set_soft_key(1,
                         "\xdb"
                         "ab");
    backend.press(KeyEvent::special(scan_code::function_key(1)));
    backend.press(KeyEvent::character('z'));
    EXPECT_EQ(console.read_key(), "\xdb");
    EXPECT_EQ(console.poll_key(), "a");
    EXPECT_EQ(console.read_key(), "b");
    EXPECT_EQ(console.poll_key(), "z");
}

TEST_F(HeadlessConsole, TimeOfDayFollowsTheClock) {
    // A new virtual clock stands at noon, 12 * 3600 = 43200 seconds. This and 43201.5 are exact in
    // a float, so plain equality works.
    EXPECT_EQ(console.time_of_day(), 43200.0f);
    clock.advance(1500ms);
    EXPECT_EQ(console.time_of_day(), 43201.5f);
    clock.set_local_time({23, 59, 59, 99});
    clock.advance(20ms);
    const LocalTime t = clock.local_time();
    // Packing the fields into one number checks them together: 23:59:59.99 plus 20 ms is
    // 00:00:00.01, which packs to 1.
    EXPECT_EQ(t.hour * 1000000 + t.minute * 10000 + t.second * 100 + t.hundredth, 1)
        << "wraps at midnight";
}

TEST_F(HeadlessConsole, EndProgramAndFinish) {
    console.write_text("last words");
    EXPECT_THROW(console.end_program(), ProgramEnd);
    console.finish();
    EXPECT_TRUE(backend.finished());
    ASSERT_FALSE(backend.snapshots().empty());
    EXPECT_TRUE(std::equal(console.screen().page().begin(), console.screen().page().end(),
                           backend.snapshots().back().page.begin()));
}

// A back end that only counts: how often the console wakes, and to which deadlines.
class CountingBackend final : public Backend {
public:
    explicit CountingBackend(VirtualClock& clock) : clock_(clock) {}
    void pump(const Display& display, Keyboard&, Duration deadline) override {
        // Sleeping straight to the deadline gives one entry for each wake, and the blink state is
        // noted before the clock moves. No key is pushed here, so only time can end a wait.
        deadlines.push_back(deadline);
        blink.push_back(display.blink_visible);
        clock_.sleep_until(deadline);
    }
    bool interactive() const override { return false; }
    void finish(const Display&) override {}
    std::vector<Duration> deadlines;
    std::vector<bool> blink;

private:
    VirtualClock& clock_;
};

TEST(WaitUntil, WakesOnlyForWhatCanChange) {
    struct Case {
        const char* name;
        std::uint8_t attribute;
        // Each phase end is rounded from its exact time, not added to the last one: three times
        // 228'571'429 would give 685'714'287, one more than the third deadline below.
        std::vector<Duration> deadlines;
    };
    // Blink phases are 16 frames of 70 Hz: 228.571... ms, rounded up to the nanosecond.
    const Case cases[] = {
        {"still page", 0x07, {1s}},
        {"blinking cell", 0x87, {228'571'429ns, 457'142'858ns, 685'714'286ns, 914'285'715ns, 1s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        CountingBackend backend{clock};
        Console console{clock, backend};
        const std::uint8_t cell[] = {'*', c.attribute};
        console.screen().store_bytes(0, cell);
        console.wait_until(1s);
        EXPECT_EQ(backend.deadlines, c.deadlines);
        EXPECT_EQ(clock.now(), 1s);
        for (std::size_t i = 0; i < backend.blink.size(); ++i) {
            EXPECT_EQ(backend.blink[i], c.attribute == 0x07 || i % 2 == 0) << i;
        }
    }
}

// The key loops poll without pause; a pass that changed nothing lets the poll sleep
// until a key, or until the shown palette may change, and the key still comes at once.
TEST(PollKey, SleepsWhileThePassesChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(Console&, int)> pass;
        // Bounds on the passes made in the 2 s before the key. 150 to 250 passes are about 8 to 13
        // ms each; six colour changes a second make 12, and three passes for each make 36, within
        // the limit of 40.
        int fewest_passes, most_passes;
    };
    const Case cases[] = {
        {"nothing", [](Console&, int) {}, 1, 3},
        {"the same text again",
         [](Console& c, int) {
             c.move_cursor(4, 26);
             c.set_colours(27, 1);
             c.write_text("<<Press any key to return>>");
         },
         1, 3},
        {"a new text every pass",
         [](Console& c, int n) {
             c.move_cursor(1, 1);
             c.write_text(std::to_string(n));
         },
         150, 250},
        // Six changes of the shown colour a second, a pass or three for each.
        {"black flickering red",
         [](Console& c, int) {
             // Entry 0 ends every pass at 4, yet it was 0 in between, so this case does change the
             // palette on each pass.
             c.set_palette(0, 0);
             c.set_palette(0, 4);
         },
         12, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        HeadlessBackend backend{clock};
        Console console{clock, backend};
        console.set_text_mode();
        backend.press_at(2s, KeyEvent::character('k'));
        int passes = 0;
        std::string key;
        while ((key = console.poll_key()).empty()) c.pass(console, passes++);
        EXPECT_EQ(key, "k");
        EXPECT_EQ(clock.now(), 2s) << "the key comes when it is pressed";
        EXPECT_GE(passes, c.fewest_passes);
        EXPECT_LE(passes, c.most_passes);
        // The case is picked by its name, so the two spellings must match. The std::string makes
        // this compare the text and not two pointers.
        if (std::string(c.name) == "black flickering red") {
            int shown_changes = 0;
            for (std::size_t i = 1; i < backend.snapshots().size(); ++i)
                shown_changes +=
                    backend.snapshots()[i].colours[0] != backend.snapshots()[i - 1].colours[0];
            EXPECT_GE(shown_changes, 10) << "the flicker is still seen";
        }
    }
}

}  // namespace
}  // namespace quimble
