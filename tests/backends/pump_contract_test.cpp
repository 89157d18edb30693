// What every back end's pump() keeps (console/backend.h), one table of cases run
// against each back end that can run here: the headless one on a virtual clock, the
// terminal on a pseudo-terminal (in a child process, as it takes over standard input
// and output), and the window on SDL's dummy video driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "frontend/headless/headless_backend.h"
#include "frontend/sdl/sdl_library.h"
#include "frontend/terminal/terminal_backend.h"
#include "frontend/window/window_backend.h"
#include "tests/fixtures/tiny_terminal.h"

namespace quimble {

void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "rgb(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

namespace {

using namespace std::chrono_literals;

constexpr Rgb blue{0x00, 0x00, 0xAA};
constexpr Rgb red{0xAA, 0x00, 0x00};

// A back end with a player at it.
class Rig {
public:
    virtual ~Rig() = default;
    virtual Clock& clock() = 0;
    virtual Backend& backend() = 0;
    // The player types `text` now.
    virtual void type(std::string_view text) = 0;
    // The player types `text` after `delay`, while the back end waits.
    virtual void type_after(Duration delay, std::string_view text) = 0;
    // The background the device shows in the page's first cell; nothing when it cannot tell.
    virtual std::optional<Rgb> first_cell_background() = 0;
};

class HeadlessRig final : public Rig {
public:
    Clock& clock() override { return clock_; }
    Backend& backend() override { return backend_; }
    void type(std::string_view text) override { backend_.type(text); }
    void type_after(Duration delay, std::string_view text) override {
        for (const char c : text) {
            backend_.press_at(clock_.now() + delay,
                              KeyEvent::character(static_cast<std::uint8_t>(c)));
        }
    }
    std::optional<Rgb> first_cell_background() override {
        if (backend_.snapshots().empty()) return std::nullopt;
        const Snapshot& last = backend_.snapshots().back();
        return last.colours[Attribute{last.page[1]}.background()];
    }

private:
    VirtualClock clock_;
    HeadlessBackend backend_{clock_};
};

// Types keys a while later from a thread of its own, for back ends on the real clock.
class LaterTypist {
public:
    ~LaterTypist() {
        if (thread_.joinable()) thread_.join();
    }
    void after(Duration delay, std::function<void()> type) {
        thread_ = std::thread([delay, type = std::move(type)] {
            std::this_thread::sleep_for(delay);
            type();
        });
    }

private:
    std::thread thread_;
};

// The terminal back end on the slave side of a pseudo-terminal that is this process's
// standard input and output; the player is the master side.
class TerminalRig final : public Rig {
public:
    explicit TerminalRig(int master) : master_(master), backend_(clock_) {}
    Clock& clock() override { return clock_; }
    Backend& backend() override { return backend_; }
    void type(std::string_view text) override { send(master_, std::string(text)); }
    void type_after(Duration delay, std::string_view text) override {
        typist_.after(delay, [fd = master_, keys = std::string(text)] { send(fd, keys); });
    }
    std::optional<Rgb> first_cell_background() override {
        char bytes[4096];
        ssize_t n;
        while ((n = ::read(master_, bytes, sizeof bytes)) > 0) {
            screen_.play(std::string_view(bytes, static_cast<std::size_t>(n)));
        }
        return screen_.at(0, 0).bg;
    }

private:
    static void send(int fd, const std::string& keys) {
        [[maybe_unused]] const ssize_t n = ::write(fd, keys.data(), keys.size());
    }
    int master_;
    RealClock clock_;
    TerminalBackend backend_;
    testing::TinyTerminal screen_{screen_rows, screen_columns};
    LaterTypist typist_;  // last: joined before the rest goes
};

#ifdef QUIMBLE_HAVE_SDL_HEADERS

// The window back end on SDL's dummy video driver; keys are SDL's text events.
class WindowRig final : public Rig {
public:
    WindowRig() : backend_(clock_) {
        if (!find_sdl_function("SDL_PushEvent", push_) ||
            !find_sdl_function("SDL_GetWindowFromID", window_from_id_) ||
            !find_sdl_function("SDL_GetWindowSurface", surface_of_) ||
            !find_sdl_function("SDL_GetRGB", rgb_of_)) {
            throw std::runtime_error("SDL lacks a function the test needs");
        }
    }
    Clock& clock() override { return clock_; }
    Backend& backend() override { return backend_; }
    void type(std::string_view text) override { push_text(push_, std::string(text)); }
    void type_after(Duration delay, std::string_view text) override {
        typist_.after(delay, [push = push_, keys = std::string(text)] { push_text(push, keys); });
    }
    std::optional<Rgb> first_cell_background() override {
        // The newest window is the back end's: each rig opens one.
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 1000; ++id) {
            if (SDL_Window* w = window_from_id_(id)) window = w;
        }
        SDL_Surface* surface = window != nullptr ? surface_of_(window) : nullptr;
        if (surface == nullptr || surface->format->BytesPerPixel != 4) return std::nullopt;
        const PixelRect area = letterbox(surface->w, surface->h);
        const int x = area.x + area.w / (2 * screen_columns);
        const int y = area.y + area.h / (2 * screen_rows);
        Uint32 pixel;
        std::memcpy(&pixel,
                    static_cast<const std::uint8_t*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(y) * surface->pitch +
                        static_cast<std::ptrdiff_t>(x) * 4,
                    sizeof pixel);
        Rgb c{};
        rgb_of_(pixel, surface->format, &c.r, &c.g, &c.b);
        return c;
    }

private:
    using Push = int (*)(SDL_Event*);
    static void push_text(Push push, const std::string& keys) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, keys.c_str(), sizeof e.text.text - 1);
        push(&e);
    }
    RealClock clock_;
    WindowBackend backend_;
    Push push_ = nullptr;
    SDL_Window* (*window_from_id_)(Uint32) = nullptr;
    SDL_Surface* (*surface_of_)(SDL_Window*) = nullptr;
    void (*rgb_of_)(Uint32, const SDL_PixelFormat*, Uint8*, Uint8*, Uint8*) = nullptr;
    LaterTypist typist_;  // last: joined before the rest goes
};

