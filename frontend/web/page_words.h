// The page's words for a screen reader's reading keys: each row's letters, digits and
// punctuation, without the box, block and shading characters the pictures and the
// board are drawn with. Pure, so it is tested natively.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/text_screen.h"

namespace quimble {

// The 25 rows in UTF-8, each with its drawing characters as blanks, runs of blanks as
// one and none at either end; a row of drawing only is empty.
std::vector<std::string> page_words(std::span<const std::uint8_t, page_bytes> page);

}  // namespace quimble
