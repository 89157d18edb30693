/*
 * Exercises memory-image pictures on the text page from both ends: raw bytes handed to
 * apply_screen_image, and files looked up by name through find_image_file and load_screen_image.
 * An image is a seven-byte header and data; what comes back is an ImageResult, 0 for success and
 * an error number otherwise. The ImageFolder tests build their files in a temporary directory and
 * compare both that number and the page afterwards. Cases that need another user or another
 * process fork a child and talk to it over pipes, so the order of closing pipe ends, reading and
 * waiting matters there.
 */
#include "console/screen_image.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/error.h"
#include "tests/fixtures/waiting_writer.h"

namespace quimble {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// After the FDh mark come three 16-bit words, each low byte first. Segment B800h, offset 0 and
// length 4000 (0FA0h) give FD 00 B8 00 00 00... cut at seven bytes as FD, 00 B8, 00 00, A0 0F.
Bytes header(std::uint16_t segment, std::uint16_t offset, std::uint16_t length) {
    return {0xFD,
            static_cast<std::uint8_t>(segment & 0xFF),
            static_cast<std::uint8_t>(segment >> 8),
            static_cast<std::uint8_t>(offset & 0xFF),
            static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(length & 0xFF),
            static_cast<std::uint8_t>(length >> 8)};
}

// Data bytes 1, 2, 3, ... (never 20h or 07h, so every stored byte shows).
Bytes image(std::uint16_t segment, std::uint16_t offset, std::uint16_t length,
            std::size_t data_bytes) {
    // The length in the header and the number of data bytes are separate arguments, so a case can
    // promise more data than it holds, or carry extra bytes after it.
    Bytes file = header(segment, offset, length);
    for (std::size_t i = 0; i < data_bytes; ++i) {
        // Values run from 80h to BFh and start over after 64 bytes: byte 5 is 85h, byte 64 is 80h
        // again. None equals the 20h and 07h of a blank cell, so a stored byte differs from a
        // blank one.
        file.push_back(static_cast<std::uint8_t>(0x80 + i % 64));
    }
    return file;
}

TEST(ApplyScreenImage, Headers) {
    struct Case {
        const char* name;
        Bytes file;
        ImageResult result;
        std::size_t changed_from, changed_count;  // page bytes that take data bytes 0, 1, ...
    };
    // The page has 4000 bytes, so offset 3996 with length 10 leaves room for 4 and the other 6 are
    // dropped without an error. Data that ends early gives 54, but what was there is still stored:
    // length 50 with 10 bytes changes page bytes 100 to 109. Another segment counts as success and
    // changes nothing.
    const Case cases[] = {
        {"whole screen", image(0xB800, 0, 4000, 4000), 0, 0, 4000},
        {"trailer after the data is ignored", image(0xB800, 0, 2, 10), 0, 0, 2},
        {"non-zero offset", image(0xB800, 160, 4, 4), 0, 160, 4},
        {"length 0", image(0xB800, 0, 0, 8), 0, 0, 0},
        {"other segment", image(0xB000, 0, 4000, 4000), 0, 0, 0},
        {"graphics segment", image(0xA000, 0, 4000, 4000), 0, 0, 0},
        {"past the end of the page", image(0xB800, 3996, 10, 10), 0, 3996, 4},
        {"offset beyond the page", image(0xB800, 4000, 10, 10), 0, 0, 0},
        {"far larger than the page", image(0xB800, 0, 32767, 32767), 0, 0, 4000},
        {"data shorter than the length", image(0xB800, 100, 50, 10), 54, 100, 10},
        {"header only, length 1", image(0xB800, 0, 1, 0), 54, 0, 0},
        {"six bytes", Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0}, 54, 0, 0},
        {"empty file", Bytes{}, 54, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen;
        // Colours and cursor are moved off their starting values, so a load that reset them would
        // show in the checks after the loop.
        screen.set_colours(14, 1);
        screen.move_cursor(12, 34);
        const Bytes old_bytes(screen.page().begin(), screen.page().end());
        EXPECT_EQ(apply_screen_image(c.file, screen), c.result);
        for (std::size_t i = 0; i < page_bytes; ++i) {
            // The range is half-open, so a count of 0 matches no page byte whatever changed_from
            // holds.
            const bool takes_data = i >= c.changed_from && i < c.changed_from + c.changed_count;
            // Data starts after the header: with changed_from 160, page byte 160 is compared with
            // file byte 7 + 160 - 160 = 7. Bytes outside the range must equal the copy taken
            // before the call.
            const std::uint8_t expected =
                takes_data ? c.file[image_header_bytes + i - c.changed_from] : old_bytes[i];
            // A fatal check, so a shifted image reports its first wrong byte and not thousands of
            // them. It also ends the test, leaving later cases untried.
            ASSERT_EQ(screen.page()[i], expected) << "page byte " << i;
        }
        EXPECT_EQ(screen.raw_row(), 12);
        EXPECT_EQ(screen.raw_column(), 34);
        // 14 on 1 is 1 x 16 + 14 = 1Eh; the attributes inside a picture must not become the
        // current colours.
        EXPECT_EQ(screen.current_attribute(), 0x1E);
    }
}

TEST(MakeScreenImage, RoundTrip) {
    TextScreen screen;
    // Foreground 30 is 14 plus 16, and the 16 lands in the attribute's top bit, so the page holds
    // bytes above 7Fh that have to survive the trip unchanged.
    screen.set_colours(30, 4);
    screen.write_text("picture");
    const Bytes file = make_screen_image(screen.page());
    // Seven header bytes plus the 4000 of the page. The length word 4000 is 0FA0h, which is why
    // the header ends in A0h, 0Fh.
    ASSERT_EQ(file.size(), 4007u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 7),
              (Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    TextScreen copy;
    EXPECT_EQ(apply_screen_image(file, copy), 0);
    EXPECT_TRUE(std::equal(copy.page().begin(), copy.page().end(), screen.page().begin()));
}

// Gives each test its own temporary directory and a fresh screen. Loads made within one test share
// that screen, so bytes stored by an earlier load are still there for the next one.
class ImageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be a writable array: mkdtemp replaces the six X characters in place, and the
        // finished name is read back from it.
        char name[] = "/tmp/quimble_images_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        std::error_code ec;
        // Some tests take permissions away, and a folder without them cannot be emptied. The
        // iterator enters a folder on the step after visiting it, by which time the owner's bits
        // are back. The error_code arguments keep entries that cannot be changed, such as dangling
        // links, from throwing here.
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(dir, ec);
    }
    // Creates missing parent folders, so a name like "sub/present.bsv" is enough to set up a tree.
    // Inside the fixture this name hides the POSIX call, so code that writes to a pipe has to say
    // ::write.
    void write(const fs::path& relative, const Bytes& bytes) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream out(dir / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ImageResult load(std::string_view name) {
        const fs::path folders[] = {dir};
        return load_screen_image(folders, name, screen);
    }

    fs::path dir;
    TextScreen screen;
};

// A missing file, a missing folder, and things named like an image that are not one.
TEST_F(ImageFolder, OpenFailures) {
    ASSERT_EQ(mkfifo((dir / "pipe.bsv").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.bsv");
    // One byte less than a header, so the file opens but cannot be taken as an image.
    write("six.bsv", Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0});
    write("sub/present.bsv", image(0xB800, 0, 4, 4));
    struct Case {
        const char* name;
        ImageResult result;
    };
    // The error depends on which part of the name fails. A missing last part is file_not_found; a
    // missing earlier part, or a plain file used as a folder as in "six.bsv/present.bsv", is
    // path_not_found. Names that start with a slash are taken as they stand: below dir,
    // "/dev/null" would fail with path_not_found because there is no dev folder.
    const Case cases[] = {
        {"missing.bsv", error_number::file_not_found},
        {"sub/missing.bsv", error_number::file_not_found},
        {"nodir/present.bsv", error_number::path_not_found},
        {"sub/nodir/present.bsv", error_number::path_not_found},
        {"six.bsv/present.bsv", error_number::path_not_found},
        {"folder.bsv", error_number::path_file_access_error},
        {"pipe.bsv", error_number::path_file_access_error},  // must not wait for a writer
        {"six.bsv", error_number::bad_file_mode},
        {"/dev/null", error_number::path_file_access_error},
        // Pseudo-files say they are empty: read as such, never drained or waited on.
        {"/proc/self/status", error_number::bad_file_mode},
        {"/proc/kmsg",
         geteuid() == 0 ? error_number::bad_file_mode : error_number::path_file_access_error},
    };
    // No load in the table may change a page byte, and the generation grows when one does, so a
    // single comparison after the loop covers all the cases.
    const auto old = screen.generation();
    alarm(10);  // a hang on the pipe ends the run instead of stalling it
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.name), c.result) << c.name;
    }
    alarm(0);
    EXPECT_EQ(screen.generation(), old);
}

