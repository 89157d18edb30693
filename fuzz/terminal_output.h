// What may reach the terminal from a page: the check behind the image loader's fuzzer.
#pragma once

#include <string>
#include <string_view>

namespace quimble {

// Empty when `out` is made only of
//   - the renderer's own sequences: ESC [ then digits and ';' then one of m H C J X b
//     (colours, cursor position, cursor forward, erase, erase characters, repeat), and
//     the palette's: OSC 4 (; n ; rgb:hh/hh/hh)... ST and the Linux console's
//     OSC P nrrggbb;
//   - characters in well-formed, shortest-form UTF-8 that are no control: U+0020 to
//     U+10FFFF without DEL (U+007F), the C1 controls (U+0080 to U+009F) and surrogates;
//   - with `line_ends`, CR LF pairs;
//   - with `line_drawing`, ESC ) 0 and SO and SI; while shifted in, only ASCII below
//     0x5F and the line-drawing set's box glyphs (q x l k m j t u w v n), and never at
//     the end.
// Otherwise says what was found where.
std::string terminal_output_fault(std::string_view out, bool line_ends, bool line_drawing = false);

}  // namespace quimble
