// quimble-screenshot: a screen image (or a picture source) as a PNG, drawn exactly as
// the game's window draws the page.
//
//     quimble-screenshot PICTURE OUT.png [--hidden] [--scale N]
//
// --hidden shows blinking characters in their hidden phase; --scale N makes each
// pixel N x N. Every failure is one line on standard error and exit status 1.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/palette.h"
#include "console/screen_image.h"
#include "frontend/window/page_renderer.h"
#include "frontend/window/png_file.h"
#include "tools/picture_source.h"

using namespace quimble;

namespace {

constexpr std::string_view usage =
    "usage: quimble-screenshot PICTURE OUT.png [--hidden] [--scale N]\n"
    "A PICTURE whose name ends in .txt is a picture source, anything else a "
    "screen image.\n";
constexpr std::uintmax_t max_input_bytes = 16u << 20;

int fail(const std::string& message) {
    std::fprintf(stderr, "quimble-screenshot: %s\n", message.c_str());
    return 1;
}

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
               std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path.string() + ": no such file";
        return false;
    }
    if (std::filesystem::file_size(path, ec) > max_input_bytes) {
        error = path.string() + ": too large for a picture";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        error = path.string() + ": cannot be read";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> names;
    bool hidden = false;
    int scale = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--hidden") {
            hidden = true;
        } else if (arg == "--scale" && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
            if (scale < 1 || scale > 8) return fail("--scale takes 1 to 8");
        } else if (arg == "--help") {
            std::fputs(usage.data(), stdout);
            return 0;
        } else if (arg.starts_with("--")) {
            return fail("unknown option '" + std::string(arg) + "'");
        } else {
            names.push_back(arg);
        }
    }
    if (names.size() != 2) {
        std::fputs(usage.data(), stderr);
        return 1;
    }

    const std::filesystem::path in_path(names[0]);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_file(in_path, bytes, error)) return fail(error);
    TextScreen screen;
    if (in_path.extension() == ".txt") {
        Page page{};
        if (!compile_picture(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), page,
                error)) {
            return fail(in_path.string() + ": " + error);
        }
        screen.store_bytes(0, page);
    } else if (const ImageResult result = apply_screen_image(bytes, screen); result != 0) {
        return fail(in_path.string() + ": not a whole screen image (error " +
                    std::to_string(result) + ")");
    }

    std::string note;
    const CellFont font = load_cell_font(note);
    if (!note.empty()) std::fprintf(stderr, "quimble-screenshot: %s\n", note.c_str());
    Display display{screen, {}, !hidden};
    for (std::size_t i = 0; i < display.colours.size(); ++i) {
        display.colours[i] = ega_rgb(Palette::initial_entries[i]);
    }
    std::vector<std::uint32_t> pixels(page_pixels);
    render_page(display, font, pixels);
    if (scale > 1) {
        std::vector<std::uint32_t> scaled(page_pixels * static_cast<std::size_t>(scale * scale));
        scale_pixels(pixels, scale, scaled);
        pixels.swap(scaled);
    }
    const std::vector<std::uint8_t> png =
        encode_png(pixels, page_width_px * scale, page_height_px * scale);
    std::ofstream out(std::string(names[1]), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) return fail(std::string(names[1]) + ": cannot be written");
    return 0;
}
