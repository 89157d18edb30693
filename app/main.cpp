// The game in the terminal (or with --window in a window of its own), with the
// speaker's tones through the sound card.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "app/data_folder.h"
#include "console/console.h"
#include "frontend/audio/sdl_audio.h"
#include "frontend/terminal/terminal_backend.h"
#include "frontend/window/window_backend.h"
#include "game/screens.h"

namespace {

constexpr std::string_view usage =
    "Usage: quimble [--mute] [--window]\n"
    "A five-letter word-guessing game for the terminal.\n"
    "\n"
    "  --mute     play without sound\n"
    "  --window   play in a window of its own instead of the terminal\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int play(bool mute, bool window) {
    using namespace quimble;
    RealClock clock;
    std::unique_ptr<AudioSink> audio = mute ? nullptr : open_audio(clock);
    std::unique_ptr<Backend> backend;
    if (window) {
        auto w = std::make_unique<WindowBackend>(clock);
        if (!w->font_note().empty()) std::fprintf(stderr, "quimble: %s\n", w->font_note().c_str());
        backend = std::move(w);
    } else {
        backend = std::make_unique<TerminalBackend>(clock);
    }
    Console console(clock, *backend, audio.get(), ConsoleOptions{.image_folders = image_folders()});
    Game game{console, {}};
    try {
        run_game(game);
    } catch (const ProgramEnd&) {
        console.finish();
    } catch (const ConsoleError& error) {
        console.report_error(error);
        console.finish();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool mute = false;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--mute") {
            mute = true;
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--help") {
            std::fputs(usage.data(), stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("quimble " QUIMBLE_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "quimble: unknown option '%s'\n%s", argv[i], usage.data());
            return 2;
        }
    }
    if (!window && (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))) {
        std::fputs(
            "quimble: this game needs a terminal (standard input and output must both be one)\n",
            stderr);
        return 1;
    }
    // The back end gives the terminal back as it unwinds, so these can speak plainly.
    try {
        return play(mute, window);
    } catch (const quimble::TerminalLost&) {
        return 1;
    } catch (const quimble::WindowClosed&) {
        return 0;  // closing the window is the player's way out
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quimble: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fputs("quimble: stopped by an unexpected error\n", stderr);
        return 1;
    }
}
