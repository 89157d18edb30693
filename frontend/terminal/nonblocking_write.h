// Writing when nothing may wait for long: the way back to the shell, from a signal
// handler or when leaving, to a terminal that may have stopped reading (its buffer
// filled by another writer, a background job printing). Kept apart from the session
// so the handler's part is small and plainly async-signal-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace quimble {

// Writes as much of `bytes` to `fd` as it takes without ever blocking: a descriptor in
// blocking mode is made non-blocking for the call only. Where the terminal has no room,
// it waits at most `patience_ms` for some, and gives up the rest when none comes; a
// terminal that is slow but still reading gets everything. Returns the count written.
// Async-signal-safe (fcntl, write and poll only).
std::size_t write_without_blocking(int fd, std::string_view bytes, int patience_ms);

}  // namespace quimble
