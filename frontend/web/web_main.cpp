// The game in a browser page. Escape (or the error report's key) ends a game; the
// page then offers to play again, which starts the program afresh.
#include <exception>
#include <string>

#include "console/console.h"
#include "frontend/web/built_in_font.h"
#include "frontend/web/web_backend.h"
#include "frontend/web/web_words.h"
#include "game/screens.h"

int main() {
    using namespace quimble;
    WebClock clock;
    WebAudio audio(clock);
    const CellFont font = built_in_cell_font();
    WebAnnouncer announcer;
    while (true) {
        WebBackend backend(clock, font, &audio);
        // The pictures are put beside the program (in its current folder) by the page.
        // A poll that finds no key naps longer than natively: each pass of the questions
        // page's loop costs more here (JavaScript exceptions), while keys, blinks and
        // frames still end the nap at once, so nothing shows differently.
        // Reduced motion is asked for each game, so a change shows from the next one.
        Console console(clock, backend, &audio,
                        ConsoleOptions{.poll_nap = std::chrono::milliseconds(100),
                                       .steady_palette = page_prefers_reduced_motion()});
        console.set_announcer(&announcer);
        Game game{console, {}};
        try {
            play_to_the_end(game, [](const ConsoleError& error) {
                // Which picture, beside the report as the terminal game says it on stderr.
                if (error.file_name.empty()) return;
                const std::string note = "picture " + error.file_name + ": " +
                                         std::string(error_message(error.number)) +
                                         " (looked in the page's folder)";
                web_note(note.c_str());
            });
        } catch (const std::exception& e) {
            web_note(e.what());
            console.finish();
        }
        web_wait_for_replay();
        web_forget_keys();
    }
}
