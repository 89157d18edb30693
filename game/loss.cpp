// The loss screen: the word revealed on the bottom row, rows 1-24 covered with copies
// of it in random colours, a falling sweep of very short tones, then a new puzzle.
#include <cmath>
#include <string>
#include <string_view>

#include "console/console.h"
#include "game/screens.h"

namespace quimble {

namespace {

constexpr std::string_view message = "SORRY, YOU DIDN'T GUESS THE WORD. THE WORD WAS ";
constexpr std::string_view quote = "\"";

// floor(7 x r) + offset. r is a multiple of 2^-24, so the product is exact in double;
// in single precision it could round up onto the next whole number.
int draw_colour(Console& con, int offset) {
    return static_cast<int>(std::floor(7.0 * static_cast<double>(con.random_unit()))) + offset;
}

}  // namespace

Screen run_loss(Game& game) {
    Console& con = game.console;
    const GameState& state = game.state;

    con.set_colours(7, 0);
    con.clear_screen();
    con.move_cursor(25, 14);
    con.set_colours(30, 0);
    con.write_text(message);
    con.write_text(quote);
    con.write_text(state.secret_word);
    con.write_text(quote);
    con.write_line(".");
    con.announce("SORRY, YOU DIDN'T GUESS THE WORD. THE WORD WAS " + state.secret_word +
                     ". A new puzzle follows.",
                 "Loss");

    // The scatter: column by column, top to bottom; background drawn first.
    for (float x = 1; x <= 80; x += 5) {
        for (float y = 1; y <= 24; y += 1) {
            const int background = draw_colour(con, 0);
            const int foreground = draw_colour(con, 7);
            con.set_colours(foreground, background);
            con.move_cursor(whole(y), whole(x));
            con.write_text(state.secret_word);
        }
    }

    // The sweep: 23 bases falling by 90 Hz, 50 pairs of one-step tones each.
    for (float x = 1999; x >= 1; x -= 90) {
        for (float j = 1; j <= 50; j += 1) {
            con.play_tone(whole(50 + j + x), 0.04f);
            con.play_tone(whole(48 + 3 * j + x), 0.025f);
        }
    }
    return Screen::puzzle;
}

}  // namespace quimble
