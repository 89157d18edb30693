// A screen-image file of any content: the loader copies exactly the header's bytes
// that reach the text page and nothing else, and the page it leaves, drawn by the
// terminal renderer in both blink phases (what the terminal can do chosen by the
// input), sends no control byte to the terminal other than the renderer's own sequences.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "console/error.h"
#include "console/palette.h"
#include "console/screen_image.h"
#include "frontend/terminal/renderer.h"
#include "fuzz/terminal_output.h"

namespace {

using namespace quimble;

void require(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_image_loader: %s\n", what.c_str());
        std::abort();
    }
}

void check_output(const std::string& out, bool line_ends, const char* where,
                  bool line_drawing = false) {
    if (const std::string fault = terminal_output_fault(out, line_ends, line_drawing);
        !fault.empty()) {
        require(false, std::string(where) + ": " + fault);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    TextScreen screen;
    const TextScreen fresh;
    const ImageResult result = apply_screen_image(file, screen);

    const auto header = parse_image_header(file);
    require(header.has_value() == (size >= image_header_bytes), "header parsed from a short file");
    if (!header) {
        require(result == error_number::bad_file_mode, "a short file is not Bad file mode");
        require(std::ranges::equal(screen.page(), fresh.page()), "a short file changed the page");
        return 0;
    }
    const std::size_t present = std::min<std::size_t>(header->length, size - image_header_bytes);
    require(result == (present < header->length ? error_number::bad_file_mode : 0),
            "wrong result for the data present");
    for (std::size_t i = 0; i < page_bytes; ++i) {
        const bool from_file = header->segment == text_page_segment && i >= header->offset &&
                               i - header->offset < present;
        const std::uint8_t want =
            from_file ? data[image_header_bytes + i - header->offset] : fresh.page()[i];
        if (screen.page()[i] != want) require(false, "page byte " + std::to_string(i) + " wrong");
    }

    std::array<Rgb, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = ega_rgb(Palette::initial_entries[i]);
    }
    // The marker byte, which the loader ignores, picks what the terminal can do.
    constexpr ColourMode modes[] = {ColourMode::truecolor, ColourMode::cube256, ColourMode::ansi16,
                                    ColourMode::palette};
    const TerminalTraits traits{modes[data[0] % 4], (data[0] & 4) != 0, (data[0] & 8) != 0,
                                (data[0] & 16) != 0, (data[0] & 32) != 0};
    Renderer renderer(traits, 30, 100);  // centred, with a border
    for (const bool blink_visible : {true, false}) {
        check_output(renderer.render(Frame{screen.page(), colours, blink_visible}), false, "page",
                     traits.line_drawing);
    }
    // The page filling the terminal: each frame may begin with an erase in its
    // commonest background.
    Renderer filling(traits);
    for (const bool blink_visible : {true, false}) {
        check_output(filling.render(Frame{screen.page(), colours, blink_visible}), false,
                     "page filling the terminal", traits.line_drawing);
    }
    // In parts, as a slow link takes it: each part stands on its own.
    Renderer in_parts(traits);
    const std::size_t budget = 64 + std::size_t{data[3]} * 8;
    for (int part = 0; part < 2; ++part) {
        check_output(in_parts.render(Frame{screen.page(), colours, part == 0}, budget), false,
                     "a part of a page", traits.line_drawing);
    }
    renderer.resize(24, 80);  // too small: the notice
    check_output(renderer.render(Frame{screen.page(), colours, true}), false, "notice",
                 traits.line_drawing);
    // What stays on the main screen, with the cursor at a place the data choose.
    const int row = 1 + data[1] % 25;
    const int column = 1 + data[2] % 81;
    check_output(main_screen_text(Frame{screen.page(), colours, true}, row, column, traits), true,
                 "main screen");
    return 0;
}
