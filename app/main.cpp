// The game in the terminal (or with --window in a window of its own), with the
// speaker's tones through the sound card.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/data_folder.h"
#include "console/console.h"
#include "frontend/audio/sdl_audio.h"
#include "frontend/terminal/terminal_backend.h"
#include "frontend/terminal/terminfo.h"
#include "frontend/window/window_backend.h"
#include "game/screens.h"
#include "window_icon.h"  // made at build time from the title picture

namespace {

struct Options {
    bool mute = false;
    bool window = false;
    bool high_contrast = false;
};

// One row per option: the getopt_long entry, its line in --help, and what it does.
// Adding an option is adding a row.
struct OptionRow {
    const char* name;
    char letter;
    const char* help;
    void (*apply)(Options&);
};
constexpr OptionRow option_rows[] = {
    {"terminal", 't', "play in this terminal (the default)", [](Options& o) { o.window = false; }},
    {"window", 'w', "play in a window of its own", [](Options& o) { o.window = true; }},
    {"mute", 'm', "play without sound", [](Options& o) { o.mute = true; }},
    {"high-contrast", 'c',
     "show green as orange and brown as light blue, for red-green\n"
     "                       colour blindness (the title and the questions page\n"
     "                       still say green and brown)",
     [](Options& o) { o.high_contrast = true; }},
    {"help", 'h', "show this help and exit", nullptr},
    {"version", 'V', "show the version and exit", nullptr},
};

void print_usage() {
    std::fputs(
        "Usage: quimble [OPTION]...\n"
        "A five-letter word-guessing game for the 80 x 25 colour text screen.\n\n",
        stdout);
    for (const OptionRow& row : option_rows) {
        std::printf("  -%c, --%-14s %s\n", row.letter, row.name, row.help);
    }
    std::fputs(
        "\nKeys: any key on the title plays, F1 shows the questions, Esc quits.\n"
        "Exit status: 0 when the game ends, 1 when it cannot run here, 2 for a wrong option.\n",
        stdout);
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "quimble: %s (try 'quimble --help')\n", what.c_str());
    return 2;
}

// After the terminal is given back: which file was missing and where it was looked for.
void explain_missing_picture(const quimble::ConsoleError& error,
                             const std::vector<std::filesystem::path>& folders) {
    if (error.file_name.empty()) return;
    std::string searched;
    for (const auto& folder : folders) {
        std::error_code ec;
        const auto shown = folder == "." ? std::filesystem::current_path(ec) : folder;
        if (!searched.empty()) searched += ", ";
        searched += (ec ? folder : shown).string();
    }
    std::fprintf(stderr, "quimble: picture %s: %s (looked in %s)\n", error.file_name.c_str(),
                 std::string(quimble::error_message(error.number)).c_str(), searched.c_str());
}

int play(const Options& options) {
    using namespace quimble;
    RealClock clock;
    std::unique_ptr<AudioSink> audio = options.mute ? nullptr : open_audio(clock);
    std::unique_ptr<Backend> backend;
    if (options.window) {
        auto w = std::make_unique<WindowBackend>(clock);
        w->set_icon(window_icon, window_icon_size);
        if (!w->font_note().empty()) std::fprintf(stderr, "quimble: %s\n", w->font_note().c_str());
        backend = std::move(w);
    } else {
        backend = std::make_unique<TerminalBackend>(clock);
    }
    const std::vector<std::filesystem::path> folders = image_folders();
    Console console(
        clock, *backend, audio.get(),
        ConsoleOptions{.image_folders = folders, .high_contrast = options.high_contrast});
    Game game{console, {}};
    // Said once the terminal is given back, and also when the window closed or the
    // terminal went away at the report.
    std::optional<ConsoleError> failure;
    try {
        play_to_the_end(game, [&](const ConsoleError& error) { failure = error; });
    } catch (...) {
        if (failure) explain_missing_picture(*failure, folders);
        throw;
    }
    if (failure) explain_missing_picture(*failure, folders);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<option> longs;
    std::string shorts = ":";  // a leading ':' tells a missing argument from an unknown option
    for (const OptionRow& row : option_rows) {
        longs.push_back({row.name, no_argument, nullptr, row.letter});
        shorts += row.letter;
    }
    longs.push_back({});
    opterr = 0;  // the one line below says it instead
    Options options;
    for (int c; (c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
        if (c == 'h') {
            print_usage();
            return 0;
        }
        if (c == 'V') {
            std::puts("quimble " QUIMBLE_VERSION);
            return 0;
        }
        const OptionRow* found = nullptr;
        for (const OptionRow& row : option_rows) {
            if (row.letter == c) found = &row;
        }
        if (found == nullptr) {
            const std::string arg = argv[optind - 1];
            // A long option of ours given a value: getopt names it in optopt.
            if (optopt != 0 && arg.starts_with("--"))
                return usage_error("option '" + arg.substr(0, arg.find('=')) +
                                   "' takes no argument");
            return usage_error("unknown option '" +
                               (optopt != 0 && !arg.starts_with("--")
                                    ? std::string("-") + static_cast<char>(optopt)
                                    : arg) +
                               "'");
        }
        found->apply(options);
    }
    if (optind < argc)
        return usage_error(std::string("unexpected argument '") + argv[optind] + "'");

    if (!options.window) {
        if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
            std::fputs(
                "quimble: this game needs a terminal (standard input and output must both be "
                "one)\n",
                stderr);
            return 1;
        }
        if (const auto reason =
                quimble::unusable_terminal_reason(quimble::read_terminfo_from_environment())) {
            std::fprintf(stderr, "quimble: %s (try --window)\n", reason->c_str());
            return 1;
        }
    }
    // The back end gives the terminal back as it unwinds, so these can speak plainly.
    try {
        return play(options);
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
