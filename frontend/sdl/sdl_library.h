// SDL2 loaded at run time, shared by the sound and the window: the game runs where
// SDL is not installed, silently and in the terminal.
#pragma once

#include <dlfcn.h>

// The headers are all the build needs; without them the game builds silent and
// without a window.
#if __has_include(<SDL.h>)
#include <SDL.h>
#define QUIMBLE_HAVE_SDL_HEADERS 1
#endif

namespace quimble {

// The SDL2 library, opened once; nullptr where it is not installed. The first call
// (from the main thread, before any other thread runs) also keeps SDL's D-Bus use from
// starting a session bus where there is none.
void* sdl_library();

// Looks up one SDL function; false when the library or the function is missing.
template <typename Fn>
bool find_sdl_function(const char* name, Fn& fn) {
    void* library = sdl_library();
    fn = library == nullptr ? nullptr : reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
}

// Points stderr at /dev/null while it lives: SDL, ALSA and the display libraries write
// there when a device or a display is missing, and none of it may reach the player's
// screen. The reason that matters comes back from SDL_GetError. Threads may overlap:
// stderr comes back when the last of them ends.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

}  // namespace quimble
