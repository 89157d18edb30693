// quimble-screenshot: a screen image (or a picture source) as a PNG, drawn exactly as
// the game's window draws the page: 720 x 400, 9 x 16 pixels a cell.
//
//     quimble-screenshot PICTURE OUT.png [--hidden] [--high-contrast]
//                        [--scale N | --window WxH]
//
// --hidden shows blinking characters in their hidden phase; --high-contrast the colours
// of the game's --high-contrast; --scale N makes each pixel N x N; --window WxH shows
// the page as a window of that size does (4:3, letterboxed, sharp bilinear). Every
// failure is one line on standard error and exit status 1; a wrong option or number
// of arguments is exit status 2.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/palette.h"
#include "console/utf8.h"
#include "frontend/window/page_renderer.h"
#include "frontend/window/png_file.h"
#include "frontend/window/sharp_scale.h"
#include "tools/picture_file.h"

using namespace quimble;

namespace {

constexpr std::string_view usage =
    "usage: quimble-screenshot PICTURE OUT.png [--hidden] [--high-contrast]\n"
    "                          [--scale N | --window WxH]\n"
    "       quimble-screenshot --help | --version\n"
    "A PICTURE whose name ends in .txt is a picture source, anything else a "
    "screen image.\n";

// One line on stderr, with the control bytes of the file names and texts in it escaped.
void say(const std::string& what) {
    std::fprintf(stderr, "quimble-screenshot: %s\n", printable(what).c_str());
}

int fail(const std::string& message) {
    say(message);
    return 1;
}

int misuse(const std::string& message) {
    say(message + " (try 'quimble-screenshot --help')");
    return 2;
}

// Help or version written: 0, or 1 with one line when standard output did not take it.
int output_status() {
    const std::string error = standard_output_error();
    return error.empty() ? 0 : fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> names;
    bool hidden = false;
    bool high_contrast = false;
    int scale = 1;
    int window_width = 0;
    int window_height = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--hidden") {
            hidden = true;
        } else if (arg == "--scale") {
            if (i + 1 == argc) return misuse("--scale needs a number");
            scale = std::atoi(argv[++i]);
            if (scale < 1 || scale > 8) return misuse("--scale takes 1 to 8");
        } else if (arg == "--window") {
            if (i + 1 == argc) return misuse("--window needs a size");
            const std::string size = argv[++i];
            char x = 0;
            char rest = 0;
            if (std::sscanf(size.c_str(), "%d%c%d%c", &window_width, &x, &window_height, &rest) !=
                    3 ||
                x != 'x' || window_width < 1 || window_height < 1 || window_width > 8192 ||
                window_height > 8192) {
                return misuse("--window takes a size such as 1000x700 (at most 8192x8192)");
            }
        } else if (arg == "--high-contrast") {
            high_contrast = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage.data(), stdout);
            return output_status();
        } else if (arg == "--version" || arg == "-V") {
            std::puts("quimble-screenshot " QUIMBLE_VERSION);
            return output_status();
        } else if (arg.starts_with("-") && arg != "-") {
            return misuse("unknown option '" + std::string(arg) + "'");
        } else {
            names.push_back(arg);
        }
    }
    if (names.size() != 2) return misuse("takes a PICTURE and an OUT.png");

    TextScreen screen;
    try {
        std::vector<std::string> warnings;
        screen.store_bytes(0, load_picture(std::filesystem::path(names[0]), warnings));
        for (const std::string& warning : warnings) {
            say("warning: " + std::string(names[0]) + ": " + warning);
        }
    } catch (const PictureFileError& e) {
        return fail(e.what());
    }

    std::string note;
    const CellFont font = load_cell_font(note);
    if (!note.empty()) say(note);
    Display display{screen, {}, !hidden};
    for (std::size_t i = 0; i < display.colours.size(); ++i) {
        display.colours[i] = shown_rgb(Palette::initial_entries[i], high_contrast);
    }
    std::vector<std::uint32_t> page(page_pixels);
    render_page(display, font, page);

    // Whole multiples come out exactly as nearest-neighbour enlarging; a window size
    // as the window shows it.
    const int width = window_width > 0 ? window_width : page_width_px * scale;
    const int height = window_height > 0 ? window_height : page_height_px * scale;
    const PixelRect area =
        window_width > 0 ? letterbox(width, height) : PixelRect{0, 0, width, height};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF000000u);
    SharpScaler scaler(page_width_px, page_height_px, area.w, area.h);
    scaler.scale(page, {}, pixels.data() + static_cast<std::size_t>(area.y) * width + area.x,
                 static_cast<std::size_t>(width));
    const std::vector<std::uint8_t> png = encode_png(pixels, width, height);
    try {
        write_output_file(std::filesystem::path(names[1]),
                          {reinterpret_cast<const char*>(png.data()), png.size()});
    } catch (const PictureFileError& e) {
        return fail(e.what());
    }
    return 0;
}
