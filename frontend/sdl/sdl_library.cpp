// Opening SDL2 once for the whole run, looking up its functions by name, and keeping
// its and D-Bus's chatter off the terminal while it starts.
#include "frontend/sdl/sdl_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quimble {

namespace {

// Where no session bus runs, the D-Bus library that SDL uses would start one through
// dbus-launch, which then outlives the game. An address no transport accepts makes it
// report that there is no bus instead. Set before SDL is loaded, while this is the
// only thread that reads the environment.
void keep_dbus_from_launching() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// Shared by the threads that quiet stderr at once: the first redirects, the last
// gives it back.
std::mutex quiet_mutex;
int quiet_depth = 0;
int quiet_saved = -1;

}  // namespace

void* sdl_library() {
    // Kept open for the whole run: the sound's callback may run until the very end.
    static void* const library = [] {
        keep_dbus_from_launching();
        return dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    }();
    return library;
}

QuietStderr::QuietStderr() {
    std::lock_guard lock(quiet_mutex);
    if (quiet_depth++ > 0) return;
    std::fflush(stderr);
    quiet_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (quiet_saved < 0) return;  // stderr could not be given back afterwards: leave it be
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

QuietStderr::~QuietStderr() {
    std::lock_guard lock(quiet_mutex);
    if (--quiet_depth > 0) return;
    std::fflush(stderr);
    if (quiet_saved >= 0) {
        dup2(quiet_saved, STDERR_FILENO);
        close(quiet_saved);
        quiet_saved = -1;
    }
}

}  // namespace quimble
