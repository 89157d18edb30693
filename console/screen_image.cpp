// Screen-image files: finding them without regard to letter case, reading them safely,
// and copying their data onto the text page.
//
// Reading never blocks and opens nothing but a regular file: what a name points at is
// looked at before it is opened (non-blocking, never as a controlling terminal), so a
// pipe, device or folder named like an image gives an error at once, unopened.
#include "console/screen_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "console/error.h"

namespace quimble {

namespace fs = std::filesystem;

namespace {

// The loader never uses more than the header and the largest length it can name.
constexpr std::size_t max_image_file_bytes = image_header_bytes + 0xFFFF;

// The error of a failed stat() or open().
ImageResult open_error(int number) {
    switch (number) {
        case EACCES:
        case EPERM:
            return error_number::path_file_access_error;
        case ENOTDIR:
            return error_number::path_not_found;
        default:
            return error_number::file_not_found;  // ENOENT, ELOOP: as for a missing file
    }
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Whether `p` names something, or might and only the permission to look is missing
// (then opening it reports the real failure).
bool present(const fs::path& p) {
    std::error_code ec;
    const auto status = fs::symlink_status(p, ec);
    return fs::exists(status) || ec == std::errc::permission_denied;
}

// The entry of `folder` whose name equals `name` ignoring case; with several, the first
// in name order, so the choice never depends on the order of the folder.
std::optional<fs::path> find_ignoring_case(const fs::path& folder, const std::string& name,
                                           bool want_folder) {
    std::error_code ec;
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!same_ignoring_case(entry, name)) {
            continue;
        }
        std::error_code type_ec;
        if (want_folder && !fs::is_directory(it->path(), type_ec)) {
            continue;
        }
        if (!best || entry < *best) {
            best = entry;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return folder / *best;
}

}  // namespace

std::optional<ImageHeader> parse_image_header(std::span<const std::uint8_t> file) {
    if (file.size() < image_header_bytes) {
        return std::nullopt;
    }
    return ImageHeader{file[0], word_at(file, 1), word_at(file, 3), word_at(file, 5)};
}

std::array<std::uint8_t, image_header_bytes> header_bytes(const ImageHeader& h) {
    const auto low = [](std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); };
    const auto high = [](std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); };
    return {h.marker,       low(h.segment), high(h.segment), low(h.offset),
            high(h.offset), low(h.length),  high(h.length)};
}

bool names_whole_screen(const ImageHeader& h) {
    return h.segment == text_page_segment && h.offset == 0 && h.length == page_bytes;
}

ImageResult apply_screen_image(std::span<const std::uint8_t> file, TextScreen& screen) {
    const auto parsed = parse_image_header(file);
    if (!parsed) {
        return error_number::bad_file_mode;
    }
    const ImageHeader header = *parsed;
    const std::size_t present_bytes =
        std::min<std::size_t>(header.length, file.size() - image_header_bytes);
    if (header.segment == text_page_segment) {
        // store_bytes drops whatever lies beyond the page.
        screen.store_bytes(header.offset, file.subspan(image_header_bytes, present_bytes));
    }
    return present_bytes < header.length ? error_number::bad_file_mode : 0;
}

fs::path find_image_file(const fs::path& folder, std::string_view file_name, ImageResult& error) {
    error = 0;
    const fs::path name{std::string(file_name)};
    fs::path exact = folder / name;
    if (present(exact)) {
        return exact;
    }
    fs::path at = name.is_absolute() ? name.root_path() : folder;
    const fs::path relative = name.is_absolute() ? name.relative_path() : name;
    auto part = relative.begin();
    while (part != relative.end()) {
        const std::string component = part->string();
        const bool last = std::next(part) == relative.end();
        ++part;
        if (component.empty() || component == "." || component == "..") {
            at /= component;
            continue;
        }
        if (last) {
            if (present(at / component)) {
                return at / component;
            }
            if (auto found = find_ignoring_case(at, component, false)) {
                return *found;
            }
            error = error_number::file_not_found;
            return {};
        }
        std::error_code ec;
        if (fs::is_directory(at / component, ec)) {
            at /= component;
        } else if (auto found = find_ignoring_case(at, component, true)) {
            at = *found;
        } else {
            error = error_number::path_not_found;
            return {};
        }
    }
    error = error_number::file_not_found;  // a name with no file part ("" or "dir/")
    return {};
}

int open_image_file(const fs::path& path, ImageResult& error, bool& not_regular) {
    error = 0;
    not_regular = false;
    // Looked at before it is opened: opening a pipe lets a writer waiting on it go on,
    // and opening some devices does things. The descriptor is checked again, in case
    // the name was pointed elsewhere in between.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        error = open_error(errno);
        return -1;
    }
    if (!S_ISREG(named.st_mode)) {
        error = error_number::path_file_access_error;
        not_regular = true;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = open_error(errno);
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        error = error_number::file_not_found;
    } else if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
               opened.st_ino != named.st_ino) {
        error = error_number::path_file_access_error;
        not_regular = !S_ISREG(opened.st_mode);
    }
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ImageResult read_image_file(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    ImageResult error = 0;
    bool not_regular = false;
    const int fd = open_image_file(path, error, not_regular);
    if (fd < 0) {
        return error;
    }
    return read_open_image_file(fd, bytes);
}

ImageResult read_open_image_file(int fd, std::vector<std::uint8_t>& bytes) {
    const auto fail = [fd](ImageResult result) {
        ::close(fd);
        return result;
    };
    // A write lock held by another program keeps us from reading, as DOS file sharing would.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
        return fail(error_number::permission_denied);
    }
    // No more than the file's size: a pseudo-file (/proc/kmsg) that says it is empty yet
    // would hand out data is read as empty, never waited on or drained.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return fail(error_number::file_not_found);
    }
    bytes.resize(
        std::min<std::size_t>(max_image_file_bytes, static_cast<std::size_t>(info.st_size)));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            bytes.clear();
            return fail(errno == EACCES || errno == EPERM ? error_number::path_file_access_error
                                                          : error_number::file_not_found);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ::close(fd);
    return 0;
}

ImageResult load_screen_image(std::span<const fs::path> folders, std::string_view file_name,
                              TextScreen& screen) {
    ImageResult first_error = error_number::file_not_found;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        ImageResult error = 0;
        bool not_regular = false;
        const fs::path path = find_image_file(folders[i], file_name, error);
        // What cannot be opened as a file here (a link to nothing, a loop, a pipe, a
        // folder, something we may not read) is passed over like a missing file.
        const int fd = error == 0 ? open_image_file(path, error, not_regular) : -1;
        if (fd >= 0) {
            std::vector<std::uint8_t> bytes;
            if (const ImageResult read = read_open_image_file(fd, bytes); read != 0) {
                return read;
            }
            return apply_screen_image(bytes, screen);
        }
        if (i == 0) {
            first_error = error;
        }
    }
    return first_error;
}

std::vector<std::uint8_t> make_screen_image(std::span<const std::uint8_t, page_bytes> page) {
    const auto header = header_bytes(whole_screen_header);
    std::vector<std::uint8_t> file(image_header_bytes + page_bytes);
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(page.begin(), page.end(), file.begin() + image_header_bytes);
    return file;
}

}  // namespace quimble
