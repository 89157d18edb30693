// quimble-picture: makes, takes apart, converts and shows the game's screen pictures.
//
// Every failure is one line on standard error and exit status 1 (2 for a wrong command
// or number of arguments); a bad input file is never a crash.
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_image.h"
#include "console/utf8.h"
#include "tools/art_import.h"
#include "tools/picture_file.h"
#include "tools/picture_show.h"
#include "tools/picture_source.h"

namespace fs = std::filesystem;
using namespace quimble;

namespace {

struct Failure {
    std::string message;
};
// A wrong command or number of arguments: exit status 2, as for any misused command.
struct Misuse {
    std::string message;
};

constexpr std::string_view usage =
    "usage: quimble-picture compile SOURCE IMAGE      picture source -> screen image\n"
    "       quimble-picture decompile IMAGE SOURCE    screen image -> picture source\n"
    "       quimble-picture import ART SOURCE         .ANS, .BIN or .XB art -> picture source\n"
    "       quimble-picture export PICTURE ART.BIN    screen image or source -> .BIN\n"
    "       quimble-picture show PICTURE              shows it in the terminal; any key ends\n"
    "       quimble-picture --help | --version\n"
    "A PICTURE whose name ends in .txt is a picture source, anything else a screen image.\n"
    "SOURCE or IMAGE may be - for standard output.\n";

const std::string_view format_comment =
    "\n"
    "[glyphs]: 25 lines of code page 437 glyphs written as Unicode; a short line\n"
    "  ends in blanks; \u2400 is byte 0.\n"
    "[colours]: 25 lines of cells, two hex digits each: foreground 0-F, then\n"
    "  background 0-7 (8-F: that background less 8, with the character blinking).\n"
    "  A short line repeats its last cell to the end of the row.\n"
    "Build: quimble-picture compile THIS-FILE IMAGE";

void write_file(const std::string& name, std::string_view bytes) {
    if (name == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;  // run() checks standard output at the end
    }
    write_output_file(name, bytes);
}

void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    write_file(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// One line on stderr, with the control bytes of the file names and texts in it escaped.
void say(const std::string& what) {
    std::cerr << "quimble-picture: " << printable(what) << '\n';
}

void warn(const fs::path& path, std::string_view what) {
    say("warning: " + path.string() + ": " + std::string(what));
}

// A screen image, or with `any` also a picture source, its warnings on standard error.
Page load(const fs::path& path, bool any) {
    std::vector<std::string> warnings;
    const Page page = any ? load_picture(path, warnings) : load_image_file(path, warnings);
    for (const std::string& warning : warnings) warn(path, warning);
    return page;
}

int run(const std::vector<std::string>& args) {
    const auto need = [&](std::size_t count) {
        if (args.size() != count + 1)
            throw Misuse{"wrong number of arguments for '" + args.at(0) + "'"};
    };
    const std::string& command = args.at(0);
    if (command == "compile") {
        need(2);
        const Page page = load_source_file(args[1]);
        write_file(args[2], make_screen_image(page));
    } else if (command == "decompile") {
        need(2);
        const Page page = load(args[1], false);
        const std::string comment = "Screen picture, decompiled from " +
                                    fs::path(args[1]).filename().string() + "." +
                                    std::string(format_comment);
        write_file(args[2], decompile_picture(page, comment));
    } else if (command == "import") {
        need(2);
        const fs::path art = args[1];
        std::vector<std::string> warnings;
        const Page page = import_art_file(art, warnings);
        for (const auto& warning : warnings) warn(art, warning);
        const std::string comment = "Screen picture, imported from " + art.filename().string() +
                                    "." + std::string(format_comment);
        write_file(args[2], decompile_picture(page, comment));
    } else if (command == "export") {
        need(2);
        write_file(args[2], export_bin(load(args[1], true)));
    } else if (command == "show") {
        need(1);
        const Page page = load(args[1], true);
        std::string error;
        if (!show_picture(page, error)) throw Failure{error};
    } else if (command == "help" || command == "--help" || command == "-h") {
        std::cout << usage;
    } else if (command == "--version" || command == "-V") {
        std::cout << "quimble-picture " QUIMBLE_VERSION "\n";
    } else {
        throw Misuse{"unknown command '" + command + "'"};
    }
    // Help, a version or a picture that did not all reach standard output is a failure.
    std::cout.flush();
    if (const std::string error = standard_output_error(); !error.empty()) throw Failure{error};
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) throw Misuse{"no command given"};
        return run(args);
    } catch (const Misuse& misuse) {
        say(misuse.message + " (try 'quimble-picture --help')");
        return 2;
    } catch (const Failure& failure) {
        say(failure.message);
    } catch (const std::exception& e) {
        say(e.what());
    }
    return 1;
}
