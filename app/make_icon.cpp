// quimble-icon: the program's icon, a block of cells of a picture drawn by the window's
// page renderer, on a transparent square, at one size.
//
//     quimble-icon [--maskable] PICTURE ROW COLUMN ROWS COLUMNS SIZE OUT.png|OUT.h
//
// OUT.h is the same pixels as a C++ table (0xAARRGGBB) for the window to show.
//
// The black around the cells' drawing (reached from the block's edge) becomes
// transparent; the square is then averaged down (or up) to SIZE x SIZE pixels.
// --maskable keeps the black and puts the block in the middle 60 % of a black square,
// inside the circle a launcher's mask always leaves (a web app's maskable icon).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/palette.h"
#include "frontend/window/page_renderer.h"
#include "frontend/window/png_file.h"
#include "tools/picture_file.h"

using namespace quimble;

namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0-1
};

// The block of cells (1-based, as the picture counts them) and the icon's side.
struct Request {
    int row, column, rows, columns, size;
};

std::optional<Request> request_of(char** argv) {
    const Request r{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6])};
    if (r.row < 1 || r.column < 1 || r.rows < 1 || r.columns < 1 || r.row + r.rows > 26 ||
        r.column + r.columns > 81 || r.size < 1 || r.size > 1024)
        return std::nullopt;
    return r;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "quimble-icon: %s\n", message.c_str());
    return 1;
}

std::size_t index(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

// The block's pixels as the window draws the picture in its first colours, w x h of
// them; throws PictureFileError.
struct Block {
    std::vector<std::uint32_t> pixels;
    int w, h;
    std::uint32_t black;
};
Block draw_block(const char* picture, const Request& r) {
    TextScreen screen;
    std::vector<std::string> warnings;
    screen.store_bytes(0, load_picture(picture, warnings));
    // Block, shade and box characters are always drawn by our own code: no font is needed.
    const CellFont font = make_cell_font(nullptr);
    Display display{screen, {}, true};
    for (std::size_t i = 0; i < display.colours.size(); ++i)
        display.colours[i] = ega_rgb(Palette::initial_entries[i]);
    std::vector<std::uint32_t> page(page_pixels);
    render_page(display, font, page);

    const int x0 = (r.column - 1) * cell_width_px, y0 = (r.row - 1) * glyph_height;
    Block block{{}, r.columns * cell_width_px, r.rows * glyph_height, argb_of(display.colours[0])};
    block.pixels.reserve(index(0, block.h, block.w));
    for (int y = 0; y < block.h; ++y)
        for (int x = 0; x < block.w; ++x)
            block.pixels.push_back(page[index(x0 + x, y0 + y, page_width_px)]);
    return block;
}

// Transparent: black reached from the block's edge.
std::vector<bool> transparent(const Block& b) {
    std::vector<bool> clear(b.pixels.size(), false);
    std::vector<std::pair<int, int>> todo;
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= b.w || y >= b.h) return;
        auto&& c = clear[index(x, y, b.w)];
        if (c || b.pixels[index(x, y, b.w)] != b.black) return;
        c = true;
        todo.emplace_back(x, y);
    };
    for (int x = 0; x < b.w; ++x) visit(x, 0), visit(x, b.h - 1);
    for (int y = 0; y < b.h; ++y) visit(0, y), visit(b.w - 1, y);
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    return clear;
}

// The block centred on a square of `side` pixels filled with `background`.
std::vector<Rgba> centred(const Block& b, const std::vector<bool>& clear, int side,
                          Rgba background) {
    std::vector<Rgba> square(index(0, side, side), background);
    for (int y = 0; y < b.h; ++y) {
        for (int x = 0; x < b.w; ++x) {
            if (clear[index(x, y, b.w)]) continue;
            const std::uint32_t p = b.pixels[index(x, y, b.w)];
            square[index(x + (side - b.w) / 2, y + (side - b.h) / 2, side)] = {
                ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0, 1.0};
        }
    }
    return square;
}

