// Typing one attempt. The field is redrawn after every key that is not Enter with
// five letters or Escape, so what stands over the dots is always the held letters.
#include "game/guess_entry.h"

#include <string>

#include "console/console.h"
#include "game/letters.h"
#include "game/screens.h"

namespace quimble {

namespace {
// Collects keys into one string and returns it when Enter arrives with exactly five letters held.
// Each other key except Escape may edit the string, after which the field is repainted from it and
// any message is announced. Escape says goodbye and ends the program from inside the loop.
constexpr unsigned char enter_code = 13;
constexpr unsigned char escape_code = 27;
constexpr unsigned char backspace_code = 8;
// The field and the Enter rule are five letters whatever max_letters says.
constexpr std::size_t field_letters = 5;

std::string five_letters(const std::string& held) {
    return "Five letters: " + upper_case(held) + ". Enter sends them.";
}
}  // namespace

std::string read_guess(Console& console, float& row, float& column, std::string_view prompt,
                       float max_letters) {
    console.move_cursor(whole(row), whole(column));
    console.write_text(prompt);
    std::string held;
    // Read back after the prompt, so the field begins where the prompt ended and each repaint
    // returns to that spot.
    row = static_cast<float>(console.cursor_row());
    column = static_cast<float>(console.cursor_column());

    for (;;) {
        const std::string key = console.read_key();
        // An empty key becomes code 0, which matches no command and no letter, so that pass only
        // repaints.
        const unsigned char code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);

        if (code == enter_code && held.size() == field_letters) break;
        if (code == escape_code) {
            console.set_colours(7, 0);
            console.clear_screen();
            console.write_line("Bye-bye!");
            console.announce("Bye-bye!");
            console.end_program();
        }
        std::string said;  // what changed, or why nothing did
        if (code == backspace_code) {
            // With nothing held, said stays empty and the key passes without an announcement. The
            // removed letter must be read before pop_back(): CAT gives "Backspace: T removed, CA
            // left."
            if (!held.empty()) {
                said = "Backspace: " + upper_case(held.substr(held.size() - 1)) + " removed, ";
                held.pop_back();
                said += held.empty() ? "no letters left." : upper_case(held) + " left.";
            }
        } else {
            // Upper case serves the A to Z test and the announcement; the string keeps the letter
            // as typed, and run_puzzle() upper-cases the result.
            const unsigned char c = static_cast<unsigned char>(upper_case(static_cast<char>(code)));
            const bool letter = c > 64 && c < 91;
            // max_letters must be at least 5, or Enter could never end the loop. Above 5, a sixth
            // letter would be taken and Enter refused until Backspace removes it.
            if (static_cast<float>(held.size()) < max_letters && letter) {
                held += static_cast<char>(code);
                said = std::string(1, static_cast<char>(c));
                if (held.size() == field_letters) said += ". " + five_letters(held);
            } else if (held.size() == field_letters && letter) {
                said = five_letters(held);
            } else if (code == enter_code) {
                said = "Enter needs five letters; " + std::to_string(held.size()) + " typed" +
                       (held.empty() ? "." : ": " + upper_case(held) + ".");
            }
        }

        // Dots go down first so that a removed letter's cell shows a dot again: AB appears as
        // AB... The second move is needed because writing the dots moved the cursor.
        console.move_cursor(whole(row), whole(column));
        console.write_line(".....");
        console.move_cursor(whole(row), whole(column));
        console.write_text(upper_case(held));
        if (!said.empty()) console.announce(said);
    }
    return held;
}

}  // namespace quimble
