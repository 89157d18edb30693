// The FAQ page: questions and answers over the "quimble.SC2" picture, written again on
// every pass of the key loop until a key is pressed.
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "game/screens.h"

namespace quimble {

namespace {

struct FaqEntry {
    std::optional<int> foreground;  // no colours set when empty: the previous ones stay
    int background;
    int row;
    int column;
    std::string_view text;
};

constexpr int question = 14;  // yellow
constexpr int answer = 10;    // light green
constexpr int blue = 1;

// Entries 1-20, each written with a line end.
constexpr FaqEntry faq_lines[] = {
    {15, blue, 3, 27, "Frequently Asked Questions"},
    {question, blue, 5, 4, "Q: What is Quimble?"},
    {answer, blue, 6, 4, "A: Zany Bruno's word game, comparable to games like Tilegram."},
    {question, blue, 7, 4, "Q: What is the object of the game?"},
    {answer, blue, 8, 4, "A: To guess a five letter word."},
    {question, blue, 9, 4, "Q: What do the colors mean?"},
    {answer, blue, 10, 4,
     "A: White: The letter is wrong, orange: The letter you see is right but in"},
    {std::nullopt, blue, 11, 4,
     "   the wrong position, green: The letter you see is right and in the right"},
    {std::nullopt, blue, 12, 4, "   position."},
    {question, blue, 13, 4, "Q: How many words are there in the Quimble database?"},
    {answer, blue, 14, 4, "A: Over 500 English words."},
    {question, blue, 15, 4, "Q: What is the brand of Zany Bruno's water heater?"},
    {answer, blue, 16, 4, "A: Good question. It's State Select."},
    {question, blue, 17, 4, "Q: What is one of Zany Bruno's favorite foods?"},
    {answer, blue, 18, 4, "A: Peanut butter."},
    {question, blue, 19, 4, "Q: What brands did he try?"},
    {answer, blue, 20, 4,
     "A: Many, including brands like Jif, Peter Pan, Skippy, Superman, Reeses,"},
    {std::nullopt, blue, 21, 4, "   Smuckers, and Planters."},
    {question, blue, 22, 4, "Q: Why are there ridiculous questions in this Q&A?"},
    {answer, blue, 23, 4, "A: I don't know. Stop frequently asking them!"},
};

// The page in words: the heading and the hint, then each question with its answer,
// the answer's continued lines joined to it.
void announce_faq(Console& con) {
    con.announce("Frequently Asked Questions. Press any key to return.", "Questions");
    std::string said;
    for (const FaqEntry& entry : faq_lines) {
        if (entry.text.starts_with("Q: ") && !said.empty()) {
            con.announce(said);
            said.clear();
        }
        if (entry.text.starts_with("Q: ") || !said.empty()) {
            std::string_view text = entry.text;
            while (text.starts_with(' ')) text.remove_prefix(1);
            if (!said.empty()) said += ' ';
            said += text;
        }
    }
    con.announce(said);
}

}  // namespace

Screen run_faq(Game& game) {
    Console& con = game.console;
    GameState& state = game.state;

    con.load_screen_image("quimble.SC2");
    bool announced = false;
    for (;;) {
        state.faq_key = con.poll_key();
        if (!state.faq_key.empty()) return Screen::title;
        for (const FaqEntry& entry : faq_lines) {
            if (entry.foreground) con.set_colours(*entry.foreground, entry.background);
            con.move_cursor(entry.row, entry.column);
            con.write_line(entry.text);
        }
        // The hint blinks in light cyan (11 + 16) on the blue left by the last answer.
        con.move_cursor(4, 26);
        con.set_colours(27, std::nullopt);
        con.write_text("<<Press any key to return>>");
        if (!announced) announce_faq(con);
        announced = true;
    }
}

}  // namespace quimble
