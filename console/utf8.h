// UTF-8 as the terminal, the window's text input, the console fonts' tables and the
// picture sources write it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quimble {

// Appends the code point `c` (below 110000h) in UTF-8.
void append_utf8(std::string& out, char32_t c);

// The code point that starts at byte `at` of `s`; `at` moves past it. For a byte that
// starts no well-formed character (a stray continuation, a cut-off sequence) nothing
// comes back and `at` moves past that one byte only.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& at);

// Text from outside the program (the environment, file names, what a library says) as
// it may be shown in a message on a terminal: every control character (C0, DEL, C1)
// and every byte that is no well-formed character written as \xNN, so the text can
// neither move the cursor nor send the terminal a command. Other characters are kept.
std::string printable(std::string_view text);

}  // namespace quimble
