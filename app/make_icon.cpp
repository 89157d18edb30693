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
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/palette.h"
#include "frontend/window/page_renderer.h"
#include "tools/picture_file.h"

using namespace quimble;

namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0-1
};

int fail(const std::string& message) {
    std::fprintf(stderr, "quimble-icon: %s\n", message.c_str());
    return 1;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// 8-bit RGBA, no interlace.
std::vector<std::uint8_t> encode_rgba_png(const std::vector<std::array<std::uint8_t, 4>>& px,
                                          int size) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < size; ++x) {
            const auto& p = px[static_cast<std::size_t>(y * size + x)];
            raw.insert(raw.end(), p.begin(), p.end());
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packed_size);
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(size));
    put_u32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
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
    const int row = std::atoi(argv[2]), column = std::atoi(argv[3]);
    const int rows = std::atoi(argv[4]), columns = std::atoi(argv[5]), size = std::atoi(argv[6]);
    if (row < 1 || column < 1 || rows < 1 || columns < 1 || row + rows > 26 ||
        column + columns > 81 || size < 1 || size > 1024)
        return fail("the block of cells or the size is out of range");

    TextScreen screen;
    try {
        std::vector<std::string> warnings;
        screen.store_bytes(0, load_picture(argv[1], warnings));
    } catch (const PictureFileError& e) {
        return fail(e.what());
    }
    // Block, shade and box characters are always drawn by our own code: no font is needed.
    const CellFont font = make_cell_font(nullptr);
    Display display{screen, {}, true};
    for (std::size_t i = 0; i < display.colours.size(); ++i)
        display.colours[i] = ega_rgb(Palette::initial_entries[i]);
    std::vector<std::uint32_t> page(page_pixels);
    render_page(display, font, page);

    const int cell_w = page_width_px / 80, cell_h = page_height_px / 25;
    const int x0 = (column - 1) * cell_w, y0 = (row - 1) * cell_h;
    const int w = columns * cell_w, h = rows * cell_h;
    // Maskable: the block's longer side is 60 % of the square's. The mask's safe circle
    // has a radius of 0.4 of the side; the icon's 90 x 128 pixel block reaches 0.37.
    const int side = maskable ? std::max(w, h) * 5 / 3 : std::max(w, h);
    const std::uint32_t black = argb_of(display.colours[0]);

    // Transparent: black reached from the block's edge.
    std::vector<bool> clear(static_cast<std::size_t>(w * h), false);
    std::vector<std::pair<int, int>> todo;
    const auto at = [&](int x, int y) {
        return page[static_cast<std::size_t>((y0 + y) * page_width_px + x0 + x)];
    };
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        auto&& c = clear[static_cast<std::size_t>(y * w + x)];
        if (c || at(x, y) != black) return;
        c = true;
        todo.emplace_back(x, y);
    };
    if (!maskable) {
        for (int x = 0; x < w; ++x) visit(x, 0), visit(x, h - 1);
        for (int y = 0; y < h; ++y) visit(0, y), visit(w - 1, y);
    }
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }

    // The block centred on a transparent (or, maskable, black) square.
    const Rgba background = maskable
                                ? Rgba{((black >> 16) & 0xFF) / 255.0,
                                       ((black >> 8) & 0xFF) / 255.0, (black & 0xFF) / 255.0, 1.0}
                                : Rgba{};
    std::vector<Rgba> square(static_cast<std::size_t>(side * side), background);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (clear[static_cast<std::size_t>(y * w + x)]) continue;
            const std::uint32_t p = at(x, y);
            square[static_cast<std::size_t>((y + (side - h) / 2) * side + x + (side - w) / 2)] = {
                ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0, 1.0};
        }
    }

    // Each output pixel the average of the square's area it covers.
    const double step = static_cast<double>(side) / size;
    std::vector<std::array<std::uint8_t, 4>> out(static_cast<std::size_t>(size * size));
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
                    const Rgba& s = square[static_cast<std::size_t>(sy * side + sx)];
                    const double weight = wx * hy;
                    sum.r += s.r * weight, sum.g += s.g * weight, sum.b += s.b * weight;
                    sum.a += s.a * weight;
                    area += weight;
                }
            }
            auto& o = out[static_cast<std::size_t>(oy * size + ox)];
            const double a = sum.a / area;
            const auto byte = [](double v) {
                return static_cast<std::uint8_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0));
            };
            o = {byte(a > 0 ? sum.r / sum.a : 0), byte(a > 0 ? sum.g / sum.a : 0),
                 byte(a > 0 ? sum.b / sum.a : 0), byte(a)};
        }
    }

    const std::string name = argv[7];
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    if (name.ends_with(".h")) {
        file << "// Made by quimble-icon at build time: the window's icon, 0xAARRGGBB.\n"
                "#pragma once\n#include <cstdint>\n"
             << "inline constexpr int window_icon_size = " << size << ";\n"
             << "inline constexpr std::uint32_t window_icon[] = {";
        char hex[16];
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto& p = out[i];
            std::snprintf(hex, sizeof hex, "0x%02X%02X%02X%02Xu,", p[3], p[0], p[1], p[2]);
            file << (i % 8 == 0 ? "\n    " : " ") << hex;
        }
        file << "\n};\n";
    } else {
        const std::vector<std::uint8_t> png = encode_rgba_png(out, size);
        file.write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    file.close();
    if (!file) return fail(std::string(argv[7]) + ": cannot be written");
    return 0;
}
