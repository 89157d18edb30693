// What the terminal's terminfo entry says of it: whether it can address the cursor,
// whether an erase fills with the current background, and the strings its keys send.
//
// Read once at start through libtinfo; nothing here writes to the terminal.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quimble {

struct TerminalInfo {
    std::string name;                // $TERM, "" when unset
    bool known = false;              // the entry was found
    bool cursor_addressing = false;  // cup
    bool back_colour_erase = false;  // bce
    bool repeat = false;             // rep: repeats the last character
    // Key capabilities (kf1...kf12, kdch1, kbs, kent, kcuu1, kcud1, kcub1, kcuf1, khome,
    // kend, kich1, kpp, knp) by capability name; only those the entry has.
    std::map<std::string, std::string> keys;
};

// The entry of `term`; `term` empty means TERM is unset (nothing known).
TerminalInfo read_terminfo(const std::string& term);
// The entry of $TERM.
TerminalInfo read_terminfo_from_environment();

// Why a terminal cannot show the game, when it cannot; the one line said on stderr.
std::optional<std::string> unusable_terminal_reason(const TerminalInfo& info);

}  // namespace quimble