// Root reads any file, and CI runs as root: there the load runs in a child that has
// given up root for an unprivileged user, with the folder open to it.
TEST_F(ImageFolder, UnreadableFileIsAccessError) {
    write("locked.bsv", image(0xB800, 0, 4, 4));
    fs::permissions(dir / "locked.bsv", fs::perms::none);
    if (geteuid() != 0) {
        EXPECT_EQ(load("locked.bsv"), error_number::path_file_access_error);
        return;
    }
    // mkdtemp makes a folder that its owner alone can enter. Without read and search rights for
    // others the child would fail on the folder and not on the locked file.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const passwd* const nobody = getpwnam("nobody");
    // Systems without an account of that name fall back to 65534, for the user and the group
    // alike.
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(result[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. _exit ends the child without running the exit handlers or flushing the stream
        // buffers it inherited from the test program.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
        const ImageResult got = load("locked.bsv");
        (void)!::write(result[1], &got, sizeof got);
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies before writing makes the
    // read return 0 instead of blocking forever.
    close(result[1]);
    ImageResult got = 0;
    const ssize_t n = ::read(result[0], &got, sizeof got);
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Checked before the result, so a child that could not change user is reported as such and not
    // as a wrong error number.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop root";
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof got));
    EXPECT_EQ(got, error_number::path_file_access_error);
}