// Each output pixel (0xAARRGGBB) the average of the square's area it covers.
std::vector<std::uint32_t> averaged(const std::vector<Rgba>& square, int side, int size) {
    const double step = static_cast<double>(side) / size;
    const auto byte = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0));
    };
    std::vector<std::uint32_t> out(index(0, size, size));
    for (int oy = 0; oy < size; ++oy) {
        for (int ox = 0; ox < size; ++ox) {
            Rgba sum;
            double area = 0;
            for (int sy = static_cast<int>(oy * step);
                 sy < std::min(side, static_cast<int>((oy + 1) * step + 1)); ++sy) {
                const double hy =
                    std::min<double>(sy + 1, (oy + 1) * step) - std::max<double>(sy, oy * step);
                if (hy <= 0) continue;
                for (int sx = static_cast<int>(ox * step);
                     sx < std::min(side, static_cast<int>((ox + 1) * step + 1)); ++sx) {
                    const double wx =
                        std::min<double>(sx + 1, (ox + 1) * step) - std::max<double>(sx, ox * step);
                    if (wx <= 0) continue;
                    const Rgba& s = square[index(sx, sy, side)];
                    const double weight = wx * hy;
                    sum.r += s.r * weight, sum.g += s.g * weight, sum.b += s.b * weight;
                    sum.a += s.a * weight;
                    area += weight;
                }
            }
            const double a = sum.a / area;
            out[index(ox, oy, size)] = byte(a) << 24 | byte(a > 0 ? sum.r / sum.a : 0) << 16 |
                                       byte(a > 0 ? sum.g / sum.a : 0) << 8 |
                                       byte(a > 0 ? sum.b / sum.a : 0);
        }
    }
    return out;
}

void write_table(std::ofstream& file, const std::vector<std::uint32_t>& icon, int size) {
    file << "// Made by quimble-icon at build time: the window's icon, 0xAARRGGBB.\n"
            "#pragma once\n#include <cstdint>\n"
         << "inline constexpr int window_icon_size = " << size << ";\n"
         << "inline constexpr std::uint32_t window_icon[] = {";
    char hex[16];
    for (std::size_t i = 0; i < icon.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%08Xu,", static_cast<unsigned>(icon[i]));
        file << (i % 8 == 0 ? "\n    " : " ") << hex;
    }
    file << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc > 1 && std::string(argv[1]) == "--maskable";
    if (maskable) --argc, ++argv;
    if (argc != 8) {
        std::fputs(
            "usage: quimble-icon [--maskable] PICTURE ROW COLUMN ROWS COLUMNS SIZE "
            "OUT.png|OUT.h\n",
            stderr);
        return 2;
    }
    const auto request = request_of(argv);
    if (!request) return fail("the block of cells or the size is out of range");
    const std::string name = argv[7];
    try {
        const Block block = draw_block(argv[1], *request);
        // Maskable: the block's longer side is 60 % of the square's. The mask's safe circle
        // has a radius of 0.4 of the side; the icon's 90 x 128 pixel block reaches 0.37.
        const int side = maskable ? std::max(block.w, block.h) * 5 / 3 : std::max(block.w, block.h);
        const std::uint32_t k = block.black;
        const Rgba background = maskable ? Rgba{((k >> 16) & 0xFF) / 255.0,
                                                ((k >> 8) & 0xFF) / 255.0, (k & 0xFF) / 255.0, 1.0}
                                         : Rgba{};
        const std::vector<bool> clear =
            maskable ? std::vector<bool>(block.pixels.size(), false) : transparent(block);
        const std::vector<std::uint32_t> icon =
            averaged(centred(block, clear, side, background), side, request->size);
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        if (name.ends_with(".h")) {
            write_table(file, icon, request->size);
        } else {
            const auto png = encode_png(icon, request->size, request->size, PngChannels::rgba);
            file.write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
        }
        file.close();
        if (!file) return fail(name + ": cannot be written");
    } catch (const PictureFileError& e) {
        return fail(e.what());
    } catch (const std::runtime_error& e) {
        return fail(name + ": " + e.what());
    }
    return 0;
}
