// quimble-web-font OUT.cpp: writes the window's cell font as C++ data, for the page.
//
// The font is the one the window would load here (a console font, with our own block
// and box drawings), so the page and the window show the same letters.
#include <cstdio>
#include <string>

#include "frontend/window/cell_font.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quimble-web-font OUT.cpp\n", stderr);
        return 1;
    }
    std::string note;
    const quimble::CellFont font = quimble::load_cell_font(note);
    if (!note.empty()) std::fprintf(stderr, "quimble-web-font: %s\n", note.c_str());
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs(
        "// Made by quimble-web-font from the console font; not edited by hand.\n"
        "#include \"frontend/web/built_in_font.h\"\n\n"
        "namespace quimble {\n\n"
        "CellFont built_in_cell_font() {\n"
        "    static constexpr std::array<Glyph, 256> glyphs{{\n",
        out);
    for (const auto& glyph : font.glyphs) {
        std::fputs("        {{", out);
        for (const auto row : glyph) std::fprintf(out, "%u,", static_cast<unsigned>(row));
        std::fputs("}},\n", out);
    }
    std::fprintf(out,
                 "    }};\n"
                 "    CellFont font;\n"
                 "    font.glyphs = glyphs;\n"
                 "    font.from_font = %d;\n"
                 "    return font;\n"
                 "}\n\n"
                 "}  // namespace quimble\n",
                 font.from_font);
    const bool ok = std::fclose(out) == 0;
    if (!ok) std::perror(argv[1]);
    return ok ? 0 : 1;
}