// Record locks set with fcntl belong to a process and do not conflict with that process's own
// access, so the lock has to be held by a child. One pipe tells the parent that the lock is in
// place; closing the other tells the child to leave.
TEST_F(ImageFolder, FileLockedByAnotherProcessIsPermissionDenied) {
    write("win1.bsv", image(0xB800, 0, 4, 4));
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must drop its inherited write end of this pipe. Otherwise its own copy would
        // keep the pipe open and its later read would not end when the parent closes the other
        // one.
        close(release[1]);
        const int fd = ::open((dir / "win1.bsv").c_str(), O_RDWR);
        // The braces zero the start and length fields; a length of 0 locks up to the end of the
        // file. A write lock needs the descriptor open for writing, hence O_RDWR.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
        const char byte = locked ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);  // holds the lock until the parent is done
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char byte = 0;
    // Blocks until the child has tried to take the lock, so the load below cannot run too early. A
    // child that died first gives 0 bytes here, since the parent has closed its own write end.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_EQ(load("WIN1.BSV"), error_number::permission_denied);
    // The last write end goes away, the child's read returns at end of file, and the child exits.
    close(release[1]);
    close(ready[0]);
    int status = 0;
    // The lock lasts until its process has gone, so the second load must come after this wait.
    waitpid(child, &status, 0);
    EXPECT_EQ(load("WIN1.BSV"), 0) << "the lock is gone with its process";
}

TEST_F(ImageFolder, ShortDataLeavesBytesRead) {
    // The header promises 4000 bytes and 6 follow, so page bytes 0 to 5 take 80h to 85h. Byte 6 is
    // the character of the fourth cell and keeps its blank 20h.
    write("short.bsv", image(0xB800, 0, 4000, 6));
    EXPECT_EQ(load("short.bsv"), error_number::bad_file_mode);
    EXPECT_EQ(screen.page()[5], 0x85);
    EXPECT_EQ(screen.page()[6], 0x20) << "nothing after the bytes read";
}

