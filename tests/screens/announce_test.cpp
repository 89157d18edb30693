// The game in words: what each screen and key says, that each sentence comes only
// after the page it speaks of was shown, and that saying it changes nothing seen or
// heard. Also the steady palette asked for by players who want less motion.
#include <optional>
#include <string>
#include <vector>

#include "game/tiles.h"
#include "tests/fixtures/tiny_terminal.h"
#include "tests/screens/screens_fixture.h"

namespace quimble::testing {
namespace {

using namespace std::chrono_literals;

// One sentence as it was spoken. The time comes from the same virtual clock that stamps the back
// end's snapshots, so a sentence can be ordered against the page it speaks of. The screen name is
// empty for sentences that open no screen, such as those for single letters.
struct Said {
    Duration at;
    std::string text;
    std::string screen;
};

class RecordingAnnouncer final : public Announcer {
public:
    explicit RecordingAnnouncer(const Clock& clock) : clock_(clock) {}
    void say(std::string_view sentence, std::string_view screen) override {
        // The arguments are views, so copies are kept: the record must still hold when the test
        // reads it after the run.
        said.push_back({clock_.now(), std::string(sentence), std::string(screen)});
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Said& s : said) out.push_back(s.text);
        return out;
    }
    std::vector<Said> said;

private:
    const Clock& clock_;
};

// The state a tile of the first attempt row shows by its background; -1 while unscored.
int shown_state(const Page& page, int row, int position) {
    // The shift and mask keep the three background bits and drop the blink bit, so 9Bh gives 1.
    // The cell looked at lies two columns into the tile.
    const int background = cell_of(page, row, tile_column(position) + 2).attribute >> 4 & 7;
    for (int state : {tile::wrong, tile::right_place, tile::elsewhere}) {
        // The background alone does not count: a tile whose cell is still blank is passed over,
        // and -1 comes back.
        if (tile_looks[state].background == background &&
            cell_of(page, row, tile_column(position) + 2).character != ' ')
            return state;
    }
    return -1;
}

// Gives the fixture's console a recording announcer and the whole set of pictures, so that
// run_game can go through every screen. Tests that need a second run build their own clock, back
// end and console on the same folder.
class AnnounceTest : public ScreenTest {
protected:
    void SetUp() override {
        folder.write_game_pictures();
        console.set_announcer(&words);
    }
    // Runs the screens until the script is used up or the program ends.
    static void run(Game& g) {
        // Running out of scripted keys is the normal way for a run to stop, and leaving the
        // program is the other. A ConsoleError is let through, so a test that expects one must
        // catch it around this call.
        try {
            run_game(g);
        } catch (const ScriptEnded&) {
        } catch (const ProgramEnd&) {
            g.console.finish();
        }
    }
    // The word this clock reading draws, from a first run up to the first attempt.
    std::string secret_word() {
        // A clock of its own starts at the same reading as the fixture's, so the same word is
        // drawn without using up the fixture's script. This holds only if the caller also starts
        // with an immediate "p", as a key at another time could change the reading.
        VirtualClock c;
        HeadlessBackend b{c};
        Console con{c, b, nullptr, options_for(folder)};
        Game g{con, {}};
        b.type("p");
        run(g);
        return g.state.secret_word;
    }
    RecordingAnnouncer words{clock};
};

TEST_F(AnnounceTest, EachScreenAndEachKeyIsSaidInTheGamesOrder) {
    backend.press(KeyEvent::special(scan_code::function_key(1)));
    backend.press_at(1s, KeyEvent::character(27));
    backend.type("p");
    // With A and R typed, Enter is refused with a count of 2, Backspace leaves A, and X makes AX.
    // The next three letters complete AXOSE.
    backend.type("ar\r\bx");  // a letter, Enter too soon, Backspace, a letter
    backend.type("ose");
    backend.type("q");  // a sixth letter is refused
    run(game);

    // The whole list is compared, so a missing, additional or misplaced sentence fails. The
    // refused sixth letter shows as the last line, which repeats the five letters without naming a
    // new one.
    const std::vector<std::string> expected = {
        ("QUIMBLE, a five-letter word-guessing game. Press any key to play, F1 for the "
         "questions, Escape to leave."),
        "Frequently Asked Questions. Press any key to return.",
        "Q: What is Quimble? A: Zany Bruno's word game, comparable to games like Tilegram.",
        "Q: What is the object of the game? A: To guess a five letter word.",
        ("Q: What do the colors mean? A: White: The letter is wrong, orange: The letter you "
         "see is right but in the wrong position, green: The letter you see is right and in "
         "the right position."),
        "Q: How many words are there in the Quimble database? A: Over 500 English words.",
        ("Q: What is the brand of Zany Bruno's water heater? A: Good question. It's State "
         "Select."),
        "Q: What is one of Zany Bruno's favorite foods? A: Peanut butter.",
        ("Q: What brands did he try? A: Many, including brands like Jif, Peter Pan, Skippy, "
         "Superman, Reeses, Smuckers, and Planters."),
        ("Q: Why are there ridiculous questions in this Q&A? A: I don't know. Stop frequently "
         "asking them!"),
        ("QUIMBLE, a five-letter word-guessing game. Press any key to play, F1 for the "
         "questions, Escape to leave."),
        "A new puzzle: six attempts to guess a five-letter word. Type five letters.",
        "A",
        "R",
        "Enter needs five letters; 2 typed: AR.",
        "Backspace: R removed, A left.",
        "X",
        "O",
        "S",
        "E. Five letters: AXOSE. Enter sends them.",
        "Five letters: AXOSE. Enter sends them.",
    };
    EXPECT_EQ(words.texts(), expected);
    std::vector<std::string> screens;
    for (const Said& s : words.said) {
        // Named sentences mark the entry to a screen. Dropping the others leaves the path of the
        // run: title, questions, title, puzzle.
        if (!s.screen.empty()) screens.push_back(s.screen);
    }
    EXPECT_EQ(screens, (std::vector<std::string>{"Title", "Questions", "Title", "Puzzle"}));
}

TEST_F(AnnounceTest, AScoredAttemptIsSaidAfterItsTilesAreShownInTheirStates) {
    // The "p" leaves the title, so the attempt itself is AROSE.
    backend.type("parose\r");
    run(game);
    ASSERT_FALSE(words.said.empty());
    const Said& scored = words.said.back();
    ASSERT_TRUE(scored.text.starts_with("Attempt 1: ")) << scored.text;

    // The first page that shows all five tiles scored, and the states it shows.
    const Snapshot* tiles = nullptr;
    for (const Snapshot& s : backend.snapshots()) {
        // The fifth tile stands for the row. The states of tiles 1 to 4 are read from this same
        // page below and serve as indexes into tile_looks.
        if (shown_state(s.page, 4, 5) >= 0) {
            tiles = &s;
            break;
        }
    }
    ASSERT_NE(tiles, nullptr);
    // Equal times are allowed, since virtual time need not move between showing the page and
    // speaking.
    EXPECT_LE(tiles->at, scored.at);
    // The sentence is built from the colours on the page, not from the scoring rule, so the test
    // needs no secret word and checks that speech and picture agree.
    std::string expected = "Attempt 1:";
    const char* letters = "AROSE";
    for (int i = 1; i <= 5; ++i) {
        expected += std::string(" ") + letters[i - 1] + " " +
                    std::string(tile_looks[shown_state(tiles->page, 4, i)].word) +
                    (i < 5 ? "," : ".");
    }
    EXPECT_EQ(scored.text, expected);
}

TEST_F(AnnounceTest, SayingChangesNothingSeenOrHeard) {
    // The second console differs from the fixture's in one thing only: it has no announcer. Both
    // read the same pictures and get the same script.
    VirtualClock quiet_clock;
    HeadlessBackend quiet_backend{quiet_clock};
    RecordingSink quiet_sink;
    Console quiet{quiet_clock, quiet_backend, &quiet_sink, options_for(folder)};
    Game quiet_game{quiet, {}};
    for (HeadlessBackend* b : {&backend, &quiet_backend}) {
        b->press(KeyEvent::special(scan_code::function_key(1)));
        b->press_at(1s, KeyEvent::character(27));
        b->type("p");
        // Each attempt takes in every kind of key: Enter is refused after AB, CDE fills the row,
        // Backspace leaves ABCD, the first Q completes ABCDQ, the second is refused, and Enter
        // sends it.
        for (int attempt = 0; attempt < 6; ++attempt) b->type("ab\rcde\bqq\r");
        b->press_at(20s, KeyEvent::character(27));
    }
    run(game);
    run(quiet_game);
    // Guards against an empty proof: two silent runs would also be equal.
    ASSERT_GT(words.said.size(), 40u);
    const auto& said = backend.snapshots();
    const auto& unsaid = quiet_backend.snapshots();
    ASSERT_EQ(said.size(), unsaid.size());
    for (std::size_t i = 0; i < said.size(); ++i) {
        // Times are compared as well as pages, so speech that held up the game would fail here.
        EXPECT_EQ(said[i].at, unsaid[i].at) << "snapshot " << i;
        EXPECT_EQ(said[i].page, unsaid[i].page) << "snapshot " << i;
        EXPECT_EQ(said[i].colours, unsaid[i].colours) << "snapshot " << i;
    }
    EXPECT_EQ(heard(sink), heard(quiet_sink));
}

TEST_F(AnnounceTest, TheLossSaysTheWordOnItsPage) {
    // Only the first "p" leaves the title. In the five later rounds it is a letter, so PQQQQ is
    // sent and the last Q is refused as a sixth letter.
    for (int attempt = 0; attempt < 6; ++attempt) backend.type("pqqqqq\r");
    run(game);
    std::optional<Said> loss;
    for (const Said& s : words.said) {
        if (s.screen == "Loss") loss = s;
    }
    ASSERT_TRUE(loss);
    for (const Snapshot& s : backend.snapshots()) {
        if (row_text(s.page, 25, 14, 10) == "SORRY, YOU") {
            EXPECT_LE(s.at, loss->at);
            // The message starts at column 14 and has 48 characters up to and including the
            // opening quote, which puts the word at column 62. The spoken form leaves out the
            // quotes.
            EXPECT_EQ(loss->text, "SORRY, YOU DIDN'T GUESS THE WORD. THE WORD WAS " +
                                      row_text(s.page, 25, 62, 5) + ". A new puzzle follows.");
            return;
        }
    }
    FAIL() << "no loss page";
}

TEST_F(AnnounceTest, TheWinSaysTheWordAndItsAttempt) {
    const std::string word = secret_word();
    ASSERT_EQ(word.size(), 5u);
    backend.type("p");
    // A wrong attempt first, so that the number spoken must be 2.
    backend.type("qqqqq\r");
    backend.type(word + "\r");
    run(game);
    ASSERT_GE(words.said.size(), 2u);
    EXPECT_EQ(words.said.back().screen, "Winner");
    EXPECT_EQ(words.said.back().text, "WINNER! You found the word " + word +
                                          " in attempt 2. Press any key to go back: any key "
                                          "starts a new word.");
    // The score of the winning row is spoken before the win itself.
    EXPECT_TRUE(words.said[words.said.size() - 2].text.starts_with("Attempt 2: "));
}

TEST_F(AnnounceTest, LeavingAndTheErrorReportAreSaid) {
    struct Case {
        const char* keys;
        bool title_picture;
        // Beginnings of the final sentences, in the order spoken.
        std::vector<std::string> last;
    };
    // The case without a picture must stay last: the file is removed from the shared folder and
    // not put back.
    const Case cases[] = {
        {"\x1b", true, {"Bye-bye!"}},
        {"pab\x1b", true, {"B", "Bye-bye!"}},
        {"", false, {"File not found in module QUIMBLE3 at address "}},
    };
    for (const Case& c : cases) {
        VirtualClock clock2;
        HeadlessBackend backend2{clock2};
        RecordingAnnouncer words2{clock2};
        if (!c.title_picture) folder.remove("QUIMBLE.SC1");
        Console console2{clock2, backend2, nullptr, options_for(folder)};
        console2.set_announcer(&words2);
        Game game2{console2, {}};
        backend2.type(c.keys);
        try {
            run(game2);
        } catch (const ConsoleError& error) {
            // Stands in for the program's outer handler, since the error passes through run().
            console2.report_error(error);
            console2.finish();
        }
        const auto texts = words2.texts();
        ASSERT_GE(texts.size(), c.last.size()) << c.keys;
        for (std::size_t i = 0; i < c.last.size(); ++i) {
            // Lines the expected beginnings up with the end of the record: with five sentences and
            // two expected, they are compared with indexes 3 and 4. Only beginnings are compared
            // because the error report goes on with an address.
            EXPECT_TRUE(texts[texts.size() - c.last.size() + i].starts_with(c.last[i]))
                << texts[texts.size() - c.last.size() + i];
        }
    }
}

TEST_F(AnnounceTest, ASteadyPaletteHoldsTheCelebrationsBlackStill) {
    const std::string word = secret_word();
    for (const bool steady : {false, true}) {
        VirtualClock clock2;
        HeadlessBackend backend2{clock2};
        ConsoleOptions options = options_for(folder);
        options.steady_palette = steady;
        Console console2{clock2, backend2, nullptr, options};
        Game game2{console2, {}};
        backend2.type("p" + word + "\r");
        run(game2);
        std::vector<Rgb> blacks;
        int banner_lines = 0;
        for (const Snapshot& s : backend2.snapshots()) {
            // Records colour 0 only when it differs from the snapshot before, so the list's length
            // counts changes and not snapshots.
            if (blacks.empty() || blacks.back() != s.colours[0]) blacks.push_back(s.colours[0]);
            if (cell_of(s.page, 24, 7).character == 219) ++banner_lines;
        }
        EXPECT_GT(banner_lines, 0) << "the banner shows either way";
        if (steady) {
            // A single entry means that black had its standard value in every snapshot.
            EXPECT_EQ(blacks, std::vector<Rgb>{standard_colours[0]});
        } else {
            EXPECT_GT(blacks.size(), 10u) << "the pictures' colours and the red flicker";
        }
    }
}

}  // namespace
}  // namespace quimble::testing
