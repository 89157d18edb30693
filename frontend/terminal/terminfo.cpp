// libtinfo's answers for the traits the renderer relies on and the key strings the
// decoder takes in; everything else of the entry is left unread.
#include "frontend/terminal/terminfo.h"

#include <cstdlib>

// term.h defines a macro for every capability name; keep them in this file.
#include <curses.h>
#include <term.h>

namespace quimble {

namespace {

constexpr const char* key_capabilities[] = {
    "kf1",   "kf2",   "kf3",   "kf4",   "kf5",   "kf6",   "kf7",  "kf8",
    "kf9",   "kf10",  "kf11",  "kf12",  "kdch1", "kbs",   "kent", "kcuu1",
    "kcud1", "kcub1", "kcuf1", "khome", "kend",  "kich1", "kpp",  "knp",
};

// tigetstr answers (char*)-1 for a name that is no string capability, 0 for absent.
bool present(const char* s) {
    return s != nullptr && s != reinterpret_cast<char*>(-1);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

TerminalInfo read_terminfo(const std::string& term) {
    TerminalInfo info;
    info.name = term;
    if (term.empty()) return info;
    int status = 0;
    // The descriptor is only used for the size, which we ask for ourselves; -1 keeps
    // libtinfo from touching the terminal.
    if (setupterm(term.c_str(), -1, &status) != OK || status != 1) return info;
    info.known = true;
    info.cursor_addressing = present(tigetstr(const_cast<char*>("cup")));
    info.back_colour_erase = tigetflag(const_cast<char*>("bce")) > 0;
    info.repeat = present(tigetstr(const_cast<char*>("rep")));
    for (const char* name : key_capabilities) {
        const char* s = tigetstr(const_cast<char*>(name));
        if (present(s) && *s != '\0') info.keys.emplace(name, s);
    }
    del_curterm(cur_term);
    cur_term = nullptr;
    return info;
}

TerminalInfo read_terminfo_from_environment() {
    const char* term = std::getenv("TERM");
    return read_terminfo(term != nullptr ? term : "");
}

std::optional<std::string> unusable_terminal_reason(const TerminalInfo& info) {
    if (info.name.empty()) return "TERM is not set, so the terminal's abilities are unknown";
    if (!info.known) return "the terminal type '" + info.name + "' is unknown (no terminfo entry)";
    if (!info.cursor_addressing)
        return "the terminal type '" + info.name + "' cannot move the cursor";
    return std::nullopt;
}

}  // namespace quimble
