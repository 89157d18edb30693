// UTF-8 as the terminal, the window's text input, the console fonts' tables and the
// picture sources write it: the one codec of the tree. read_utf8 is the decoder; it
// tells a character cut off by the end of the bytes from a broken one, so a reader of a
// stream (the terminal's keys) can wait for the rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quimble {

// Appends the code point `c` (below 110000h) in UTF-8.
void append_utf8(std::string& out, char32_t c);

// One character read from the front of `s` (not empty). Well-formed means the shortest
// form of a code point up to 10FFFFh that is no surrogate.
struct Utf8Read {
    std::optional<char32_t> code_point;  // nothing for a broken or cut-off character
    // The bytes it takes: a broken one's up to its first byte that cannot continue it
    // (1 for a stray continuation or a byte that starts nothing); all of `s` when cut off.
    std::size_t length = 1;
    // `s` ends inside a character well-formed so far: more bytes may complete it.
    bool cut_off = false;
};
Utf8Read read_utf8(std::string_view s);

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
