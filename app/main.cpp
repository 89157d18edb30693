// The game in the terminal (or with --window in a window of its own), with the
// speaker's tones through the sound card.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/data_folder.h"
#include "console/console.h"
#include "console/utf8.h"
#include "frontend/announce/announce_file.h"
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
    std::string announce_path;  // empty: no sentences written
    std::optional<quimble::Duration> idle_exit;
};

// The longest --idle-exit: a day.
constexpr double idle_exit_max_minutes = 24 * 60;

// One row per option: the getopt_long entry, its line in --help, and what it does.
// Adding an option is adding a row. An option with a value names it in `value` and
// its apply() answers what is wrong with the value, or nullptr.
struct OptionRow {
    const char* name;
    char letter;
    const char* value;  // the name of its argument in --help; nullptr: it takes none
    const char* help;
    const char* (*apply)(Options&, const char* value);
};

const char* set_idle_exit(Options& o, const char* text) {
    char* end = nullptr;
    const double minutes = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(minutes) || minutes <= 0 ||
        minutes > idle_exit_max_minutes)
        return "needs a number of minutes greater than 0 and at most 1440";
    o.idle_exit = std::chrono::duration_cast<quimble::Duration>(
        std::chrono::duration<double, std::ratio<60>>(minutes));
    return nullptr;
}
constexpr OptionRow option_rows[] = {
    {"terminal", 't', nullptr, "play in this terminal (the default)",
     [](Options& o, const char*) -> const char* { o.window = false; return nullptr; }},
    {"window", 'w', nullptr, "play in a window of its own",
     [](Options& o, const char*) -> const char* { o.window = true; return nullptr; }},
    {"mute", 'm', nullptr, "play without sound",
     [](Options& o, const char*) -> const char* { o.mute = true; return nullptr; }},
    {"high-contrast", 'c', nullptr,
     "show green as orange and brown as light blue, for\n"
     "                       red-green colour blindness (the words stay: the title\n"
     "                       says GREEN and BROWN, the questions page White and\n"
     "                       orange)",
     [](Options& o, const char*) -> const char* { o.high_contrast = true; return nullptr; }},
    {"announce", 'a', "FILE",
     "write what the screen shows in sentences, one a line, to FILE\n"
     "                       (a FIFO that a speech tool reads, or a log); the game\n"
     "                       never waits for it",
     [](Options& o, const char* value) -> const char* { o.announce_path = value; return nullptr; }},
    {"idle-exit", 'i', "MINUTES",
     "end the game with \" Bye-bye!\" when no key has come for MINUTES\n"
     "                       (a host's setting; 0.5 is half a minute)",
     set_idle_exit},
    {"help", 'h', nullptr, "show this help and exit", nullptr},
    {"version", 'V', nullptr, "show the version and exit", nullptr},
};

void print_usage() {
    std::fputs(
        "Usage: quimble [OPTION]...\n"
        "A five-letter word-guessing game for the 80 x 25 colour text screen.\n\n",
        stdout);
    for (const OptionRow& row : option_rows) {
        const std::string name =
            std::string(row.name) + (row.value ? std::string("=") + row.value : "");
        // A name too long for its column has the help on the line below.
        const char* gap = name.size() > 14 ? "\n                       " : " ";
        std::printf("  -%c, --%-14s%s%s\n", row.letter, name.c_str(), gap, row.help);
    }
    std::fputs(
        "\nKeys: any key on the title plays, F1 shows the questions, Esc quits.\n"
        "Exit status: 0 when the game ends, also after the report of a missing picture;\n"
        "1 when it cannot run here (no terminal, one that cannot move the cursor, no\n"
        "window, an --announce file that cannot be opened) or the terminal goes away;\n"
        "2 for a wrong option or an argument.\n",
        stdout);
}

// One line on stderr. What it names came from outside (the arguments, TERM, the locale,
// paths, the libraries), so its control bytes are escaped: none of it reaches the
// terminal as a command.
void say(const std::string& what) {
    std::fprintf(stderr, "quimble: %s\n", quimble::printable(what).c_str());
}

int usage_error(const std::string& what) {
    say(what + " (try 'quimble --help')");
    return 2;
}

// Help or version written: 0, or 1 with one line when standard output could not take
// it (a full disk, a closed output).
int output_status() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    say(std::string("standard output: cannot be written: ") + std::strerror(errno));
    return 1;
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
    say("picture " + error.file_name + ": " + std::string(quimble::error_message(error.number)) +
        " (looked in " + searched + ")");
}

int play(const Options& options, quimble::Announcer* announcer) {
    using namespace quimble;
    RealClock clock;
    std::unique_ptr<AudioSink> audio = options.mute ? nullptr : open_audio(clock);
    std::unique_ptr<Backend> backend;
    if (options.window) {
        auto w = std::make_unique<WindowBackend>(clock);
        w->set_icon(window_icon, window_icon_size);
        if (!w->font_note().empty()) say(w->font_note());
        backend = std::move(w);
    } else {
        backend = std::make_unique<TerminalBackend>(clock);
    }
    const std::vector<std::filesystem::path> folders = image_folders();
    Console console(clock, *backend, audio.get(),
                    ConsoleOptions{.image_folders = folders,
                                   .high_contrast = options.high_contrast,
                                   .idle_exit = options.idle_exit});
    console.set_announcer(announcer);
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
        longs.push_back(
            {row.name, row.value ? required_argument : no_argument, nullptr, row.letter});
        shorts += row.letter;
        if (row.value) shorts += ':';
    }
    longs.push_back({});
    opterr = 0;  // the one line below says it instead
    Options options;
    for (int c; (c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
        if (c == 'h') {
            print_usage();
            return output_status();
        }
        if (c == 'V') {
            std::puts("quimble " QUIMBLE_VERSION);
            return output_status();
        }
        const OptionRow* found = nullptr;
        for (const OptionRow& row : option_rows) {
            if (row.letter == (c == ':' ? optopt : c)) found = &row;
        }
        if (c == ':' && found != nullptr)
            return usage_error(std::string("option '--") + found->name + "' needs a value (" +
                               found->value + ")");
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
        if (const char* wrong = found->apply(options, optarg))
            return usage_error(std::string("option '--") + found->name + "' " + wrong);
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
            say(*reason + " (try --window)");
            return 1;
        }
    }
    // Opened before the screen is taken, so a path that cannot be written is said plainly.
    std::unique_ptr<quimble::AnnounceFile> announcer;
    if (!options.announce_path.empty()) {
        try {
            announcer = std::make_unique<quimble::AnnounceFile>(options.announce_path);
        } catch (const std::system_error& e) {
            say(std::string("--announce ") + e.what());
            return 1;
        }
    }
    // The back end gives the terminal back as it unwinds, so these can speak plainly.
    try {
        return play(options, announcer.get());
    } catch (const quimble::TerminalLost&) {
        return 1;
    } catch (const quimble::WindowClosed&) {
        return 0;  // closing the window is the player's way out
    } catch (const std::exception& e) {
        say(e.what());
        return 1;
    } catch (...) {
        std::fputs("quimble: stopped by an unexpected error\n", stderr);
        return 1;
    }
}