TEST_F(ImageFolder, LetterCaseDoesNotMatter) {
    write("quimble.sc2", image(0xB800, 0, 2, 2));
    write("Pics/Win1.BSV", image(0xB800, 0, 2, 2));
    struct Case {
        const char* name;
        fs::path found;
    };
    // Folder names are matched without regard to case just like the file name, and "." and ".."
    // parts are followed. One extra letter, as in "QUIMBLE.SC1x", is no match; an empty path in
    // the table stands for that outcome.
    const Case cases[] = {
        {"quimble.SC2", "quimble.sc2"},
        {"QUIMBLE.SC1x", ""},
        {"pics/win1.bsv", "Pics/Win1.BSV"},
        {"PICS/WIN1.BSV", "Pics/Win1.BSV"},
        {"./Pics/../pics/WIN1.bsv", "Pics/Win1.BSV"},
    };
    for (const Case& c : cases) {
        // Starts at a value that is neither success nor an error number, so the checks also prove
        // that the call sets it.
        ImageResult error = -1;
        const fs::path found = find_image_file(dir, c.name, error);
        if (c.found.empty()) {
            EXPECT_EQ(error, error_number::file_not_found) << c.name;
        } else {
            EXPECT_EQ(error, 0) << c.name;
            // Compares the files themselves and not their spelling, since the path found may still
            // contain parts such as "./Pics/..".
            EXPECT_TRUE(fs::equivalent(found, dir / c.found)) << c.name << " -> " << found;
        }
    }
    // An exact match wins over one that differs in case.
    write("WIN2.bsv", image(0xB800, 0, 2, 2));
    // This needs a file system that tells case apart: the two names must be two files.
    write("win2.bsv", image(0xB800, 0, 2, 2));
    ImageResult error = -1;
    EXPECT_EQ(find_image_file(dir, "win2.bsv", error), dir / "win2.bsv");
    EXPECT_EQ(find_image_file(dir, "WIN2.bsv", error), dir / "WIN2.bsv");
}

// Several files whose names differ only in case: the exact spelling asked for wins,
// else the first in byte order, whatever the folder's own order.
TEST_F(ImageFolder, NamesThatDifferOnlyInCase) {
    write("Quimble.Sc1", Bytes{0xFD, 0x00, 0xB8});  // too short: "Bad file mode"
    write("quimble.sc1", image(0xB800, 0, 2, 2));
    write("Pics/x.bsv", image(0xB800, 0, 2, 2));
    write("pics/x.bsv", image(0xB800, 0, 2, 2));
    struct Case {
        const char* name;
        const char* found;
        ImageResult result;
    };
    // The short file marks which of the two was loaded, because it gives bad_file_mode where the
    // other gives 0. The rule holds for each part of the path: "Pics/X.bsv" matches its folder
    // exactly and its file by case, while "PICS/x.bsv" matches neither folder exactly and takes
    // "Pics", as 'P' sorts before 'p'.
    const Case cases[] = {
        {"quimble.sc1", "quimble.sc1", 0},
        {"Quimble.Sc1", "Quimble.Sc1", error_number::bad_file_mode},
        {"QUIMBLE.SC1", "Quimble.Sc1", error_number::bad_file_mode},  // 'Q' < 'q'
        {"quimble.SC1", "Quimble.Sc1", error_number::bad_file_mode},
        {"pics/x.bsv", "pics/x.bsv", 0},
        {"Pics/X.bsv", "Pics/x.bsv", 0},
        {"PICS/x.bsv", "Pics/x.bsv", 0},
    };
    for (const Case& c : cases) {
        ImageResult error = -1;
        EXPECT_EQ(find_image_file(dir, c.name, error), dir / c.found) << c.name;
        EXPECT_EQ(load(c.name), c.result) << c.name;
    }
}

