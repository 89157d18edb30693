// The image folders: the current folder, the data folder at the configured place
// relative to the executable, and the build tree's.
#include "app/data_folder.h"

#include <system_error>

#ifndef QUIMBLE_DATA_FROM_BINDIR
#error "QUIMBLE_DATA_FROM_BINDIR (the data folder relative to the program's) is set by CMake"
#endif

namespace quimble {

namespace fs = std::filesystem;

std::vector<fs::path> image_folders(const fs::path& program, std::string_view data_from_program) {
    std::vector<fs::path> folders{"."};
    if (program.empty()) return folders;
    const fs::path dir = program.parent_path();
    // Named even when it is missing, so a report of a missing picture says where it was
    // expected.
    folders.push_back((dir / data_from_program).lexically_normal());
    const fs::path build_tree = (dir / "share" / "quimble").lexically_normal();
    std::error_code ec;
    if (build_tree != folders.back() && fs::is_directory(build_tree, ec)) {
        folders.push_back(build_tree);
    }
    return folders;
}

std::vector<fs::path> image_folders() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return image_folders(ec ? fs::path() : exe, QUIMBLE_DATA_FROM_BINDIR);
}

}  // namespace quimble
