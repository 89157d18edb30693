// The 80 x 25 page as terminal output, pure: a mirror of what the terminal shows
// plus the page to show gives the bytes that turn one into the other.
//
// The page sits centred in the terminal with black around it. Only cells that
// differ from the mirror are sent, colours change once per run, the cursor moves
// the cheap way, and an unchanged page gives no bytes at all. Every page byte goes
// out as its code page 437 glyph in UTF-8, so none reaches the terminal as a control.
// Terminal rows and columns are 0-based here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/palette.h"
#include "console/text_screen.h"

namespace quimble {

enum class ColourMode { truecolor, cube256, ansi16 };

// 24-bit when COLORTERM says so, the 256-colour cube when TERM says so, else 16 colours.
ColourMode colour_mode_from(const char* colorterm, const char* term);
// The nearest of the 256-colour palette's cube (16-231) and grey ramp (232-255).
int nearest_256(Rgb c);
// The nearest of the 16 standard colours, in ANSI order (1 red, 4 blue).
int nearest_16(Rgb c);

// What is to be seen: the page, each colour number's colour, the blink phase.
struct Frame {
    std::span<const std::uint8_t, page_bytes> page;
    std::array<Rgb, 16> colours;
    bool blink_visible = true;
};

inline constexpr std::string_view small_terminal_notice =
    "Please make this window at least 80 x 25.";

class Renderer {
public:
    explicit Renderer(ColourMode mode, int rows = screen_rows, int columns = screen_columns);

    // The terminal's size; what it shows must be drawn again.
    void resize(int rows, int columns);
    // What the terminal shows is unknown (start, resume).
    void invalidate();
    // The bytes that make the terminal show `frame`; empty when it already does.
    // A terminal too small for the page gets the notice instead, once.
    std::string render(const Frame& frame);

    bool fits() const { return rows_ >= screen_rows && columns_ >= screen_columns; }
    int top() const { return (rows_ - screen_rows) / 2; }
    int left() const { return (columns_ - screen_columns) / 2; }

private:
    struct Shown {
        std::uint8_t glyph;
        std::uint32_t fg;  // a colour code of the mode (any_colour on a blank)
        std::uint32_t bg;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown wanted(const Frame& frame, int index) const;
    void move_to(int row, int column, std::string& out);
    void set_colours(const Shown& cell, std::string& out);

    ColourMode mode_;
    int rows_;
    int columns_;
    bool valid_ = false;
    bool notice_shown_ = false;
    std::vector<Shown> mirror_;  // page cells as the terminal shows them
    std::uint32_t fg_;           // the terminal's current SGR colours
    std::uint32_t bg_;
    int cursor_row_ = -1;  // -1: unknown
    int cursor_column_ = -1;
};

// What stays on the main screen when the game ends: rows 1 to cursor_row - 1 in
// their colours (trailing blanks on black left out, each row ended by an SGR reset
// and CR LF), then the cursor row up to cursor_column, so the shell's prompt follows
// where the game's cursor stood.
std::string main_screen_text(const Frame& frame, int cursor_row, int cursor_column,
                             ColourMode mode);

}  // namespace quimble
