// Typing one attempt: letters echoed upper-cased over five dots, Backspace, Enter at
// exactly five letters, Escape ending the program.
#pragma once

#include <string>
#include <string_view>

namespace quimble {

class Console;

// Returns the letters as typed once Enter is pressed with exactly five held; row and
// column are in-out (they become the cursor position after the prompt).
std::string read_guess(Console& console, float& row, float& column, std::string_view prompt,
                       float max_letters);

}  // namespace quimble
