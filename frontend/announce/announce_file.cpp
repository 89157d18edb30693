// The sentence file: opened without blocking, lines kept in memory while the reader is
// slow, whole lines dropped past the bound, SIGPIPE held back while writing.
#include "frontend/announce/announce_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>
#include <utility>

namespace quimble {

namespace {

// A write to a FIFO whose reader has gone raises SIGPIPE, which would end the game:
// it is held back around the write, and one it raised is taken before it is let go.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    const int write_errno = errno;
    if (n < 0 && write_errno == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = write_errno;
    return n;
}

// ENXIO: a FIFO with no reader; the one case that is waited out.
int open_for_sentences(const std::filesystem::path& path, int extra_flags) {
    int fd;
    do {
        fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extra_flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

AnnounceFile::AnnounceFile(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = open_for_sentences(path_, O_CREAT);
    if (fd_ < 0 && errno != ENXIO) {
        throw std::system_error(errno, std::generic_category(), path_.string());
    }
}

AnnounceFile::~AnnounceFile() {
    write_waiting();
    close_file();
}

void AnnounceFile::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    waiting_.clear();
    waiting_mid_line_ = false;
}

void AnnounceFile::say(std::string_view sentence, std::string_view) {
    if (fd_ < 0) fd_ = open_for_sentences(path_, 0);
    if (fd_ < 0) return;  // no reader yet (or the FIFO went): this one is not heard
    std::string line(sentence);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    waiting_ += line;
    waiting_ += '\n';
    write_waiting();
    drop_oldest();
}

void AnnounceFile::write_waiting() {
    while (fd_ >= 0 && !waiting_.empty()) {
        const ssize_t n = write_without_sigpipe(fd_, waiting_.data(), waiting_.size());
        if (n > 0) {
            const auto written = static_cast<std::size_t>(n);
            waiting_mid_line_ = waiting_[written - 1] != '\n';
            waiting_.erase(0, written);
            continue;
        }
        if (n < 0 && errno == EAGAIN) return;  // the reader is behind: later
        close_file();                          // the reader went, or the file cannot take more
    }
}

void AnnounceFile::drop_oldest() {
    if (waiting_.size() <= max_waiting_bytes) return;
    // A line begun is finished first, so the reader never gets half a sentence.
    std::size_t from = 0;
    if (waiting_mid_line_) from = waiting_.find('\n') + 1;
    std::size_t to = from;
    while (waiting_.size() - (to - from) > max_waiting_bytes) {
        const std::size_t end = waiting_.find('\n', to);
        if (end == std::string::npos || end + 1 == waiting_.size()) break;  // keep the newest
        to = end + 1;
    }
    waiting_.erase(from, to - from);
}

}  // namespace quimble
