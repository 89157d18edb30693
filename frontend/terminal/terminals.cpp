// The table of terminals, a row each, read in order: every row whose test matches the
// environment adds what it knows (inside a multiplexer, only the multiplexers' rows).
#include "frontend/terminal/terminals.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontend/terminal/locale_message.h"

namespace quimble {

namespace {

using Flavour = KeyDecoder::Flavour;

// What a row says of a trait: where several rows match, the trait holds where one says
// it does and none says it does not.
enum class Says : std::uint8_t { nothing, yes, no };

// A row: how the terminal is known (TERM like one of `terms`, "x*" meaning beginning
// with x, and, where named, a variable it sets, at least `least` where a number), and
// what follows. A row with neither matches nothing.
struct Row {
    std::string_view name;
    std::array<std::string_view, 2> terms;
    const char* variable;
    int least;
    bool truecolor;    // takes 24-bit colour and shows it
    bool multiplexer;  // the outer terminal's variables are inherited and do not hold
    bool linux_console;
    bool may_grow;
    Flavour keys;
    // Erases in the current background, whatever its terminfo entry says.
    Says erases_in_background;
    // Draws DEC's line-drawing set as G1 (ESC ) 0, SO, SI) in UTF-8 too.
    Says line_drawing;
};

// A row a line.
// clang-format off
constexpr Row rows[] = {
    // 90-97 set bold and 30-37 do not clear it; 8 backgrounds; Shift+F1-F8 are F13-F20;
    // its 24-bit colours land on its 16 anyway; ESC ] P sets its palette.
    {"Linux console", {"linux*"}, nullptr, 0, false, false, true, false, Flavour::linux_console, Says::nothing, Says::no},
    // tmux takes 24-bit colour from its panes and passes it on where the outer terminal
    // shows it, else its nearest of what that one has. It answers no palette question.
    // Its entries have no bce, yet tmux has kept the background in its erases since
    // 2.4. Its CSI n b (3.3a) repeats only an ASCII character: rep only where named.
    // It takes the line-drawing set from its panes and shows it in the outer
    // terminal's own way.
    {"tmux", {"tmux*", "screen*"}, "TMUX", 0, true, true, false, false, Flavour::xterm, Says::yes, Says::yes},
    {"a terminal started inside tmux", {}, "TMUX", 0, false, true, false, false, Flavour::xterm, Says::nothing, Says::nothing},
    // GNU screen 4.9: no 24-bit colour, no palette answer, no bce in its entries.
    {"GNU screen", {"screen*"}, nullptr, 0, false, true, false, false, Flavour::xterm, Says::nothing, Says::nothing},
    // Within tmux or around it: GNU screen 4.9 erases in its own default colours
    // unless told otherwise.
    {"inside GNU screen", {}, "STY", 0, false, true, false, false, Flavour::xterm, Says::no, Says::no},
    {"tmux's own entries", {"tmux*"}, nullptr, 0, false, true, false, false, Flavour::xterm, Says::yes, Says::yes},
    {"xterm", {}, "XTERM_VERSION", 0, true, false, false, true, Flavour::xterm, Says::nothing, Says::yes},
    // VTE before 0.36 has no 24-bit colour.
    {"VTE", {}, "VTE_VERSION", 3600, true, false, false, true, Flavour::xterm, Says::nothing, Says::yes},
    {"kitty", {}, "KITTY_WINDOW_ID", 0, true, false, false, true, Flavour::xterm, Says::nothing, Says::nothing},
    {"Konsole", {}, "KONSOLE_VERSION", 0, true, false, false, true, Flavour::xterm, Says::nothing, Says::nothing},
    {"mlterm", {}, "MLTERM", 0, true, false, false, true, Flavour::xterm, Says::nothing, Says::nothing},
    // st's normal keypad sends CSI P for Delete, CSI 4 h for Insert, CSI M for
    // Ctrl+Delete; it takes only the first entry of an OSC 4 with several and answers
    // no status request.
    {"st", {"st", "st-*"}, nullptr, 0, false, false, false, true, Flavour::st, Says::nothing, Says::nothing},
};
// clang-format on

bool term_like(std::string_view term, std::string_view pattern) {
    if (pattern.ends_with('*')) return term.starts_with(pattern.substr(0, pattern.size() - 1));
    return term == pattern;
}

bool matches(const Row& row, std::string_view term, const Environment& env) {
    const bool named = row.terms[0].empty() ||
                       std::any_of(row.terms.begin(), row.terms.end(), [&](std::string_view p) {
                           return !p.empty() && term_like(term, p);
                       });
    if (!named) return false;
    if (row.variable == nullptr) return !row.terms[0].empty();
    const char* value = env(row.variable);
    return value != nullptr && (row.least == 0 || std::atoi(value) >= row.least);
}

}  // namespace

ColourMode colour_mode_from(const char* colorterm, const char* term) {
    const std::string_view ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit") {
        return ColourMode::truecolor;
    }
    const std::string_view t = term ? term : "";
    if (t.find("256color") != std::string_view::npos ||
        t.find("direct") != std::string_view::npos) {
        return ColourMode::cube256;
    }
    return ColourMode::ansi16;
}

