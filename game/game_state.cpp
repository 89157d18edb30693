// The reset that puts every variable back at once, and stops the tones still queued.
#include "game/game_state.h"

#include "console/console.h"

namespace quimble {

void reset_variables(GameState& state, Console& console) {
    state = GameState{};
    console.stop_tones();
}

}  // namespace quimble
