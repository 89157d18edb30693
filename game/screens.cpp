// The loop that runs the screens in turn, its end as every program ends it, and the one
// rounding of the game's numbers.
#include "game/screens.h"

#include <cmath>

#include "console/console.h"

namespace quimble {

int whole(float value) {
    return static_cast<int>(std::nearbyint(value));
}

void run_game(Game& game) try {
    for (Screen screen = Screen::title;;) {
        switch (screen) {
            case Screen::title:
                screen = run_title(game);
                break;
            case Screen::faq:
                screen = run_faq(game);
                break;
            case Screen::puzzle:
                screen = run_puzzle(game);
                break;
            case Screen::win:
                screen = run_win(game);
                break;
            case Screen::loss:
                screen = run_loss(game);
                break;
        }
    }
} catch (const IdleTimeout&) {
    say_bye_bye(game.console);
}

void play_to_the_end(Game& game, const std::function<void(const ConsoleError&)>& on_failure) {
    try {
        run_game(game);
    } catch (const ProgramEnd&) {
        game.console.finish();
    } catch (const ConsoleError& error) {
        on_failure(error);
        game.console.report_error(error);
        game.console.finish();
    }
}

}  // namespace quimble
