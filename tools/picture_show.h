// Shows a page in the terminal through the game's own console and terminal back end,
// until a key is pressed.
#pragma once

#include <string>

#include "tools/picture_source.h"

namespace quimble {

// False with a one-line message when the terminal cannot be used.
bool show_picture(const Page& page, std::string& error);

}  // namespace quimble
