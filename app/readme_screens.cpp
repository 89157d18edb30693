// quimble-readme-screens: the five screens of the README, each a moment of a real game
// played from a script on the headless back end, drawn by the window's page renderer.
//
//     quimble-readme-screens PICTURES OUT_DIR
//
// Writes title.png, questions.png, puzzle.png, win.png and loss.png into OUT_DIR and
// exits 1 when any of them differs from the file that was there (so a run that changes
// nothing passes, and a stale committed picture is caught).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "frontend/headless/headless_backend.h"
#include "frontend/window/page_renderer.h"
#include "frontend/window/png_file.h"
#include "game/screens.h"
#include "game/word_list.h"

namespace fs = std::filesystem;
using namespace quimble;
using namespace std::chrono_literals;

namespace {

// Every run starts at the same time of day, so it draws the same secret word.
constexpr LocalTime start_reading{20, 15, 0, 0};

struct Run {
    VirtualClock clock{start_reading};
    HeadlessBackend backend{clock};
    Console console;
    Game game;
    explicit Run(const fs::path& pictures)
        : console(clock, backend, nullptr, ConsoleOptions{.image_folders = {pictures}}),
          game{console, {}} {}
    // Plays until the script has no key left and the game has waited a while for one.
    void play() {
        backend.set_idle_limit(20s);
        try {
            run_game(game);
        } catch (const ScriptEnded&) {
        }
    }
};

std::string text_at(const Snapshot& shot, int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) {
        out += static_cast<char>(shot.page[static_cast<std::size_t>((row - 1) * 80 + c - 1) * 2]);
    }
    return out;
}

// The first snapshot that shows what is wanted, or the last with `last`.
const Snapshot* find_moment(const Run& run, const std::function<bool(const Snapshot&)>& wanted,
                            bool last) {
    const auto& shots = run.backend.snapshots();
    if (last) {
        const auto found = std::find_if(shots.rbegin(), shots.rend(), wanted);
        return found == shots.rend() ? nullptr : &*found;
    }
    const auto found = std::find_if(shots.begin(), shots.end(), wanted);
    return found == shots.end() ? nullptr : &*found;
}

// A guess that shows all three tile colours against `secret`, from the game's own list.
std::vector<std::string> telling_guesses(const std::string& secret, std::size_t count) {
    std::vector<std::string> out;
    for (std::string_view w : embedded_words) {
        std::string word(w);
        std::transform(word.begin(), word.end(), word.begin(), ::toupper);
        if (word.size() != 5 || word == secret || word == "EIND") continue;
        int right = 0, elsewhere = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            if (word[i] == secret[i])
                ++right;
            else if (secret.find(word[i]) != std::string::npos)
                ++elsewhere;
        }
        if (right >= 1 && elsewhere >= 1 && right + elsewhere < 5) out.push_back(word);
        if (out.size() == count) break;
    }
    return out;
}

std::vector<std::uint8_t> png_of(const Snapshot& shot, const CellFont& font) {
    TextScreen screen;
    screen.store_bytes(0, shot.page);
    const Display display{screen, shot.colours, shot.blink_visible};
    std::vector<std::uint32_t> pixels(page_pixels);
    render_page(display, font, pixels);
    return encode_png(pixels, page_width_px, page_height_px);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: quimble-readme-screens PICTURES OUT_DIR\n", stderr);
        return 2;
    }
    const fs::path pictures = argv[1], out_dir = argv[2];
    std::string note;
    const CellFont font = load_cell_font(note);
    if (!note.empty()) std::fprintf(stderr, "quimble-readme-screens: %s\n", note.c_str());

    // A first puzzle tells the word this time of day draws.
    Run first(pictures);
    first.backend.type("p");
    first.play();
    const std::string secret = first.game.state.secret_word;
    const std::vector<std::string> guesses = telling_guesses(secret, 2);

    struct Shot {
        const char* name;
        std::function<void(HeadlessBackend&)> script;
        std::function<bool(const Snapshot&)> wanted;
        bool last = false;  // the last moment that shows it, not the first
    };
    // Blinking texts are shown in their visible phase.
    const auto visible = [](const Snapshot& s) { return s.blink_visible; };
    const auto any = [](const Snapshot&) { return true; };
    const Shot shots[] = {
        {"title", [](HeadlessBackend&) {}, visible, true},
        {"questions",
         [](HeadlessBackend& b) { b.press(KeyEvent::special(scan_code::function_key(1))); },
         visible, true},
        {"puzzle",
         [&](HeadlessBackend& b) {
             b.type("p");
             for (const std::string& g : guesses) b.type(g + "\r");
             b.type(secret.substr(0, 2));
         },
         any, true},
        {"win",
         [&](HeadlessBackend& b) {
             b.type("p");
             for (const std::string& g : guesses) b.type(g + "\r");
             b.type(secret + "\r");
         },
         [](const Snapshot& s) {
             return s.blink_visible && text_at(s, 18, 28, 24) == "PRESS ANY KEY TO GO BACK";
         }},
        {"loss",
         [&](HeadlessBackend& b) {
             b.type("p");
             for (int i = 0; i < 6; ++i) b.type((i < 2 ? guesses[i] : std::string("QQQQQ")) + "\r");
         },
         [&](const Snapshot& s) {
             return s.blink_visible && text_at(s, 25, 14, 12) == "SORRY, YOU D" &&
                    text_at(s, 24, 76, 5) == secret;
         }},
    };

    bool changed = false;
    fs::create_directories(out_dir);
    for (const Shot& shot : shots) {
        Run run(pictures);
        shot.script(run.backend);
        run.play();
        const Snapshot* moment = find_moment(run, shot.wanted, shot.last);
        if (moment == nullptr) {
            std::fprintf(stderr, "quimble-readme-screens: %s: the screen never showed\n",
                         shot.name);
            return 1;
        }
        const std::vector<std::uint8_t> png = png_of(*moment, font);
        const fs::path path = out_dir / (std::string(shot.name) + ".png");
        std::ifstream old_file(path, std::ios::binary);
        const std::vector<std::uint8_t> old((std::istreambuf_iterator<char>(old_file)), {});
        if (old == png) continue;
        changed = true;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out) {
            std::fprintf(stderr, "quimble-readme-screens: %s: cannot be written\n", path.c_str());
            return 1;
        }
        std::printf("%s: %s\n", path.c_str(), old.empty() ? "new" : "changed, rewritten");
    }
    return changed ? 1 : 0;
}
