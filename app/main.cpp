// The game in the terminal, with the speaker's tones through the sound card.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

#include "app/data_folder.h"
#include "console/console.h"
#include "frontend/audio/sdl_audio.h"
#include "frontend/terminal/terminal_backend.h"
#include "game/screens.h"

namespace {

constexpr std::string_view usage =
    "Usage: quimble [--mute]\n"
    "A five-letter word-guessing game for the terminal.\n"
    "\n"
    "  --mute     play without sound\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int play(bool mute) {
    using namespace quimble;
    RealClock clock;
    std::unique_ptr<AudioSink> audio = mute ? nullptr : open_audio(clock);
    TerminalBackend backend(clock);
    Console console(clock, backend, audio.get(), ConsoleOptions{.image_folders = image_folders()});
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
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--mute") {
            mute = true;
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
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs(
            "quimble: this game needs a terminal (standard input and output must both be one)\n",
            stderr);
        return 1;
    }
    // The back end gives the terminal back as it unwinds, so these can speak plainly.
    try {
        return play(mute);
    } catch (const quimble::TerminalLost&) {
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quimble: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fputs("quimble: stopped by an unexpected error\n", stderr);
        return 1;
    }
}