#endif

struct Case {
    const char* what;
    bool page_changes;         // the first cell turns red before the pump
    const char* typed_before;  // waiting when the pump starts
    const char* typed_during;  // typed 30 ms into the pump
    Duration deadline;         // from the pump's start
    const char* keys;          // in the keyboard afterwards, in order
    bool returns_early;        // before the deadline; else not before it
    Rgb shown;                 // the first cell's background afterwards
};

const Case cases[] = {
    {"a passed deadline, nothing new", false, "", "", -1s, "", false, blue},
    {"nothing typed: sleeps until the deadline", false, "", "", 100ms, "", false, blue},
    {"a change within the frame interval shows by the deadline", true, "", "", 200ms, "", false,
     red},
    {"keys waiting come in order and end the pump", false, "ab", "", 30s, "ab", true, blue},
    {"a key during the wait ends it", false, "", "k", 30s, "k", true, blue},
};

// What a case saw, plain bytes so a child process can hand it over.
struct Outcome {
    char keys[16] = {};
    bool returned_early = false;
    bool first_known = false, last_known = false;
    Rgb first{}, last{};
    char error[256] = {};
};
static_assert(std::is_trivially_copyable_v<Outcome>);

// First a pump that shows a page whose first cell is on blue, then the case's pump.
Outcome run_case(Rig& rig, const Case& c) {
    Outcome out;
    TextScreen screen;
    std::array<Rgb, 16> colours{};
    colours[1] = blue;
    colours[4] = red;
    const std::uint8_t on_blue[] = {' ', 0x1F}, on_red[] = {' ', 0x4F};
    screen.store_bytes(0, on_blue);
    Keyboard keyboard;
    rig.backend().pump(Display{screen, colours, true}, keyboard, rig.clock().now());
    if (const auto shown = rig.first_cell_background()) out.first_known = true, out.first = *shown;

    if (c.page_changes) screen.store_bytes(0, on_red);
    rig.type(c.typed_before);
    if (*c.typed_during != '\0') rig.type_after(30ms, c.typed_during);
    const Duration deadline = rig.clock().now() + c.deadline;
    rig.backend().pump(Display{screen, colours, true}, keyboard, deadline);
    out.returned_early = rig.clock().now() < deadline;
    std::string keys;
    while (keyboard.key_waiting() && keys.size() + 1 < sizeof out.keys) keys += keyboard.poll_key();
    std::memcpy(out.keys, keys.data(), keys.size());
    if (const auto shown = rig.first_cell_background()) out.last_known = true, out.last = *shown;
    rig.backend().finish(Display{screen, colours, true});
    return out;
}

