// Opening a picture exactly as the game opens a screen image, with a reason for each
// way it can fail, then handing it to the right reader by its name and contents.
#include "tools/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "console/error.h"
#include "console/screen_image.h"

namespace quimble {

namespace fs = std::filesystem;

namespace {

// Far larger than any picture source (about 10 kB); keeps a stray huge file out.
constexpr std::uint64_t max_source_bytes = 1u << 20;
// Art is read piecewise, yet scanning a compressed file takes time: keep to sane sizes.
constexpr std::uint64_t max_art_bytes = 16u << 20;

[[noreturn]] void fail(const fs::path& path, const std::string& what) {
    throw PictureFileError(path.string() + ": " + what);
}

}  // namespace

// Ends with fd_ open on a regular file of at most 16 MiB and size_ set, or throws. A constructor
// that throws never gets its destructor run, so each failure after the open closes fd_ by hand
// first.
PictureFile::PictureFile(const fs::path& path) : path_(path) {
    ImageResult error = 0;
    bool not_regular = false;
    fd_ = open_image_file(path, error, not_regular);
    if (fd_ < 0) {
        // This flag is looked at before the error number so that a folder, pipe or device gets its
        // own message.
        if (not_regular) fail(path, "not a regular file");
        switch (error) {
            case error_number::file_not_found:
                fail(path, "no such file");
            case error_number::path_not_found:
                fail(path, "a folder in the path does not exist");
            default:
                fail(path, "cannot be read (" + std::string(error_message(error)) + ")");
        }
    }
    struct stat info {};
    // The size is taken from the open descriptor, not from the path, so it belongs to the very
    // file that read() will use, even if the name is pointed elsewhere meanwhile.
    if (::fstat(fd_, &info) != 0) {
        ::close(fd_);
        fail(path, "cannot be read");
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    if (size_ > max_art_bytes) {
        ::close(fd_);
        fail(path, "too large for a picture (" + std::to_string(size_ >> 20) + " MB)");
    }
}

PictureFile::~PictureFile() {
    ::close(fd_);
}

// pread may return less than asked, so the loop goes on until `out` is full or the file ends; this
// keeps the promise of ArtBytes that a short count means the end. With a 10-byte file, read(8, 4
// bytes) gets 2, then 0 at offset 10, and returns 2. The offset is explicit, so calls may come in
// any order and share no file position.
std::size_t PictureFile::read(std::uint64_t at, std::span<std::uint8_t> out) const {
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        // An error throws instead of returning the bytes so far, which a caller would take for the
        // end of the file.
        if (n < 0) fail(path_, std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void write_output_file(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) fail(path, std::string("cannot be written: ") + std::strerror(errno));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before close, which may change it. A write that takes nothing sets no
            // errno, so it is reported as a full disk instead of being retried forever.
            const int number = n < 0 ? errno : ENOSPC;
            ::close(fd);
            fail(path, std::string("cannot be written: ") + std::strerror(number));
        }
        // write may take only part of the bytes; the next round carries on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only at close, so its result counts too. EINTR is
    // let through: the descriptor may already be released, and closing it again could hit another
    // file.
    if (::close(fd) != 0 && errno != EINTR) {
        fail(path, std::string("cannot be written: ") + std::strerror(errno));
    }
}

std::string standard_output_error() {
    // The flush brings out errors still waiting in the buffer; the stream's error flag is sticky
    // and also catches an earlier write that failed, even if this flush succeeds.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return "";
    return std::string("standard output: cannot be written: ") + std::strerror(errno);
}

std::vector<std::uint8_t> read_picture_file(const fs::path& path) {
    const PictureFile file(path);
    if (file.size() > max_source_bytes) fail(path, "too large for a picture source");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    // The buffer has the size seen at opening; if the file has shrunk since then, it is cut to
    // what was really read.
    bytes.resize(file.read(0, bytes));
    return bytes;
}

Page import_art_file(const fs::path& path, std::vector<std::string>& warnings) {
    const PictureFile file(path);
    Page page{};
    // The bare file name goes along because the name is one of the signs by which the kind of art
    // is told.
    ImportResult result = import_art(file, path.filename().string(), page);
    if (!result.ok) fail(path, result.error);
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    return page;
}

bool is_source_name(const fs::path& path) {
    // The match is exact: "a.TXT" counts as a screen image, and so does a file called just ".txt",
    // which has no extension for std::filesystem.
    return path.extension() == ".txt";
}

Page load_source_file(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = read_picture_file(path);
    Page page{};
    std::string error;
    if (!compile_picture(std::string(bytes.begin(), bytes.end()), page, error)) fail(path, error);
    return page;
}

Page load_image_file(const fs::path& path, std::vector<std::string>& warnings) {
    std::error_code ec;
    // With the error_code form a failed lookup does not throw filesystem_error, so the caller
    // still gets a PictureFileError.
    if (!fs::exists(path, ec)) fail(path, "no such file");
    std::vector<std::uint8_t> bytes;
    if (const ImageResult error = read_image_file(path, bytes); error != 0) {
        fail(path, std::string(error_message(error)));
    }
    TextScreen screen;
    if (const ImageResult error = apply_screen_image(bytes, screen); error != 0) {
        fail(path, std::string(error_message(error)) +
                       (bytes.size() < image_header_bytes
                            ? " (shorter than the 7-byte header)"
                            : " (the data end before the header's length)"));
    }
    // Dereferenced without a check because apply_screen_image has already accepted the same bytes.
    const ImageHeader header = *parse_image_header(bytes);
    // An odd header is only a warning: the page is still taken from the screen the image was
    // applied to.
    if (!names_whole_screen(header)) {
        char what[160];
        std::snprintf(what, sizeof what,
                      "the header names %04X:%04X, %u bytes, not a whole text screen "
                      "(B800:0000, 4000 bytes); only what reaches the text page is kept",
                      header.segment, header.offset, header.length);
        warnings.emplace_back(what);
    }
    Page page{};
    std::copy(screen.page().begin(), screen.page().end(), page.begin());
    return page;
}

Page load_picture(const fs::path& path, std::vector<std::string>& warnings) {
    // The name alone decides, not the contents, and a picture source never adds warnings.
    return is_source_name(path) ? load_source_file(path) : load_image_file(path, warnings);
}

}  // namespace quimble
