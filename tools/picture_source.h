// Picture sources: a whole screen as readable text, the editable form of the game's
// pictures.
//
//   # comment lines (only before the first section)
//   [glyphs]
//   25 lines of up to 80 characters: code page 437 glyphs written as their Unicode
//   look-alikes; a short line ends in blanks; "␀" (U+2400) stands for byte 0.
//   [colours]
//   25 lines of up to 80 cells, two hex digits a cell: foreground 0-F, then background
//   0-7, or 8-F for that background less 8 with the character blinking. A short line
//   repeats its last cell to the end of the row.
//
// The canonical source, as decompile writes it, has no trailing blanks in the glyph
// lines and no trailing repeats in the colour lines, so compile then decompile gives
// the same text back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace quimble {

using Page = std::array<std::uint8_t, page_bytes>;

// Parses a source into a page. On failure returns false with a one-line message
// ("line 7: ...") in `error` and leaves `page` unspecified.
bool compile_picture(std::string_view source, Page& page, std::string& error);

// The canonical source of a page, after the given comment lines (each without its "#").
std::string decompile_picture(const Page& page, std::string_view comment);

// The comment of a source: its leading "#" lines with the "#" and one blank taken off,
// joined by line ends. decompile_picture(page, source_comment(s)) rebuilds s.
std::string source_comment(std::string_view source);

}  // namespace quimble
