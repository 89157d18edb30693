// A console on the headless back end with a virtual clock, screen images made in a
// temporary folder, and a sink that records every tone scheduled.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/audio_sink.h"
#include "console/console.h"
#include "frontend/headless/headless_backend.h"
#include "game/screens.h"
#include "tests/fixtures/page.h"
#include "tests/fixtures/recording_sink.h"

namespace quimble::testing {

// A page no other seed gives: printable characters and attributes that vary by cell.
inline Page pattern_page(int seed) {
    Page page;
    for (int n = 0; n < 2000; ++n) {
        page[2 * static_cast<std::size_t>(n)] =
            static_cast<std::uint8_t>(33 + (n * 7 + seed * 13) % 90);
        page[2 * static_cast<std::size_t>(n) + 1] =
            static_cast<std::uint8_t>((n * 5 + seed * 29) % 256);
    }
    return page;
}

class ImageFolder {
public:
    ImageFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "quimble-screens-XXXXXX");
        if (!mkdtemp(templ.data())) throw std::runtime_error("no temporary folder");
        path_ = templ;
    }
    ~ImageFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // A whole-screen image: FDh, segment B800h, offset 0, length 4000, then the page.
    void write(const std::string& name, const Page& page) const {
        std::ofstream out(path_ / name, std::ios::binary);
        const unsigned char header[7] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
        out.write(reinterpret_cast<const char*>(header), 7);
        out.write(reinterpret_cast<const char*>(page.data()), page_bytes);
    }
    void remove(const std::string& name) const { std::filesystem::remove(path_ / name); }
    // The eight pictures of a whole game, each a pattern page of its own.
    void write_game_pictures() const {
        write("QUIMBLE.SC1", pattern_page(30));
        write("quimble.SC2", pattern_page(31));
        for (int i = 1; i <= 6; ++i) write("win" + std::to_string(i) + ".bsv", pattern_page(i));
    }

private:
    std::filesystem::path path_;
};

// A tone as the sink sees it: the divisor of its frequency and its length in steps.
struct Tone {
    int divisor;
    int steps;
    friend bool operator==(const Tone&, const Tone&) = default;
};

inline void PrintTo(const Tone& t, std::ostream* os) {
    *os << "{divisor " << t.divisor << ", " << t.steps << " steps}";
}

// The tone play_tone(frequency, ticks) schedules: n = u + u/2 steps with u = ticks x 22.
inline Tone tone(int frequency_hz, int steps) {
    return {frequency_hz == 0 ? 18 : static_cast<int>(1193180 / frequency_hz), steps};
}

// The characters of `length` cells from (row, column), as bytes.
inline std::string row_text(const Page& page, int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c)
        out += static_cast<char>(cell_of(page, row, c).character);
    return out;
}

inline std::vector<Tone> heard(const RecordingSink& sink) {
    std::vector<Tone> out;
    for (const ScheduledTone& t : sink.tones) out.push_back({t.divisor, t.steps});
    return out;
}

inline ConsoleOptions options_for(const ImageFolder& folder) {
    ConsoleOptions options;
    options.image_folders = {folder.path()};
    // Long frames keep every palette change far apart from the next in virtual time.
    options.counting_pass = std::chrono::milliseconds(1);
    return options;
}

class ScreenTest : public ::testing::Test {
protected:
    ImageFolder folder;
    VirtualClock clock;
    HeadlessBackend backend{clock};
    RecordingSink sink;
    Console console{clock, backend, &sink, options_for(folder)};
    Game game{console, {}};
};

}  // namespace quimble::testing
