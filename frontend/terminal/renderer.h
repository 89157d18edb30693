// The 80 x 25 page as terminal output, pure: a mirror of what the terminal shows
// plus the page to show gives the bytes that turn one into the other.
//
// The page sits centred in the terminal with black around it. Only cells that
// differ from the mirror are sent, colours change once per run, the cursor moves
// the cheap way, and an unchanged page gives no bytes at all. Every page byte goes
// out as its code page 437 glyph in UTF-8 (a box glyph, where the terminal has it, in
// DEC's line-drawing set), so none reaches the terminal as a control.
// Terminal rows and columns are 0-based here.
//
// Where the terminal lets its palette be redefined, cells are drawn in its 16
// palette entries and the entries carry the page's colours: a palette change is
// then one short sequence instead of a repainted page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/palette.h"
#include "console/text_screen.h"

namespace quimble {

// palette: the 16 entries redefined to the page's colours (OSC 4).
enum class ColourMode { truecolor, cube256, ansi16, palette };

// What the renderer may rely on besides its colour mode.
struct TerminalTraits {
    ColourMode mode = ColourMode::truecolor;
    // An erase fills with the current background (terminfo's bce); else blanks are painted.
    bool back_colour_erase = true;
    // The terminal repeats the last character (terminfo's rep, CSI n b).
    bool repeat = false;
    // The Linux console: 90-97 set bold and 30-37 do not clear it, so bright
    // foregrounds are bold with 30-37 and normal ones follow a 22; 8 backgrounds.
    bool linux_console = false;
    // The terminal draws DEC's line-drawing set as its G1 set, shifted in and out (ESC ) 0,
    // SO, SI), in UTF-8 too: a box-drawing glyph is then one byte, not three. Every
    // output ends shifted out, so what comes after the game is never drawn in it.
    bool line_drawing = false;
};

// The nearest of the 256-colour palette's cube (16-231) and grey ramp (232-255).
// Public for tests only.
int nearest_256(Rgb c);
// The nearest of the 16 standard colours, in ANSI order (1 red, 4 blue).
// Public for tests only.
int nearest_16(Rgb c);

// What is to be seen: the page, each colour number's colour, the blink phase.
struct Frame {
    std::span<const std::uint8_t, page_bytes> page;
    std::array<Rgb, 16> colours;
    bool blink_visible = true;
};

inline constexpr std::string_view small_terminal_notice =
    "Please make this window at least 80 x 25.";
// The notice with the window's size, e.g. "This window is 80 x 24. Please make ...".
std::string small_terminal_text(int rows, int columns);

// The Linux console's 16 palette entries set to the PC's colours, or to `colours`
// (in its own order, ESC ] P), and its loaded palette back (ESC ] R).
std::string linux_pc_palette();
std::string linux_palette(const std::array<Rgb, 16>& colours);
inline constexpr std::string_view linux_palette_reset = "\x1b]R";
// The Linux console's colours back: as its colour map had them before the game where
// that could be read, else as the kernel loaded them.
std::string linux_palette_give_back(const std::optional<std::array<Rgb, 16>>& before);
// The terminal's own palette back after OSC 4.
inline constexpr std::string_view palette_reset = "\x1b]104\x1b\\";
// The 16 entries as they were at start: each reset (OSC 104;n, for terminals that take
// only that form), then set to the colour it answered, in its own words, where it did
// ("" where not), for terminals that ignore OSC 104 or whose entries were not their
// defaults. A whole OSC 104 first.
std::string palette_give_back(const std::array<std::string, 16>& colours);

class Renderer {
public:
    explicit Renderer(ColourMode mode, int rows = screen_rows, int columns = screen_columns);
    explicit Renderer(TerminalTraits traits, int rows = screen_rows, int columns = screen_columns);

    // The terminal's size; what it shows must be drawn again.
    void resize(int rows, int columns);
    // What the terminal shows is unknown (start, resume).
    void invalidate();
    // The bytes that make the terminal show `frame`; empty when it already does.
    // A terminal too small for the page gets the notice instead, once.
    // With a budget: about that many bytes at most, ending between cells; complete()
    // says whether the terminal then shows the whole frame, and the next call goes on
    // from what it does show (with whatever frame is newest by then).
    std::string render(const Frame& frame, std::size_t budget = SIZE_MAX);
    bool complete() const { return complete_; }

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
    // Whether a cell that shows `shown` already shows `cell` (a blank's foreground is any).
    static bool shows(const Shown& shown, const Shown& cell);
    // The notice for a terminal too small for the page, in place of it.
    void show_notice(std::string& out);
    // Whether most cells of the page differ from what the terminal shows.
    bool mostly_new(const Frame& frame) const;
    // The page's cell at (row, column) drawn with those like it that follow, by an erase
    // of a run of blanks or by writing it (and a repeat): each returns how many cells it
    // drew; erase_blanks 0 when an erase is not the cheaper way.
    int erase_blanks(const Frame& frame, int row, int column, const Shown& cell, std::string& out);
    int write_cells(const Frame& frame, int row, int column, const Shown& cell, std::string& out);
    // The cells of `frame` the mirror does not show, drawn; with a budget, up to about
    // that many bytes (complete_ false where cells are left).
    void draw(const Frame& frame, std::size_t budget, std::string& out);
    // Where the page fills the terminal and a row's worth of blanks or more want one
    // background: that background, if an erase in it is the shorter way to the frame
    // (both ways are tried). The mirror must be right.
    std::optional<std::uint32_t> shorter_erase(const Frame& frame) const;
    // The background most of the blanks to draw want, and how many want it.
    std::pair<std::uint32_t, int> commonest_blank_background(const Frame& frame) const;
    // The whole terminal erased in that background.
    void erase_in(std::uint32_t background, std::string& out);
    void move_to(int row, int column, std::string& out);
    // The glyph in the character set that draws it: a byte of the line-drawing set where
    // the terminal has it, else UTF-8. Returns the bytes of the glyph itself.
    std::size_t put_glyph(std::uint8_t glyph, std::string& out);
    // The byte that draws `glyph` in the character set now shifted in, 0 where none does.
    char one_byte(std::uint8_t glyph) const;
    void set_colours(const Shown& cell, std::string& out);
    void clear(std::string& out);
    void send_palette(const Frame& frame, std::string& out);

    TerminalTraits traits_;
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
    std::array<Rgb, 16> terminal_palette_{};  // palette mode: the entries as last sent
    bool palette_known_ = false;
    bool line_set_ = false;  // G1 made the line-drawing set since the terminal was ours again
    bool shifted_ = false;   // G1 shifted in: only within an output
    bool complete_ = true;
    // The frame under way began with an erase: no cell of it is an old page's recolour.
    bool new_page_ = false;
};

// What stays on the main screen when the game ends: rows 1 to cursor_row - 1 in
// their colours (trailing blanks on black left out, each row ended by an SGR reset
// and CR LF), then the cursor row up to cursor_column, so the shell's prompt follows
// where the game's cursor stood.
std::string main_screen_text(const Frame& frame, int cursor_row, int cursor_column,
                             TerminalTraits traits);
inline std::string main_screen_text(const Frame& frame, int cursor_row, int cursor_column,
                                    ColourMode mode) {
    return main_screen_text(frame, cursor_row, cursor_column, TerminalTraits{.mode = mode});
}

}  // namespace quimble