// A small picture that would show at page bytes 2 and 3.
void write_picture(const fs::path& path) {
    // Starts at offset 2 so that page byte 0 stays blank if this picture is loaded. The picture in
    // folder b starts at offset 0, and that byte tells them apart.
    const Bytes bytes = image(0xB800, 2, 2, 2);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Runs `run` in a child, as the user nobody when the tests run as root (root reads
// every file, so what may not be read could not be tried otherwise); the numbers it
// returns, or nothing when the child failed.
std::optional<std::vector<int>> as_unprivileged(const std::function<std::vector<int>()>& run) {
    int results[2];
    if (::pipe(results) != 0) return std::nullopt;
    // The child works on a copy of the parent's memory, so whatever `run` changes is lost with it.
    // The numbers sent through the pipe are what comes back.
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(results[0]);
        constexpr uid_t nobody = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(1);
        }
        const std::vector<int> numbers = run();
        // The numbers go out in one write before the parent has to read them. Eight cases of three
        // ints are 96 bytes, far below what a pipe holds, so the write does not wait.
        const auto bytes = static_cast<ssize_t>(numbers.size() * sizeof(int));
        ::_exit(::write(results[1], numbers.data(), static_cast<std::size_t>(bytes)) == bytes ? 0
                                                                                              : 1);
    }
    ::close(results[1]);
    std::vector<int> numbers;
    // Takes one int at a time until the read comes up short, which happens at end of file once the
    // child has exited.
    int n = 0;
    while (::read(results[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) numbers.push_back(n);
    ::close(results[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal counts as failed too, and numbers it may already have sent are
    // thrown away.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return numbers;
}

// An entry in one folder that cannot be read as a picture is passed over like a missing
// one, so the next folder's picture shows; found nowhere else, its error is reported.
TEST_F(ImageFolder, EntryThatCannotBeReadIsPassedOverForTheNextFolder) {
    struct Unusable {
        const char* name;
        void (*make)(const fs::path& folder);
        ImageResult alone;  // the error with no other folder to look in
    };
    // The links that name themselves cannot be resolved, and the lower-case one is reached through
    // the search that ignores case, as the name asked for is in capitals. The last case locks the
    // folder itself instead of the entry in it.
    const Unusable cases[] = {
        {"link to nothing",
         [](const fs::path& f) { fs::create_symlink("gone", f / "QUIMBLE.SC1"); },
         error_number::file_not_found},
        {"link loop",
         [](const fs::path& f) { fs::create_symlink("QUIMBLE.SC1", f / "QUIMBLE.SC1"); },
         error_number::file_not_found},
        {"lower-case link loop",
         [](const fs::path& f) { fs::create_symlink("quimble.sc1", f / "quimble.sc1"); },
         error_number::file_not_found},
        {"folder", [](const fs::path& f) { fs::create_directory(f / "QUIMBLE.SC1"); },
         error_number::path_file_access_error},
        {"pipe", [](const fs::path& f) { ::mkfifo((f / "QUIMBLE.SC1").c_str(), 0600); },
         error_number::path_file_access_error},
        {"file that may not be read",
         [](const fs::path& f) {
             write_picture(f / "QUIMBLE.SC1");
             fs::permissions(f / "QUIMBLE.SC1", fs::perms::none);
         },
         error_number::path_file_access_error},
        {"folder that may not be read",
         [](const fs::path& f) {
             fs::create_directory(f / "QUIMBLE.SC1");
             fs::permissions(f / "QUIMBLE.SC1", fs::perms::none);
         },
         error_number::path_file_access_error},
        {"folder that may not be searched",
         [](const fs::path& f) {
             write_picture(f / "QUIMBLE.SC1");
             fs::permissions(f, fs::perms::none);
         },
         error_number::path_file_access_error},
    };
    write("b/QUIMBLE.SC1", image(0xB800, 0, 2, 2));
    // Others may pass through this folder and b but not list them. An unprivileged child started
    // by root therefore reaches b's picture by its exact name, without a directory listing.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dir / "b",
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dir / "b/QUIMBLE.SC1", fs::perms::owner_read | fs::perms::others_read);
    std::vector<fs::path> firsts;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        firsts.push_back(dir / std::to_string(i));
        fs::create_directory(firsts.back());
        // Opened to everyone before the entry is made, because the last case then takes these
        // rights away again.
        fs::permissions(firsts.back(), fs::perms::all);
        cases[i].make(firsts.back());
    }
    alarm(10);  // a wait on the pipe ends the run instead of stalling it
    const auto results = as_unprivileged([&] {
        std::vector<int> numbers;
        for (const fs::path& first : firsts) {
            TextScreen shown;
            const fs::path both[] = {first, dir / "b"};
            // Three numbers per case, in the order the checks below index them: the result with b
            // to fall back on, page byte 0 after that load, and the result with the first folder
            // alone.
            numbers.push_back(load_screen_image(both, "QUIMBLE.SC1", shown));
            numbers.push_back(shown.page()[0]);
            numbers.push_back(load_screen_image(std::span(both).first(1), "QUIMBLE.SC1", shown));
        }
        return numbers;
    });
    alarm(0);
    for (const fs::path& first : firsts) fs::permissions(first, fs::perms::all);
    // Eight cases make 24 numbers; a shorter list would put the indexing below out of range.
    ASSERT_TRUE(results && results->size() == 3 * std::size(cases)) << "the child failed";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ((*results)[3 * i], 0) << cases[i].name;
        // 80h is the first data byte of b's picture. 20h would mean that nothing was loaded, or
        // the picture from the first folder, which starts at byte 2.
        EXPECT_EQ((*results)[3 * i + 1], 0x80) << cases[i].name << ": not the next folder's";
        EXPECT_EQ((*results)[3 * i + 2], cases[i].alone) << cases[i].name << ", alone";
    }
}

// A pipe named like a picture is not even opened: opening it would let a writer that
// waits for a reader go on.
TEST_F(ImageFolder, PipeWithAWriterWaitingIsNotOpened) {
    const fs::path pipe_path = dir / "QUIMBLE.SC1";
    ASSERT_EQ(::mkfifo(pipe_path.c_str(), 0600), 0);
    const testing::WaitingWriter writer(pipe_path);
    ASSERT_TRUE(writer.started());
    // The first spelling names the pipe exactly and the second reaches it by ignoring case, so
    // both ways of finding an entry are tried.
    for (const char* name : {"QUIMBLE.SC1", "quimble.sc1"}) {
        EXPECT_EQ(load(name), error_number::path_file_access_error) << name;
    }
    ImageResult error = 0;
    bool not_regular = false;
    EXPECT_LT(open_image_file(pipe_path, error, not_regular), 0);
    EXPECT_TRUE(not_regular);
    // Comes last so that it covers the two loads as well as the direct call.
    EXPECT_FALSE(writer.went_on()) << "the pipe was opened";
}

TEST_F(ImageFolder, FirstFolderWithTheFileWins) {
    // An empty file whose purpose is to make the folder a/sub exist; the checks at the end depend
    // on it.
    write("a/sub/x", Bytes{});
    write("b/win1.bsv", image(0xB800, 0, 2, 2));
    write("c/win1.bsv", image(0xB800, 2, 2, 2));
    const fs::path folders[] = {dir / "a", dir / "b", dir / "c"};
    EXPECT_EQ(load_screen_image(folders, "WIN1.BSV", screen), 0);
    EXPECT_EQ(screen.page()[0], 0x80) << "from b";
    EXPECT_EQ(screen.page()[2], 0x20) << "not from c";
    // Found nowhere: the first folder's error, here a missing directory.
    EXPECT_EQ(load_screen_image(folders, "nodir/win1.bsv", screen), error_number::path_not_found);
    // b has no folder sub, while a has one without the file. With b first the answer is
    // path_not_found; with a alone it is file_not_found.
    const fs::path reversed[] = {dir / "b", dir / "a"};
    EXPECT_EQ(load_screen_image(reversed, "sub/win9.bsv", screen), error_number::path_not_found);
    EXPECT_EQ(load_screen_image(std::span(reversed).subspan(1), "sub/win9.bsv", screen),
              error_number::file_not_found);
}

// Files written by real programs: text pages at B800 show their bytes; other memory
// (monochrome, graphics, program memory) changes nothing.
TEST(ScreenImageCorpus, EveryFileLoads) {
    const fs::path corpus = fs::path(QUIMBLE_TESTDATA) / "bsave";
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no optional test data at " << corpus.string();
    }
    int tried = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        // Notes and licence texts that lie beside the pictures are not images and are left out of
        // the count.
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".source") || name.ends_with(".md") || name.starts_with("COPYING")) {
            continue;
        }
        SCOPED_TRACE(name);
        ++tried;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), {}};
        // Must stop the test on failure, since header bytes 1 to 6 are indexed next.
        ASSERT_GE(file.size(), image_header_bytes);
        // The shift binds tighter than the or, so bytes 00h, B8h give B800h.
        const std::uint16_t segment = static_cast<std::uint16_t>(file[1] | file[2] << 8);
        const std::uint16_t length = static_cast<std::uint16_t>(file[5] | file[6] << 8);

        TextScreen screen;
        const Bytes before(screen.page().begin(), screen.page().end());
        const fs::path folders[] = {corpus};
        EXPECT_EQ(load_screen_image(folders, name, screen), 0);
        const Bytes after(screen.page().begin(), screen.page().end());
        if (segment == text_page_segment) {
            // A length beyond the page is cut to 4000. The offset word is not looked at, so this
            // comparison expects text pictures in the folder to start at offset 0.
            const std::size_t shown = std::min<std::size_t>(length, page_bytes);
            EXPECT_TRUE(std::equal(after.begin(), after.begin() + shown, file.begin() + 7));
            EXPECT_TRUE(std::equal(after.begin() + shown, after.end(), before.begin() + shown));
        } else {
            EXPECT_EQ(after, before);
        }
    }
    // Keeps a folder that holds no pictures from passing as a success.
    EXPECT_GT(tried, 0);
}

}  // namespace
}  // namespace quimble
