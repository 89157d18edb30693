// The win celebration: the winning row flashes through seven backgrounds with rising
// tones, settles in green, thirteen full-screen frames play with the black re-coloured,
// a WINNER! banner rises from the bottom, and a blinking prompt waits for a key.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "game/board.h"
#include "game/screens.h"
#include "game/tiles.h"

namespace quimble {

namespace {

constexpr int frame_pause_passes = 2000;

// EGA colour values for palette entry 0.
constexpr int black = 0;
constexpr int blue = 1;
constexpr int green = 2;
constexpr int red = 4;
constexpr int bright_blue = 9;

struct Tone {
    int frequency_hz;
    float duration_ticks;  // 0: no tone
};

// One frame of the animation: the colour of black, up to two tones, the picture.
struct AnimationFrame {
    int palette;
    bool tones_first;  // the tones come before the palette change
    Tone tones[2];
    std::string_view image;
};

constexpr AnimationFrame animation_frames[13] = {
    {blue, false, {{591, 2}, {silent_tone_hz, 1}}, "win1.bsv"},
    {black, true, {{555, 3}, {silent_tone_hz, 1}}, "win2.bsv"},
    {blue, false, {{silent_tone_hz, 16}, {}}, "win3.bsv"},
    {black, false, {{591, 2}, {silent_tone_hz, 1}}, "win4.bsv"},
    {blue, false, {{555, 3}, {}}, "win3.bsv"},
    {bright_blue, false, {{silent_tone_hz, 16}, {}}, "win2.bsv"},
    {blue, false, {{591, 2}, {silent_tone_hz, 1}}, "win1.bsv"},
    {green, false, {{591, 3}, {silent_tone_hz, 1}}, "win4.bsv"},
    {blue, false, {{591, 1}, {silent_tone_hz, 1}}, "win5.bsv"},
    {green, false, {{595, 2}, {silent_tone_hz, 2}}, "win6.bsv"},
    {blue, false, {{591, 2}, {silent_tone_hz, 2}}, "win5.bsv"},
    {green, false, {{555, 3}, {silent_tone_hz, 2}}, "win4.bsv"},
    {black, false, {{}, {}}, "win1.bsv"},
};

// The banner picture: '#' full block, ',' lower half block, '\'' upper half block.
constexpr std::string_view banner_picture[6] = {
    "    ,##,   ,##,  ,#,  ,##,   ,##, ,##,   ,##, ,#########, ,########,  ,###,",
    "    ####   #### ##### #####, #### #####, #### ####    ''' ###'   '### #####",
    "    ####   #### ##### ########### ########### ####,,,,,   ###,   ,### #####",
    "    ####,#,#### ##### ####'###### ####'###### ####'''''   #########'  #####",
    "    ########### ##### ####  '#### ####  '#### ####    ,,, #### '####,  '''",
    "     '##' '##'   '#'  '##'   '##' '##'   '##' '#########' '##'   '##'  ###",
};

struct BannerLine {
    std::size_t length;  // the picture padded with blanks to this length
    int foreground;      // on black
    bool line_end;
    int pause_passes;  // counting passes after the line; 0 for none
};

constexpr BannerLine banner_lines[6] = {
    {80, 14, false, 1200}, {77, 14, true, 2200}, {77, 10, true, 3200},
    {77, 10, true, 4200},  {76, 11, true, 5200}, {76, 11, false, 0},
};

std::uint8_t banner_byte(char c) {
    if (c == '#') return 219;
    if (c == ',') return 220;
    if (c == '\'') return 223;
    return ' ';
}

std::string banner_text(std::string_view picture, std::size_t length) {
    std::string text;
    for (char c : picture) text += static_cast<char>(banner_byte(c));
    text.resize(length, ' ');
    return text;
}

void draw_tile_at(Console& con, const GameState& state, int position) {
    draw_tile(con, whole(state.tile_row), tile_column(position), state.guess_letters[position]);
}

}  // namespace

Screen run_win(Game& game) {
    Console& con = game.console;
    GameState& state = game.state;

    // Flashing: every background from blue to light grey.
    for (float colour = win_flash_first_background; colour <= win_flash_last_background;
         colour += 1) {
        for (int i = 1; i <= 5; ++i) {
            con.set_colours(win_flash_foreground, whole(colour));
            draw_tile_at(con, state, i);
            con.play_tone(win_tile_tones_hz[i - 1], 0.5f);
            con.play_tone(win_low_tone_hz, 1);
        }
    }
    // Settling in white on green, as a letter in the right place is drawn.
    const TileLook& settled = tile_looks[tile::right_place];
    for (int i = 1; i <= 5; ++i) {
        con.set_colours(settled.foreground, settled.background);
        draw_tile_at(con, state, i);
        con.play_tone(win_tile_tones_hz[i - 1], 0.5f);
    }

    // Animation. Each image is read again whenever its frame comes up.
    for (const AnimationFrame& frame : animation_frames) {
        if (!frame.tones_first) con.set_palette(0, frame.palette);
        for (const Tone& tone : frame.tones) {
            if (tone.duration_ticks > 0) con.play_tone(tone.frequency_hz, tone.duration_ticks);
        }
        if (frame.tones_first) con.set_palette(0, frame.palette);
        con.load_screen_image(frame.image);
        con.counting_pause(frame_pause_passes);
    }

    // Banner. The line end on row 25 scrolls rows 1-24 once; each line then lands on
    // row 24 and is pushed up by the next, so the six end on rows 19-24.
    con.move_cursor(25, 1);
    con.write_line("");
    for (int n = 0; n < 6; ++n) {
        const BannerLine& line = banner_lines[n];
        con.set_colours(line.foreground, 0);
        const std::string text = banner_text(banner_picture[n], line.length);
        if (line.line_end) {
            con.write_line(text);
        } else {
            con.write_text(text);
        }
        if (line.pause_passes > 0) con.counting_pause(line.pause_passes);
    }

    // Waiting: the prompt blinks while the black flickers red.
    bool announced = false;
    for (;;) {
        state.win_key = con.poll_key();
        con.set_palette(0, black);
        if (!state.win_key.empty()) return Screen::puzzle;
        con.set_colours(30, 1);
        con.move_cursor(18, 28);
        con.write_line("PRESS ANY KEY TO GO BACK");
        con.set_palette(0, red);
        if (!announced) {
            con.announce("WINNER! You found the word " + state.secret_word + " in attempt " +
                             std::to_string(whole(state.attempt_number)) +
                             ". Press any key to go back: any key starts a new word.",
                         "Winner");
        }
        announced = true;
    }
}

}  // namespace quimble