KnownTerminal known_terminal(const Environment& env) {
    const std::string_view term = env("TERM") ? env("TERM") : "";
    KnownTerminal known;
    known.traits.mode = colour_mode_from(env("COLORTERM"), env("TERM"));
    known.colour_known = known.traits.mode == ColourMode::truecolor;
    bool truecolor = false;
    Says erases_in_background = Says::nothing;
    Says line_drawing = Says::nothing;
    const auto take = [](Says& trait, Says row_says) {
        if (trait != Says::no && row_says != Says::nothing) trait = row_says;
    };
    for (const Row& row : rows) {
        if (!matches(row, term, env)) continue;
        // Inside a multiplexer, what only the outer terminal sets says nothing.
        if (known.multiplexer && !row.multiplexer) continue;
        truecolor = truecolor || row.truecolor;
        known.multiplexer = known.multiplexer || row.multiplexer;
        known.traits.linux_console = known.traits.linux_console || row.linux_console;
        known.may_grow = known.may_grow && row.may_grow;
        if (row.keys != Flavour::xterm) known.keys = row.keys;
        take(erases_in_background, row.erases_in_background);
        take(line_drawing, row.line_drawing);
    }
    known.erases_in_background = erases_in_background == Says::yes;
    known.traits.line_drawing = line_drawing == Says::yes;
    if (known.traits.linux_console) {
        known.traits.mode = ColourMode::ansi16;
        known.colour_known = true;
    } else if (truecolor) {
        known.traits.mode = ColourMode::truecolor;
        known.colour_known = true;
    }
    return known;
}

ColourMode colour_mode_with(const KnownTerminal& known, const ColourAnswers& answers) {
    if (known.traits.linux_console) return ColourMode::ansi16;
    if (answers.palette) return ColourMode::palette;
    if (known.colour_known || known.multiplexer) return known.traits.mode;
    if (answers.truecolor) return ColourMode::truecolor;
    if (answers.attributes && known.traits.mode == ColourMode::ansi16) return ColourMode::cube256;
    return known.traits.mode;
}

bool inside_multiplexer(const Environment& env) {
    return known_terminal(env).multiplexer;
}

TerminalTraits traits_from_environment(const Environment& env) {
    return known_terminal(env).traits;
}

KeyDecoder::Flavour KeyDecoder::flavour_of(std::string_view term) {
    const std::string name(term);
    return known_terminal([&](const char* variable) -> const char* {
               return std::string_view(variable) == "TERM" ? name.c_str() : nullptr;
           })
        .keys;
}

bool utf8_locale(const Environment& env) {
    const auto deciding = deciding_locale_variable(env);
    if (!deciding) return false;
    std::string v = deciding->value;
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
}

}  // namespace quimble
