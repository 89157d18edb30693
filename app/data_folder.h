// Where the game's pictures are installed: found from the executable's own place,
// so the built game and an installed copy both run from any folder.
#pragma once

#include <filesystem>
#include <vector>

namespace quimble {

// The folders searched for screen images, in order: the current folder first, as the
// game has always done, then the game's data folder if one is found.
std::vector<std::filesystem::path> image_folders();

}  // namespace quimble
