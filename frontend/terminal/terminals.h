// What is known of the terminals the game meets, and what their environment says of
// them: one table (terminals.cpp), one row a terminal, read in order.
//
// A terminal is known by its TERM and by variables it sets of itself; inside tmux or
// GNU screen those of the outer terminal are inherited and say nothing. What cannot
// be known this way (does it answer the palette question, does it keep a 24-bit
// colour) is asked at start instead (terminal_backend.cpp).
#pragma once

#include <functional>
#include <string_view>

#include "frontend/terminal/key_decoder.h"
#include "frontend/terminal/renderer.h"

namespace quimble {

// Reads an environment variable: nullptr when unset.
using Environment = std::function<const char*(const char*)>;

// What the table says of the terminal the environment describes.
struct KnownTerminal {
    TerminalTraits traits;
    // The environment names the colour depth outright (COLORTERM, a terminal of the
    // table that takes 24-bit colour, tmux, the Linux console): the answers at start
    // are not asked for it.
    bool colour_known = false;
    // tmux or GNU screen: a pane, not a window; its size is not ours to change.
    bool multiplexer = false;
    // The window may be asked to grow (CSI 8 t).
    bool may_grow = true;
    KeyDecoder::Flavour keys = KeyDecoder::Flavour::xterm;
    // Erases in the current background whatever its terminfo entry says (tmux).
    bool erases_in_background = false;
};
KnownTerminal known_terminal(const Environment& env);

// What the terminal's answers at start showed of its colours.
struct ColourAnswers {
    bool attributes = false;  // it answered at all (device attributes)
    bool palette = false;     // it answered the palette question
    bool truecolor = false;   // it kept a 24-bit colour as set (DECRQSS)
};
// The colour mode to draw in: the palette where it answered the palette question (a
// recolour is then one short sequence); else what the environment names outright; else
// 24-bit where the terminal showed it has it, and at least 256 colours where it answers
// (every terminal that answers has them) outside tmux and screen.
ColourMode colour_mode_with(const KnownTerminal& known, const ColourAnswers& answers);

// 24-bit when COLORTERM says so, the 256-colour cube when TERM says so, else 16 colours.
ColourMode colour_mode_from(const char* colorterm, const char* term);
// Inside tmux or GNU screen: what the outer terminal says of itself does not hold.
bool inside_multiplexer(const Environment& env);
// The colour depth from COLORTERM and TERM, and from what terminals that take 24-bit
// colour set of themselves (XTERM_VERSION, VTE_VERSION, KITTY_WINDOW_ID,
// KONSOLE_VERSION, MLTERM); the Linux console from TERM. Background-colour erase is
// left on: it comes from terminfo.
TerminalTraits traits_from_environment(const Environment& env);
// Whether the locale (LC_ALL, LC_CTYPE, LANG, the first set) names UTF-8.
bool utf8_locale(const Environment& env);

}  // namespace quimble
