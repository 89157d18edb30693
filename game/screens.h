// The five screens. Each runs to its end and returns the screen that follows; the
// loop in run_game() runs them, so no call chain grows from screen to screen. The
// program ends by ProgramEnd (Escape, or no key for the console's idle limit) or
// ConsoleError (a failing operation), both thrown through here.
#pragma once

#include <functional>

#include "game/game_state.h"

namespace quimble {

class Console;
struct ConsoleError;

enum class Screen { title, faq, puzzle, win, loss };

struct Game {
    Console& console;
    GameState state;
};

Screen run_title(Game& game);
Screen run_faq(Game& game);
Screen run_puzzle(Game& game);
Screen run_win(Game& game);
Screen run_loss(Game& game);

// Runs screens from the title until the program ends (by exception). A console's
// IdleTimeout ends it as Escape at the title does.
[[noreturn]] void run_game(Game& game);

// The title's way out: " Bye-bye!" in white on black on a clear page, then end_program().
[[noreturn]] void say_bye_bye(Console& con);
// Runs the game to its end and gives the device back: at once after Escape, after the
// report when an operation failed. `on_failure` hears of the failure before its report
// is shown, for the program to say more of it. What the device throws meanwhile (it
// went away) comes through, as do exceptions of the game itself.
void play_to_the_end(Game& game, const std::function<void(const ConsoleError&)>& on_failure);

// A single-precision number used as a row, column, colour or index: nearest, halves to even.
int whole(float value);

}  // namespace quimble
