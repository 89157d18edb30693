// A write that never blocks: the descriptor made non-blocking for the call, and a
// short poll for room before the rest is given up. Async-signal-safe calls only.
#include "frontend/terminal/nonblocking_write.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quimble {

std::size_t write_without_blocking(int fd, std::string_view bytes, int patience_ms) {
    const int saved_errno = errno;
    const int flags = ::fcntl(fd, F_GETFL);
    const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (blocking) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;  // gone
        pollfd out{fd, POLLOUT, 0};
        if (::poll(&out, 1, patience_ms) <= 0 || (out.revents & POLLOUT) == 0) break;
    }
    if (blocking) ::fcntl(fd, F_SETFL, flags);
    errno = saved_errno;
    return written;
}

}  // namespace quimble
