// The image folders of a game at a given place, for the layouts it is installed in.
#include "app/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace quimble {
namespace {

namespace fs = std::filesystem;
using Folders = std::vector<fs::path>;

TEST(DataFolder, TheCurrentFolderFirstThenTheConfiguredPlaceFromTheProgram) {
    const struct {
        const char* program;
        const char* data_from_program;
        // Paths compare element by element, so the result must already have its .. steps folded
        // away: from /opt/q/bin, ../../usr/share/quimble has to come out as
        // /opt/usr/share/quimble.
        Folders expected;
    } cases[] = {
        {"/usr/games/quimble", "../share/games/quimble", {".", "/usr/share/games/quimble"}},
        {"/home/p/.local/bin/quimble", "../share/quimble", {".", "/home/p/.local/share/quimble"}},
        {"/opt/q/bin/quimble", "../../usr/share/quimble", {".", "/opt/usr/share/quimble"}},
        {"", "../share/quimble", {"."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image_folders(c.program, c.data_from_program), c.expected) << c.program;
    }
}

TEST(DataFolder, TheBuildTreesFolderBesideTheProgramWhenThereIsOne) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path build =
        fs::temp_directory_path() / ("data_folder_" + std::to_string(::getpid()));
    // This folder has to exist before the call. The list then holds it last, after the configured
    // place, which is named although the test does not create it.
    fs::create_directories(build / "share" / "quimble");
    EXPECT_EQ(
        image_folders(build / "quimble", "../share/quimble"),
        (Folders{".", build.parent_path() / "share" / "quimble", build / "share" / "quimble"}));
    fs::remove_all(build);
}

}  // namespace
}  // namespace quimble
