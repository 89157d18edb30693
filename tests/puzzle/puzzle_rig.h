// A console on the headless back end with a fixed local time, tones recorded as the
// console schedules them, and helpers to read the puzzle screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "frontend/headless/headless_backend.h"
#include "game/screens.h"
#include "tests/fixtures/recording_sink.h"

namespace quimble::testing {

struct Rig {
    explicit Rig(LocalTime reading = {12, 0, 0, 0}) : clock(reading) {}

    VirtualClock clock;
    HeadlessBackend backend{clock};
    RecordingSink audio;
    Console console{clock, backend, &audio};
    Game game{console, {}};

    Cell cell(int row, int column) const { return console.screen().cell(row, column); }
    // The characters of a row from `column`, `length` of them.
    std::string text(int row, int column, int length) const;
};

// The colour of tile k (1-5) in the tile row starting at screen row `row`: 'g' green,
// 'b' brown, '.' light grey, 'e' the dark grey empty tile, '?' anything else or a tile
// whose 15 cells do not share one attribute.
char tile_colour(const Rig& rig, int row, int k);
// The five tile colours of a tile row, left to right.
std::string tile_colours(const Rig& rig, int row);
// The five letters in the middles of a tile row.
std::string tile_letters(const Rig& rig, int row);

// A local time from which a puzzle started on a fresh console draws `word` (upper case).
LocalTime reading_for(std::string_view word);

}  // namespace quimble::testing
