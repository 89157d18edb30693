// The image folders: the current folder, then the data folder beside the executable,
// either in the build tree (<exe dir>/share/quimble) or in an installed copy
// (<exe dir>/../share/quimble).
#include "app/data_folder.h"

#include <system_error>

namespace quimble {

std::vector<std::filesystem::path> image_folders() {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders{"."};
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        return folders;
    }
    const fs::path exe_dir = exe.parent_path();
    for (const fs::path& candidate :
         {exe_dir / "share" / "quimble", exe_dir.parent_path() / "share" / "quimble"}) {
        std::error_code dir_ec;
        if (fs::is_directory(candidate, dir_ec)) {
            folders.push_back(candidate.lexically_normal());
        }
    }
    return folders;
}

}  // namespace quimble
