// SDL2 loaded at run time, shared by the sound and the window: the game runs where
// SDL is not installed, silently and in the terminal.
#pragma once

#include <dlfcn.h>

// The headers are all the build needs. Whether it has them is decided once, in
// frontend/sdl/CMakeLists.txt, which defines QUIMBLE_HAVE_SDL_HEADERS and picks the
// window's and the sound's "without SDL" sources where they are missing.
#ifdef QUIMBLE_HAVE_SDL_HEADERS
#include <SDL.h>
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

// The one way the window and the sound look SDL up: a list names the functions,
//   #define WINDOW_FUNCTIONS(X) X(CreateWindow) X(DestroyWindow)
//   struct WindowApi { QUIMBLE_SDL_TABLE(WINDOW_FUNCTIONS) };
// gives a member for each, named as SDL names it without the prefix, and load():
// whether every one was found. load_sdl_table<WindowApi>() loads it once.
#define QUIMBLE_SDL_TABLE(LIST) \
    LIST(QUIMBLE_SDL_MEMBER)    \
    bool load() {               \
        bool all = true;        \
        LIST(QUIMBLE_SDL_FIND)  \
        return all;             \
    }
// `name` is declared here, where parentheses around it would not compile.
#define QUIMBLE_SDL_MEMBER(name) \
    decltype(&SDL_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
#define QUIMBLE_SDL_FIND(name) all = find_sdl_function("SDL_" #name, name) && all;

// A table loaded once: nullptr when SDL or any of its functions is missing.
template <typename Table>
const Table* load_sdl_table() {
    static const Table* const table = [] {
        static Table t;
        return t.load() ? &t : nullptr;
    }();
    return table;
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