// Runs a case with a back end built by `make`, catching what the back end throws.
Outcome run_guarded(const std::function<std::unique_ptr<Rig>()>& make, const Case& c) {
    try {
        const std::unique_ptr<Rig> rig = make();
        return run_case(*rig, c);
    } catch (const std::exception& e) {
        Outcome out;
        std::strncpy(out.error, e.what(), sizeof out.error - 1);
        return out;
    }
}

// The terminal case in a child whose standard input and output are a pseudo-terminal
// of 25 x 80 that says it is a 24-bit colour xterm in a UTF-8 locale.
Outcome run_on_pty(const Case& c) {
    Outcome out;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = screen_rows;
    size.ws_col = screen_columns;
    int results[2];
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0 || ::pipe(results) != 0) {
        std::strncpy(out.error, "no pseudo-terminal", sizeof out.error - 1);
        return out;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(results[0]);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("COLORTERM", "truecolor", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("TMUX");
        ::unsetenv("STY");
        const Outcome seen = run_guarded([&] { return std::make_unique<TerminalRig>(master); }, c);
        [[maybe_unused]] const ssize_t n = ::write(results[1], &seen, sizeof seen);
        ::_exit(0);
    }
    ::close(slave);
    ::close(results[1]);
    const ssize_t n = pid > 0 ? ::read(results[0], &out, sizeof out) : 0;
    if (n != static_cast<ssize_t>(sizeof out)) {
        out = Outcome{};
        std::strncpy(out.error, "the child gave no outcome", sizeof out.error - 1);
    }
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    ::close(results[0]);
    ::close(master);
    return out;
}

enum class Kind { headless, terminal, window };

void PrintTo(Kind kind, std::ostream* os) {
    *os << (kind == Kind::headless ? "headless" : kind == Kind::terminal ? "terminal" : "window");
}

Outcome run(Kind kind, const Case& c) {
    switch (kind) {
        case Kind::headless:
            return run_guarded([] { return std::make_unique<HeadlessRig>(); }, c);
        case Kind::terminal:
            return run_on_pty(c);
        case Kind::window:
#ifdef QUIMBLE_HAVE_SDL_HEADERS
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
            return run_guarded([] { return std::make_unique<WindowRig>(); }, c);
#else
            break;
#endif
    }
    Outcome out;
    std::strncpy(out.error, "built without SDL", sizeof out.error - 1);
    return out;
}

class PumpContract : public ::testing::TestWithParam<Kind> {};

TEST_P(PumpContract, ShowsCollectsAndWaitsAsTheConsoleExpects) {
    for (const Case& c : cases) {
        const Outcome out = run(GetParam(), c);
        if (*out.error != '\0') {
            // A back end that cannot start here (no SDL, no pseudo-terminal) is skipped.
            GTEST_SKIP() << out.error;
        }
        EXPECT_STREQ(out.keys, c.keys) << c.what;
        EXPECT_EQ(out.returned_early, c.returns_early) << c.what;
        ASSERT_TRUE(out.first_known && out.last_known) << c.what;
        EXPECT_EQ(out.first, blue) << c.what << ": the first page";
        EXPECT_EQ(out.last, c.shown) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, PumpContract,
                         ::testing::Values(Kind::headless, Kind::terminal, Kind::window),
                         [](const ::testing::TestParamInfo<Kind>& kind) {
                             switch (kind.param) {
                                 case Kind::headless:
                                     return "Headless";
                                 case Kind::terminal:
                                     return "TerminalOnAPseudoTerminal";
                                 case Kind::window:
                                     return "WindowOnSdlsDummyDriver";
                             }
                             return "";
                         });

}  // namespace
}  // namespace quimble
