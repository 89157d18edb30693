// The title screen: the picture alone, and a key loop that tells F1, Escape and any
// other key apart.
#include <string>

#include "console/console.h"
#include "game/screens.h"

namespace quimble {

namespace {
const std::string f1_text(1, static_cast<char>(219));  // F1's soft-key text: a full block
const std::string escape_text(1, static_cast<char>(27));
}  // namespace

void say_bye_bye(Console& con) {
    con.set_colours(15, 0);
    con.clear_screen();
    con.write_line(" Bye-bye!");
    con.write_line("");
    con.announce("Bye-bye!");
    con.end_program();
}

Screen run_title(Game& game) {
    Console& con = game.console;
    GameState& state = game.state;

    reset_variables(state, con);
    con.set_text_mode();
    con.load_screen_image("QUIMBLE.SC1");
    con.set_soft_key(1, f1_text);
    con.announce(
        "QUIMBLE, a five-letter word-guessing game. Press any key to play, F1 for the "
        "questions, Escape to leave.",
        "Title");
    for (;;) {
        state.title_key = con.poll_key();
        if (state.title_key == f1_text) return Screen::faq;
        if (state.title_key == escape_text) say_bye_bye(con);
        if (!state.title_key.empty()) return Screen::puzzle;
    }
}

}  // namespace quimble
