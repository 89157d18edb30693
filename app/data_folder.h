// Where the game's pictures are installed: found from the executable's own place, by
// the path from the program folder to the data folder fixed when the build was
// configured, so the built game, an installed copy and a copy moved elsewhere all
// run from any folder.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace quimble {

// The folders searched for screen images, in order: the current folder first, as the
// game has always done, then the installed data folder (`data_from_program` from the
// executable's folder), then the build tree's share/quimble beside the executable
// when there is one.
std::vector<std::filesystem::path> image_folders(const std::filesystem::path& program,
                                                 std::string_view data_from_program);
// The same for this program, from /proc/self/exe and the configured relative path.
std::vector<std::filesystem::path> image_folders();

}  // namespace quimble
