// Whole runs of the screen loop: the screens are reached and left as a player would.
#include <optional>
#include <string>

#include "tests/screens/screens_fixture.h"

namespace quimble::testing {
namespace {

using namespace std::chrono_literals;

// The empty board waiting for the first attempt: the first tile row and the dots.
bool fresh_board(const Page& page) {
    return cell_of(page, 3, 28).character == 218 && cell_of(page, 3, 28).attribute == 0x08 &&
           cell_of(page, 4, 30).character == ' ' && row_text(page, 23, 38, 5) == ".....";
}

class FlowTest : public ScreenTest {
protected:
    void SetUp() override {
        folder.write_game_pictures();
        // Title, F1 to the FAQ page, Escape back to the title a second later, a key to play.
        backend.press(KeyEvent::special(scan_code::function_key(1)));
        backend.press_at(1s, KeyEvent::character(27));
        backend.type("p");
    }

    // Runs the screens until the script is used up; the program must not end on its own.
    void run() {
        try {
            run_game(game);
        } catch (const ScriptEnded&) {
            return;
        }
    }

    std::optional<std::size_t> first_snapshot(bool (*test)(const Page&),
                                              std::size_t from = 0) const {
        const auto& shots = backend.snapshots();
        for (std::size_t i = from; i < shots.size(); ++i) {
            if (test(shots[i].page)) return i;
        }
        return std::nullopt;
    }
};

bool faq_page_shown(const Page& page) {
    return row_text(page, 3, 27, 26) == "Frequently Asked Questions" &&
           cell_of(page, 4, 26).attribute == 0x9B;
}
bool loss_message_shown(const Page& page) {
    return row_text(page, 25, 14, 48) == "SORRY, YOU DIDN'T GUESS THE WORD. THE WORD WAS \"";
}
bool banner_shown(const Page& page) {
    return cell_of(page, 24, 7).character == 219;
}

TEST_F(FlowTest, FaqThenSixWrongAttemptsShowTheWordThenAFreshPuzzle) {
    for (int attempt = 0; attempt < 6; ++attempt) backend.type("qqqqq\r");
    run();

    const auto faq = first_snapshot(faq_page_shown);
    ASSERT_TRUE(faq);
    const auto loss = first_snapshot(loss_message_shown, *faq);
    ASSERT_TRUE(loss);
    const Snapshot& at_loss = backend.snapshots()[*loss];
    const std::string word = row_text(at_loss.page, 25, 62, 5);
    EXPECT_EQ(row_text(at_loss.page, 25, 67, 2), "\".");

    const auto board = first_snapshot(fresh_board, *loss);
    ASSERT_TRUE(board);
    // The last scatter copy stands at row 24, column 76 just before the new board.
    EXPECT_EQ(row_text(backend.snapshots()[*board - 1].page, 24, 76, 5), word);
    // The screen lasts as long as its sweep, 2300 tones of one step (3.95 s), after the
    // last tile's tones of the sixth attempt that were still to sound when it began.
    const Duration shown_for = backend.snapshots()[*board].at - at_loss.at;
    EXPECT_GT(shown_for, 3900ms);
    EXPECT_LT(shown_for, 4500ms);
    EXPECT_TRUE(fresh_board(page_of(console.screen())));
}

// A player who has gone: with an idle limit, the game ends the title's way once no key
// has come for that long, wherever it waits (here halfway through a guess).
TEST_F(FlowTest, NoKeyForTheIdleLimitEndsWithByeBye) {
    VirtualClock clock2;
    HeadlessBackend backend2{clock2};
    backend2.set_idle_limit(1h);
    ConsoleOptions options = options_for(folder);
    options.idle_exit = 30s;
    Console console2{clock2, backend2, nullptr, options};
    Game game2{console2, {}};
    backend2.press_at(20s, KeyEvent::character('p'));
    backend2.press_at(45s, KeyEvent::character('a'));
    EXPECT_THROW(run_game(game2), ProgramEnd);
    EXPECT_EQ(clock2.now(), 75s);
    const Page page = page_of(console2.screen());
    EXPECT_EQ(row_text(page, 1, 1, 10), " Bye-bye! ");
    EXPECT_EQ(cell_of(page, 1, 2).attribute, 0x0F);
    EXPECT_EQ(console2.cursor_row(), 3);
}

TEST_F(FlowTest, TheSecretWordWinsThenAKeyGivesAFreshPuzzle) {
    // A first run up to the first attempt tells the word this clock reading draws.
    run();
    const std::string word = game.state.secret_word;
    ASSERT_EQ(word.size(), 5u);

    VirtualClock clock2;
    HeadlessBackend backend2{clock2};
    Console console2{clock2, backend2, nullptr, options_for(folder)};
    Game game2{console2, {}};
    backend2.press(KeyEvent::special(scan_code::function_key(1)));
    backend2.press_at(1s, KeyEvent::character(27));
    backend2.type("p");
    backend2.type(word + "\r");
    backend2.press_at(80s, KeyEvent::character(' '));
    try {
        run_game(game2);
    } catch (const ScriptEnded&) {
    }

    const auto& shots = backend2.snapshots();
    std::optional<std::size_t> prompt;
    for (std::size_t i = 0; i < shots.size() && !prompt; ++i) {
        if (banner_shown(shots[i].page) &&
            row_text(shots[i].page, 18, 28, 24) == "PRESS ANY KEY TO GO BACK")
            prompt = i;
    }
    ASSERT_TRUE(prompt);
    bool board_after = false;
    for (std::size_t i = *prompt; i < shots.size(); ++i) {
        if (fresh_board(shots[i].page)) {
            board_after = true;
            EXPECT_GE(shots[i].at, 80s);  // not before the key
            break;
        }
    }
    EXPECT_TRUE(board_after);
    EXPECT_TRUE(fresh_board(page_of(console2.screen())));
}

}  // namespace
}  // namespace quimble::testing
