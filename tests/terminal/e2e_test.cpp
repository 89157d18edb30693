// The built game in a pseudo-terminal, as a player meets it: what it draws, how it
// ends, and what it leaves on the shell's screen. Every wait is for something to be
// seen, with a deadline, so a slow or busy machine makes a test slower, not flaky.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"
#include "frontend/terminal/key_decoder.h"
#include "tests/fixtures/tiny_terminal.h"

extern char** environ;

namespace quimble {
namespace {

namespace fs = std::filesystem;
using testing::TinyTerminal;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Generous for a loaded two-core machine running several games at once; a game that
// hangs fails the test instead of blocking it.
constexpr auto patience = 5s;

constexpr std::string_view enter_alternate = "\x1b[?1049h";
constexpr std::string_view leave_alternate = "\x1b[?1049l";

using testing::standard_colours;
constexpr Rgb white = standard_colours[15];
constexpr Rgb light_grey = standard_colours[7];
constexpr Rgb blue = standard_colours[1];
constexpr Rgb black = standard_colours[0];

// A fresh working folder per test process, so parallel runs never meet.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quimble-e2e-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The terminal's two screens, from the game's output split at the alternate-screen
// switches.
struct Screens {
    TinyTerminal::Options options;
    TinyTerminal alternate;  // what the game drew while it held the terminal
    TinyTerminal main;       // the shell's screen, before the game and after it
    std::string before;      // bytes for the main screen before the game took over
    std::string after;       // bytes for the main screen after the game gave it back
    bool holding = false;    // the alternate screen is showing

    Screens(std::string_view out, int rows, int columns, TinyTerminal::Options o = {})
        : options(o), alternate(rows, columns, o), main(rows, columns, o) {
        std::size_t pos = 0;
        int switches = 0;
        for (;;) {
            const std::string_view marker = holding ? leave_alternate : enter_alternate;
            const std::size_t next = out.find(marker, pos);
            const std::string_view part =
                out.substr(pos, next == std::string_view::npos ? next : next - pos);
            if (holding) {
                alternate.play(part);
            } else {
                main.play(part);
                (switches == 0 ? before : after) = part;
            }
            if (next == std::string_view::npos) break;
            pos = next + marker.size();
            holding = !holding;
            ++switches;
            if (holding) alternate = TinyTerminal(rows, columns, options);  // entered blank
        }
    }
};

// The 80 x 25 page within a terminal, 1-based rows and columns as the game counts.
struct PageView {
    const TinyTerminal& terminal;
    int top = 0;
    int left = 0;

    TinyTerminal::Cell at(int row, int column) const {
        return terminal.at(top + row - 1, left + column - 1);
    }
    std::u32string text(int row, int column, int length) const {
        std::u32string s;
        for (int i = 0; i < length; ++i) s += at(row, column + i).glyph;
        return s;
    }
};

std::string utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

// A whole row of a terminal as text, trailing blanks left out.
std::string row_text(const TinyTerminal& t, int row, int columns) {
    std::u32string s;
    for (int column = 0; column < columns; ++column) s += t.at(row, column).glyph;
    s.erase(s.find_last_not_of(U' ') + 1);
    return utf8(s);
}

// The whole screen as text, for failure messages.
std::string dump(const TinyTerminal& t, int rows, int columns) {
    std::string out = "\n";
    for (int row = 0; row < rows; ++row) out += row_text(t, row, columns) + "\n";
    return out;
}

std::vector<std::uint8_t> title_picture() {
    std::ifstream in(fs::path(QUIMBLE_DATA_BUILD_DIR) / "QUIMBLE.SC1", std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // A 7-byte header, then the page.
    if (bytes.size() < 7 + 4000) return {};
    return {bytes.begin() + 7, bytes.begin() + 7 + 4000};
}

// How many of the picture's cells the terminal shows otherwise: glyph and background
// everywhere, foreground where a glyph is drawn, all in the standard colours.
int cells_unlike(const PageView& view, const std::vector<std::uint8_t>& picture) {
    int unlike = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::uint8_t glyph = picture[2 * static_cast<std::size_t>(i)];
        const std::uint8_t attribute = picture[2 * i + 1];
        const auto& cell = view.at(i / 80 + 1, i % 80 + 1);
        const bool blank = glyph == 0x00 || glyph == 0x20 || glyph == 0xFF;
        const bool blinking = (attribute & 0x80) != 0;  // may be in its hidden phase
        if ((!blinking && cell.glyph != cp437_glyph(glyph)) ||
            cell.bg != standard_colours[(attribute >> 4) & 7] ||
            (!blank && !blinking && cell.fg != standard_colours[attribute & 15])) {
            ++unlike;
        }
    }
    return unlike;
}

// The environment of a player's terminal, decided before fork; an empty `term` leaves
// TERM unset.
std::vector<std::string> game_environment(const std::string& term = "xterm-256color",
                                          const std::string& colorterm = "truecolor",
                                          const std::string& lang = "C.UTF-8") {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        // What another terminal around the test says of itself must not reach the game.
        static constexpr std::string_view dropped[] = {"TERM=",
                                                       "COLORTERM=",
                                                       "TMUX=",
                                                       "STY=",
                                                       "XTERM_VERSION=",
                                                       "VTE_VERSION=",
                                                       "KITTY_WINDOW_ID=",
                                                       "KONSOLE_VERSION=",
                                                       "MLTERM=",
                                                       "LANG=",
                                                       "LC_ALL=",
                                                       "LC_CTYPE="};
        if (std::none_of(std::begin(dropped), std::end(dropped),
                         [&](std::string_view d) { return entry.starts_with(d); })) {
            env.emplace_back(entry);
        }
    }
    if (!term.empty()) env.emplace_back("TERM=" + term);
    if (!colorterm.empty()) env.emplace_back("COLORTERM=" + colorterm);
    env.emplace_back("LANG=" + lang);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    p.reserve(strings.size() + 1);
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// An output of the game being read: its bytes, and whether it has ended.
struct Source {
    int fd;
    std::string* text;
    bool* ended;
};

// Reads what arrives on the sources not yet ended, waiting until `until` at most.
void read_once(const std::vector<Source>& sources, SteadyClock::time_point until) {
    std::vector<pollfd> fds;
    std::vector<Source> waiting;
    for (const Source& s : sources) {
        if (!*s.ended) fds.push_back({s.fd, POLLIN, 0}), waiting.push_back(s);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - SteadyClock::now());
    if (fds.empty() ||
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, left.count()))) <= 0) {
        return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        char bytes[65536];
        const ssize_t n = ::read(fds[i].fd, bytes, sizeof bytes);
        if (n > 0) {
            waiting[i].text->append(bytes, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            *waiting[i].ended = true;  // EOF on a pipe; EIO on a pseudo-terminal nobody holds
        }
    }
}

struct Launch {
    fs::path program = QUIMBLE_PROGRAM;
    int rows = 25;
    int columns = 80;
    std::string term = "xterm-256color";
    std::string colorterm = "truecolor";  // empty: unset
    std::string lang = "C.UTF-8";
    std::vector<std::string> arguments{"--mute"};
    std::vector<std::string> environment{};  // more NAME=value entries
    bool ignore_hangup = false;              // as nohup starts it
    TinyTerminal::Options model{};           // what the terminal that shows it can do
};

// How a terminal answers the game's questions, each answer whole (terminator
// included); an empty one is a question it does not answer.
struct Answers {
    std::string palette;     // OSC 4 ; 0 ; ?
    std::string status;      // CSI 5 n
    std::string attributes;  // CSI c
    int status_times = -1;   // status requests answered before it stops (-1: always)
};

// The game with --mute in a pseudo-terminal of its own, started in a fresh folder.
// Standard error goes to a pipe of its own, so the test sees anything written there.
class PtyGame {
public:
    PtyGame() = default;
    PtyGame(const PtyGame&) = delete;
    PtyGame& operator=(const PtyGame&) = delete;
    ~PtyGame() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (errors_fd_ >= 0) ::close(errors_fd_);
    }

    // False, with the reason, when no pseudo-terminal can be had here.
    bool start(const Launch& launch = {}) {
        launch_ = launch;
        if (folder_.path().empty()) {
            failure_ = "no temporary folder";
            return false;
        }
        int errors[2];
        if (::pipe2(errors, O_CLOEXEC) != 0) {
            failure_ = std::strerror(errno);
            return false;
        }
        std::string program = launch.program.string();
        std::vector<std::string> args{program};
        args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
        std::vector<std::string> env = game_environment(launch.term, launch.colorterm, launch.lang);
        env.insert(env.end(), launch.environment.begin(), launch.environment.end());
        std::vector<char*> argv = pointers(args), envp = pointers(env);
        const std::string folder = folder_.path().string();
        winsize size{};
        size.ws_row = static_cast<unsigned short>(launch.rows);
        size.ws_col = static_cast<unsigned short>(launch.columns);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            const rlimit no_core{0, 0};  // the signal tests end games with core-dumping signals
            ::setrlimit(RLIMIT_CORE, &no_core);
            if (launch.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
            ::dup2(errors[1], STDERR_FILENO);
            if (::chdir(folder.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(errors[1]);
        errors_fd_ = errors[0];
        if (pid_ < 0) {
            failure_ = std::string("forkpty: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    const std::string& failure() const { return failure_; }
    const fs::path& folder() const { return folder_.path(); }
    pid_t pid() const { return pid_; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the game has gone; the test's checks will tell
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // The window takes a new size; the kernel tells the game with SIGWINCH.
    void resize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    // Waits until the game has stopped (SIGTSTP, SIGSTOP), reading nothing meanwhile.
    bool wait_for_stop() {
        const auto deadline = SteadyClock::now() + patience;
        while (SteadyClock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WUNTRACED | WNOHANG) == pid_) {
                if (WIFSTOPPED(status)) return true;
                status_ = status;
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Waits until the game has ended, reading nothing meanwhile; its wait status, or
    // nothing when it did not end in time.
    std::optional<int> wait_for_exit_unread() {
        const auto deadline = SteadyClock::now() + patience;
        while (!status_ && SteadyClock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            std::this_thread::sleep_for(10ms);
        }
        return status_;
    }

    // Another writer on the game's terminal (a background job printing) fills the
    // terminal's buffer to its last byte while the terminal reads nothing; whether it
    // did.
    bool fill_terminal() {
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0) return false;
        const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const std::string bytes(4096, 'x');
        std::size_t written = 0;
        for (const std::size_t size : {bytes.size(), std::size_t{1}}) {
            for (ssize_t n; (n = ::write(fd, bytes.data(), size)) > 0;) {
                written += static_cast<std::size_t>(n);
            }
        }
        const bool full = errno == EAGAIN && written > 0;
        ::close(fd);
        return full;
    }

    // The terminal goes away, as when its window is closed.
    void hang_up() {
        ::close(master_);
        master_ = -1;
        output_ended_ = true;
    }

    // Reads the game's output until `seen` holds for the screens, or patience runs out.
    bool wait_until(const std::function<bool(const Screens&)>& seen) {
        const auto deadline = SteadyClock::now() + patience;
        for (;;) {
            if (seen(screens())) return true;
            if (SteadyClock::now() >= deadline || output_ended_) return false;
            read_some(deadline);
        }
    }
    bool wait_for_page(const std::function<bool(const PageView&)>& seen) {
        return wait_until([&](const Screens& s) { return seen(page(s.alternate)); });
    }

    // Reads until the game has ended and closed its terminal; its wait status, or
    // nothing when it did not end within `within`. `nudge`, if any, is sent `every` so
    // often meanwhile, for a prompt that drops keys typed too early.
    std::optional<int> wait_for_end(std::string_view nudge = {},
                                    SteadyClock::duration every = 100ms,
                                    SteadyClock::duration within = patience) {
        const auto deadline = SteadyClock::now() + within;
        auto next_nudge = SteadyClock::now();
        while (!status_ || !output_ended_ || !errors_ended_) {
            if (!status_) {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            }
            if (SteadyClock::now() >= deadline) return std::nullopt;
            if (!status_ && !nudge.empty() && SteadyClock::now() >= next_nudge) {
                send(nudge);
                next_nudge = SteadyClock::now() + every;
            }
            read_some(std::min(deadline, SteadyClock::now() + 20ms));
        }
        return status_;
    }

    // Waits for `request` in the output (after what was answered already), then
    // answers it as a terminal would.
    bool answer(std::string_view request, std::string_view reply) {
        const std::size_t from = answered_;
        if (!wait_until(
                [&](const Screens&) { return output_.find(request, from) != std::string::npos; })) {
            return false;
        }
        answered_ = output_.find(request, from) + request.size();
        send(reply);
        return true;
    }

    // From now on the game's questions are answered as `answers` says, in the order
    // they were asked, as the terminal parses them.
    void answer_as(const Answers& answers) { answers_ = answers; }

    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }
    Screens screens() const {
        return Screens(output_, launch_.rows, launch_.columns, launch_.model);
    }
    // The whole output on one screen, as a terminal without an alternate screen shows it.
    TinyTerminal one_screen(TinyTerminal::Options options = {}) const {
        TinyTerminal t(launch_.rows, launch_.columns, options);
        t.play(output_);
        return t;
    }
    PageView page(const TinyTerminal& t) const {
        return {t, (launch_.rows - 25) / 2, (launch_.columns - 80) / 2};
    }
    // The pseudo-terminal's modes, which the game shares.
    termios modes() const {
        termios t{};
        ::tcgetattr(master_, &t);
        return t;
    }

private:
    void read_some(SteadyClock::time_point until) {
        read_once({{master_, &output_, &output_ended_}, {errors_fd_, &errors_, &errors_ended_}},
                  until);
        if (answers_) reply();
    }
    void reply() {
        static constexpr std::string_view palette = "\x1b]4;0;?", status = "\x1b[5n",
                                          attributes = "\x1b[c";
        std::string replies;
        for (;;) {
            const std::size_t p = output_.find(palette, scanned_),
                              s = output_.find(status, scanned_),
                              a = output_.find(attributes, scanned_);
            const std::size_t first = std::min({p, s, a});
            if (first == std::string::npos) break;
            if (first == p) {
                replies += answers_->palette;
                scanned_ = p + palette.size();
            } else if (first == s) {
                if (answers_->status_times != 0) replies += answers_->status;
                if (answers_->status_times > 0) --answers_->status_times;
                scanned_ = s + status.size();
            } else {
                replies += answers_->attributes;
                scanned_ = a + attributes.size();
            }
        }
        // A question cut in two by the read is found whole next time.
        scanned_ = std::max(scanned_, output_.size() - std::min<std::size_t>(output_.size(), 8));
        send(replies);
    }

    TempFolder folder_;
    Launch launch_;
    std::string failure_;
    pid_t pid_ = -1;
    int master_ = -1;
    int errors_fd_ = -1;
    std::string output_;
    std::size_t answered_ = 0;
    std::optional<Answers> answers_;
    std::size_t scanned_ = 0;  // output looked through for questions
    std::string errors_;
    bool output_ended_ = false;
    bool errors_ended_ = false;
    std::optional<int> status_;
};

bool exited_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

bool raw_mode(const termios& t) {
    return (t.c_lflag & (ECHO | ICANON)) == 0;
}

bool cooked_mode(const termios& t) {
    return (t.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON) && (t.c_iflag & ICRNL) != 0;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        picture_ = title_picture();
        ASSERT_EQ(picture_.size(), 4000u) << "the built title picture is missing";
    }
    bool title_shown(PtyGame& game) {
        return game.wait_for_page(
            [&](const PageView& p) { return cells_unlike(p, picture_) == 0; });
    }
    std::vector<std::uint8_t> picture_;
};

TEST_F(EndToEnd, TitlePictureThenEscapeSaysByeByeOnTheMainScreen) {
    PtyGame game;
    if (!game.start()) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game))
        << "title never matched the picture; "
        << cells_unlike(game.page(game.screens().alternate), picture_) << " cells differ";
    EXPECT_TRUE(raw_mode(game.modes()));
    game.send("\x1b");
    const auto status = game.wait_for_end();
    ASSERT_TRUE(exited_with(status, 0)) << "wait status " << status.value_or(-1);

    const Screens s = game.screens();
    EXPECT_FALSE(s.holding);
    EXPECT_EQ(s.before, "") << "nothing goes to the main screen before the game takes over";
    EXPECT_EQ(s.alternate.faults, 0);
    EXPECT_EQ(s.main.faults, 0);
    // " Bye-bye!" white on black in row 1, row 2 empty, the prompt to follow in row 3.
    EXPECT_EQ(row_text(s.main, 0, 80), " Bye-bye!");
    EXPECT_EQ(s.main.at(0, 1).fg, white);
    EXPECT_EQ(s.main.at(0, 1).bg, black);
    EXPECT_EQ(row_text(s.main, 1, 80), "");
    EXPECT_EQ(s.main.row(), 2);
    EXPECT_EQ(s.main.column(), 0);
    EXPECT_EQ(s.after.rfind("\x1b["), s.after.rfind("\x1b[0m")) << "the prompt gets plain colours";
    EXPECT_TRUE(cooked_mode(game.modes()));
    EXPECT_EQ(game.errors(), "");
}

// With --idle-exit, a game left alone ends as Escape at the title ends it; a key in
// between starts the count again.
TEST_F(EndToEnd, IdleExitEndsAGameLeftAloneWithByeBye) {
    PtyGame game;
    // 0.05 minutes: 3 s.
    if (!game.start({.arguments = {"--mute", "--idle-exit", "0.05"}}))
        GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    game.send("p");  // a puzzle starts, and the count again
    ASSERT_TRUE(exited_with(game.wait_for_end(), 0));
    const auto lasted = std::chrono::steady_clock::now() - started;
    EXPECT_GT(lasted, 4400ms) << "the key did not start the count again";
    EXPECT_LT(lasted, 9s);
    EXPECT_EQ(row_text(game.screens().main, 0, 80), " Bye-bye!");
    EXPECT_EQ(game.screens().main.at(0, 1).fg, white);
    EXPECT_EQ(game.errors(), "");
}

// In a terminal larger than the page: the page centred, black around.
TEST_F(EndToEnd, GuessShowsInTheFieldAndOnTheFirstTileRowThenEscapeEnds) {
    PtyGame game;
    if (!game.start({.rows = 30, .columns = 100})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    game.send(" ");

    const std::u32string frame_top = U"┌" + std::u32string(78, U'─') + U"┐";
    ASSERT_TRUE(game.wait_for_page([&](const PageView& p) {
        return p.text(1, 1, 80) == frame_top && p.text(2, 3, 7) == U"QUIMBLE" &&
               p.text(23, 38, 5) == U".....";
    })) << "no board";
    {
        const Screens s = game.screens();
        const PageView p = game.page(s.alternate);
        EXPECT_EQ(p.top, 2);
        EXPECT_EQ(p.left, 10);
        EXPECT_EQ(p.at(2, 3).bg, blue);
        EXPECT_EQ(p.at(23, 38).fg, white);
        EXPECT_EQ(p.at(23, 38).bg, black);
        for (const auto& [row, column] : {std::pair{0, 0}, {1, 50}, {29, 99}, {15, 5}, {15, 95}}) {
            EXPECT_EQ(s.alternate.at(row, column).glyph, U' ') << row << ", " << column;
            EXPECT_EQ(s.alternate.at(row, column).bg, black) << row << ", " << column;
        }
    }

    game.send("crane");
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) { return p.text(23, 38, 5) == U"CRANE"; }))
        << "typed letters not shown";

    game.send("\r");
    // The tiles come one by one with their tones; then the box is drawn afresh for
    // the second attempt.
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) {
        return p.text(4, 28, 25) == U"│ C ││ R ││ A ││ N ││ E │" && p.text(23, 38, 5) == U".....";
    })) << "first tile row not shown:"
        << dump(game.screens().alternate, 30, 100);
    {
        const Screens s = game.screens();
        const PageView p = game.page(s.alternate);
        for (int k = 0; k < 5; ++k) {
            const auto& cell = p.at(4, 30 + 5 * k);
            EXPECT_EQ(cell.fg, white) << "tile " << k + 1;
            // Green, brown or light grey: right place, elsewhere, wrong.
            EXPECT_TRUE(cell.bg == standard_colours[2] || cell.bg == standard_colours[6] ||
                        cell.bg == standard_colours[7])
                << "tile " << k + 1;
            EXPECT_EQ(p.text(3, 28 + 5 * k, 5), U"┌───┐") << "tile " << k + 1;
        }
        EXPECT_EQ(p.text(7, 28, 25), U"│   ││   ││   ││   ││   │") << "the second row still empty";
    }

    game.send("\x1b");
    const auto status = game.wait_for_end();
    ASSERT_TRUE(exited_with(status, 0)) << "wait status " << status.value_or(-1);
    const Screens s = game.screens();
    // "Bye-bye!" light grey on black, no blank before it and no empty line after.
    EXPECT_EQ(row_text(s.main, 0, 100), "Bye-bye!");
    EXPECT_EQ(s.main.at(0, 0).fg, light_grey);
    EXPECT_EQ(s.main.row(), 1);
    EXPECT_EQ(s.main.column(), 0);
    EXPECT_EQ(s.alternate.faults, 0);
    EXPECT_EQ(s.main.faults, 0);
    EXPECT_TRUE(cooked_mode(game.modes()));
    EXPECT_EQ(game.errors(), "");
}

// In tmux the boxes go in the line-drawing set, a byte a glyph, and the terminal is
// given back in its usual characters whatever way the game ends.
TEST_F(EndToEnd, InTmuxTheBoxesAreDrawnInTheLineDrawingSetAndGivenBack) {
    for (const bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "Escape");
        PtyGame game;
        if (!game.start({.term = "screen",
                         .colorterm = "",
                         .environment = {"TMUX=/tmp/tmux-0/default,1,0"},
                         .model = {.line_drawing = true}})) {
            GTEST_SKIP() << game.failure();
        }
        ASSERT_TRUE(title_shown(game));
        game.send(" ");
        ASSERT_TRUE(
            game.wait_for_page([](const PageView& p) { return p.text(23, 38, 5) == U"....."; }));
        game.send("crane\r");
        ASSERT_TRUE(game.wait_for_page([](const PageView& p) {
            return p.text(4, 28, 25) == U"│ C ││ R ││ A ││ N ││ E │" &&
                   p.text(3, 28, 25) == U"┌───┐┌───┐┌───┐┌───┐┌───┐";
        })) << dump(game.screens().alternate, 25, 80);
        const std::string& out = game.output();
        EXPECT_NE(out.find("\x1b)0\x0e"), std::string::npos);
        EXPECT_EQ(out.find("\xe2\x94\x80"), std::string::npos) << "a box glyph in UTF-8";
        if (by_signal) {
            ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
            const auto status = game.wait_for_end();
            ASSERT_TRUE(status && WIFSIGNALED(*status));
        } else {
            game.send("\x1b");
            ASSERT_TRUE(exited_with(game.wait_for_end(), 0));
        }
        const Screens s = game.screens();
        EXPECT_EQ(s.alternate.faults, 0);
        EXPECT_EQ(s.main.faults, 0);
        const std::size_t reset = out.rfind("\x1b[0m\x1b[H\x1b[2J");
        ASSERT_NE(reset, std::string::npos);
        EXPECT_NE(out.find("\x0f\x1b)B", reset), std::string::npos) << "G1 not given back";
        const TinyTerminal whole = game.one_screen({.line_drawing = true});
        EXPECT_FALSE(whole.shifted());
        EXPECT_FALSE(whole.line_set());
        if (!by_signal) {
            EXPECT_EQ(row_text(s.main, 0, 80), "Bye-bye!");
        }
    }
}

// --announce to a FIFO that a speech tool would read: the title's sentence, each letter,
// and the scored attempt in the states its tiles are drawn in.
TEST_F(EndToEnd, AnnounceWritesTheSentencesOfAScoredGuessToAFifo) {
    TempFolder fifo_folder;
    const fs::path fifo = fifo_folder.path() / "said";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string heard;
    // Reads the FIFO until a line starting with `start` has come; that line.
    const auto line_starting = [&](std::string_view start) -> std::string {
        const auto deadline = SteadyClock::now() + patience;
        for (;;) {
            for (std::size_t at = 0, end; (end = heard.find('\n', at)) != std::string::npos;
                 at = end + 1) {
                if (heard.compare(at, start.size(), start) == 0) return heard.substr(at, end - at);
            }
            if (SteadyClock::now() >= deadline) return "";
            pollfd p{reader, POLLIN, 0};
            ::poll(&p, 1, 20);
            char buffer[512];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) heard.append(buffer, static_cast<std::size_t>(n));
        }
    };

    PtyGame game;
    if (!game.start({.arguments = {"--mute", "--announce", fifo.string()}})) {
        ::close(reader);
        GTEST_SKIP() << game.failure();
    }
    ASSERT_TRUE(title_shown(game));
    EXPECT_NE(line_starting("QUIMBLE, a five-letter word-guessing game."), "") << heard;
    game.send(" ");
    EXPECT_NE(line_starting("A new puzzle"), "") << heard;
    game.send("crane\r");
    const std::string scored = line_starting("Attempt 1: ");
    ASSERT_NE(scored, "") << heard;
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) {
        return p.text(4, 28, 25) == U"│ C ││ R ││ A ││ N ││ E │" && p.text(23, 38, 5) == U".....";
    }));
    const Screens screens = game.screens();
    const PageView p = game.page(screens.alternate);
    std::string expected = "Attempt 1:";
    for (int k = 0; k < 5; ++k) {
        const Rgb bg = p.at(4, 30 + 5 * k).bg;
        expected += std::string(" ") + "CRANE"[k] + " " +
                    (bg == standard_colours[2]   ? "right place"
                     : bg == standard_colours[6] ? "elsewhere"
                                                 : "wrong") +
                    (k < 4 ? "," : ".");
    }
    EXPECT_EQ(scored, expected);
    EXPECT_NE(heard.find("\nC\nR\nA\nN\nE. Five letters: CRANE. Enter sends them.\n"),
              std::string::npos)
        << heard;
    game.send("\x1b");
    EXPECT_TRUE(exited_with(game.wait_for_end(), 0));
    EXPECT_EQ(line_starting("Bye-bye!"), "Bye-bye!");
    EXPECT_EQ(game.errors(), "");
    ::close(reader);
}

// A FIFO that nobody reads, or whose reader has stopped with the pipe full, never
// holds the game: it plays a scored guess and ends as always.
TEST_F(EndToEnd, AnnounceToAFifoNobodyReadsNeverHoldsTheGame) {
    for (const bool reader_stopped : {false, true}) {
        SCOPED_TRACE(reader_stopped ? "a full pipe" : "no reader");
        TempFolder fifo_folder;
        const fs::path fifo = fifo_folder.path() / "said";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        int reader = -1;
        if (reader_stopped) {
            reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(filler, 0);
            const std::string line(1000, 'x');
            while (::write(filler, line.data(), line.size()) > 0) {
            }
            ::close(filler);
        }
        PtyGame game;
        if (!game.start({.arguments = {"--mute", "--announce", fifo.string()}})) {
            if (reader >= 0) ::close(reader);
            GTEST_SKIP() << game.failure();
        }
        ASSERT_TRUE(title_shown(game));
        game.send(" ");
        game.send("crane\r");
        EXPECT_TRUE(game.wait_for_page([](const PageView& p) {
            return p.text(4, 28, 25) == U"│ C ││ R ││ A ││ N ││ E │" &&
                   p.text(23, 38, 5) == U".....";
        }));
        game.send("\x1b");
        EXPECT_TRUE(exited_with(game.wait_for_end(), 0));
        EXPECT_EQ(game.errors(), "");
        if (reader >= 0) ::close(reader);
    }
}

TEST_F(EndToEnd, F1ShowsTheQuestionsAndAKeyReturnsToTheTitle) {
    PtyGame game;
    if (!game.start()) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    game.send("\x1bOP");
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) {
        return p.text(3, 27, 26) == U"Frequently Asked Questions";
    })) << "no questions page";
    {
        const Screens s = game.screens();
        const PageView p = game.page(s.alternate);
        EXPECT_EQ(p.at(3, 27).fg, white);
        EXPECT_EQ(p.at(3, 27).bg, blue);
    }
    game.send("x");
    ASSERT_TRUE(title_shown(game)) << "not back at the title";
    // Escape there ends the game the title's way: the key that left the questions
    // did not start a puzzle.
    game.send("\x1b");
    ASSERT_TRUE(exited_with(game.wait_for_end(), 0));
    EXPECT_EQ(row_text(game.screens().main, 0, 80), " Bye-bye!");
    EXPECT_EQ(game.errors(), "");
}

TEST_F(EndToEnd, MissingTitlePictureIsReportedAndStaysOnTheMainScreen) {
    PtyGame game;
    ASSERT_FALSE(game.folder().empty());
    // A copy of the game in an empty folder has no data folder beside it.
    const fs::path copy = game.folder() / "quimble";
    fs::copy_file(QUIMBLE_PROGRAM, copy);
    fs::permissions(copy, fs::perms::owner_all);
    if (!game.start({.program = copy})) GTEST_SKIP() << game.failure();

    const std::regex report("File not found in module QUIMBLE3 at address [0-9A-F]{4}:[0-9A-F]{4}");
    const std::string hint = "Hit any key to return to system";
    ASSERT_TRUE(game.wait_until([&](const Screens& s) {
        return std::regex_match(row_text(s.alternate, 1, 80), report) &&
               row_text(s.alternate, 3, 80) == hint;
    })) << "no report; row 2: "
        << row_text(game.screens().alternate, 1, 80);
    EXPECT_EQ(row_text(game.screens().alternate, 2, 80), "");

    // Keys typed during the report's short pause are dropped: keep pressing.
    const auto status = game.wait_for_end("x");
    ASSERT_TRUE(exited_with(status, 0)) << "wait status " << status.value_or(-1);
    const Screens s = game.screens();
    EXPECT_TRUE(std::regex_match(row_text(s.main, 1, 80), report)) << row_text(s.main, 1, 80);
    EXPECT_EQ(row_text(s.main, 3, 80), hint);
    EXPECT_EQ(s.main.row(), 4);
    EXPECT_EQ(s.main.column(), 0);
    EXPECT_EQ(s.main.faults, 0);
    EXPECT_TRUE(cooked_mode(game.modes()));
    // After the terminal is given back: the file and the folders searched, in one line.
    const std::string start = "quimble: picture QUIMBLE.SC1: File not found (looked in " +
                              fs::canonical(game.folder()).string() + ", ";
    EXPECT_TRUE(game.errors().starts_with(start)) << game.errors();
    EXPECT_EQ(std::count(game.errors().begin(), game.errors().end(), '\n'), 1) << game.errors();
}

// However the report ends, with a key or with the terminal gone, the line on stderr
// says which file is missing: under nohup it is all there is to read afterwards.
TEST_F(EndToEnd, MissingTitlePictureIsExplainedWhenTheTerminalGoesAwayAtTheReport) {
    PtyGame game;
    ASSERT_FALSE(game.folder().empty());
    const fs::path copy = game.folder() / "quimble";
    fs::copy_file(QUIMBLE_PROGRAM, copy);
    fs::permissions(copy, fs::perms::owner_all);
    if (!game.start({.program = copy, .ignore_hangup = true})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(game.wait_until([](const Screens& s) {
        return row_text(s.alternate, 3, 80) == "Hit any key to return to system";
    })) << "no report";
    game.hang_up();
    const auto status = game.wait_for_end();
    ASSERT_TRUE(exited_with(status, 1)) << "wait status " << status.value_or(-1);
    EXPECT_TRUE(game.errors().starts_with("quimble: picture QUIMBLE.SC1: File not found"))
        << game.errors();
}

// Where a program run without a terminal writes its standard output.
enum class Output { pipe, full_device, closed };

struct PlainRun {
    std::optional<int> status;  // nothing when it did not end in time
    std::string out;            // through the pipe, if that was its output
    std::string err;
};

// `args` (the program first) from a fresh folder, standard input /dev/null, standard
// error a pipe.
PlainRun run_plain(std::vector<std::string> args, Output output = Output::pipe) {
    PlainRun run;
    TempFolder folder;
    int out[2], err[2];
    if (folder.path().empty() || ::pipe2(out, O_CLOEXEC) != 0) return run;
    if (::pipe2(err, O_CLOEXEC) != 0) return run;
    std::vector<std::string> env = game_environment();
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    const std::string where = folder.path().string();
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        if (output == Output::closed) {
            ::close(STDOUT_FILENO);
        } else if (output == Output::full_device) {
            ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
        } else {
            ::dup2(out[1], STDOUT_FILENO);
        }
        ::dup2(err[1], STDERR_FILENO);
        if (::chdir(where.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    bool out_ended = false, err_ended = false;
    const auto deadline = SteadyClock::now() + patience;
    while ((!out_ended || !err_ended) && SteadyClock::now() < deadline) {
        read_once({{out[0], &run.out, &out_ended}, {err[0], &run.err, &err_ended}}, deadline);
    }
    const bool ended = out_ended && err_ended;
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    ::close(err[0]);
    if (ended) run.status = status;
    return run;
}

TEST(EndToEndPlain, NotATerminalIsOneLineOnStderrAndStatusOne) {
    const PlainRun run = run_plain({QUIMBLE_PROGRAM, "--mute"});
    ASSERT_TRUE(run.status) << "the game did not end";
    EXPECT_TRUE(exited_with(run.status, 1)) << "wait status " << *run.status;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("quimble: ")) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Help and version that cannot be written (a full disk, a closed output) are not a
// success: one line on stderr and status 1, for the game and both tools.
TEST(EndToEndPlain, HelpAndVersionThatCannotBeWrittenAreStatusOne) {
    const struct {
        const char* program;
        const char* name;
    } programs[] = {{QUIMBLE_PROGRAM, "quimble"},
                    {QUIMBLE_PICTURE_TOOL, "quimble-picture"},
                    {QUIMBLE_SCREENSHOT_TOOL, "quimble-screenshot"}};
    for (const auto& program : programs) {
        for (const char* option : {"--help", "--version"}) {
            for (const Output output : {Output::full_device, Output::closed}) {
                SCOPED_TRACE(std::string(program.name) + " " + option +
                             (output == Output::closed ? " >&-" : " >/dev/full"));
                const PlainRun run = run_plain({program.program, option}, output);
                ASSERT_TRUE(run.status) << "did not end";
                EXPECT_TRUE(exited_with(run.status, 1)) << "wait status " << *run.status;
                EXPECT_TRUE(run.err.starts_with(program.name + std::string(": "))) << run.err;
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
            }
        }
        // Written, they are still a success.
        EXPECT_TRUE(exited_with(run_plain({program.program, "--version"}).status, 0));
    }
}

TEST_F(EndToEnd, SigtermOnTheTitleGivesTheTerminalBack) {
    PtyGame game;
    if (!game.start()) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    ASSERT_TRUE(raw_mode(game.modes()));
    ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    const auto status = game.wait_for_end();
    ASSERT_TRUE(status) << "the game did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;

    // Plain colours after the last colour, the cursor shown and autowrap on again,
    // then the main screen.
    const std::string& out = game.output();
    ASSERT_NE(out.rfind("\x1b[0m"), std::string::npos);
    const std::string_view ending = std::string_view(out).substr(out.rfind("\x1b[0m"));
    EXPECT_EQ(ending.find("\x1b[38;"), std::string_view::npos);
    EXPECT_EQ(ending.find("\x1b[48;"), std::string_view::npos);
    EXPECT_NE(ending.find("\x1b[?25h"), std::string_view::npos);
    EXPECT_EQ(ending.find("\x1b[?25l"), std::string_view::npos);
    EXPECT_NE(ending.find("\x1b[?7h"), std::string_view::npos);
    EXPECT_TRUE(out.ends_with(leave_alternate));
    EXPECT_FALSE(game.screens().holding);
    EXPECT_TRUE(cooked_mode(game.modes()));
    EXPECT_EQ(game.errors(), "");
}

// Where the terminal cannot address the cursor, one line on stderr and nothing at all
// on the terminal.
TEST(EndToEndPlain, TerminalsThatCannotShowTheGameAreOneLineAndStatusOne) {
    for (const std::string term : {"", "dumb", "no-such-terminal-type"}) {
        PtyGame game;
        if (!game.start({.term = term})) GTEST_SKIP() << game.failure();
        const auto status = game.wait_for_end();
        EXPECT_TRUE(exited_with(status, 1)) << term << ": wait status " << status.value_or(-1);
        EXPECT_EQ(game.output(), "") << term;
        EXPECT_TRUE(game.errors().starts_with("quimble: ")) << game.errors();
        EXPECT_EQ(std::count(game.errors().begin(), game.errors().end(), '\n'), 1) << game.errors();
    }
}

TEST(EndToEndPlain, HelpVersionAndWrongOptions) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string said;  // in the output for 0, in the one line on stderr for 2
    } cases[] = {
        {{"-h"}, 0, "Usage: quimble"},
        {{"--help"}, 0, "--window"},
        {{"-V"}, 0, "quimble " QUIMBLE_VERSION},
        {{"--version"}, 0, "quimble " QUIMBLE_VERSION},
        {{"--bogus"}, 2, "'--bogus'"},
        {{"-x"}, 2, "'-x'"},
        {{"-m", "stray"}, 2, "'stray'"},
        {{"--", "-m"}, 2, "'-m'"},
        {{"--mute=yes"}, 2, "option '--mute' takes no argument"},
        {{"--idle-exit"}, 2, "option '--idle-exit' needs a value (MINUTES)"},
        {{"--idle-exit=0"}, 2, "option '--idle-exit' needs a number of minutes"},
        {{"-i", "ten"}, 2, "option '--idle-exit' needs a number of minutes"},
        {{"--idle-exit=1441"}, 2, "at most 1440"},
        {{"--idle-exit=2x"}, 2, "option '--idle-exit' needs a number of minutes"},
    };
    for (const auto& c : cases) {
        PtyGame game;
        if (!game.start({.arguments = c.arguments})) GTEST_SKIP() << game.failure();
        const auto status = game.wait_for_end();
        EXPECT_TRUE(exited_with(status, c.status)) << c.arguments[0];
        if (c.status == 0) {
            EXPECT_NE(game.output().find(c.said), std::string::npos) << game.output();
            EXPECT_EQ(game.errors(), "");
        } else {
            EXPECT_NE(game.errors().find(c.said), std::string::npos) << game.errors();
            EXPECT_NE(game.errors().find("--help"), std::string::npos) << game.errors();
            EXPECT_EQ(std::count(game.errors().begin(), game.errors().end(), '\n'), 1);
            EXPECT_EQ(game.output(), "");
        }
    }
}

// An installed copy (QUIMBLE_INSTALLED_GAME, set by the install test) started from
// an empty folder finds its title and questions pictures in its own data folder.
TEST_F(EndToEnd, AnInstalledCopyFindsItsPictures) {
    const char* installed = std::getenv("QUIMBLE_INSTALLED_GAME");
    if (installed == nullptr) GTEST_SKIP() << "run by relocated_games_layout_install";
    PtyGame game;
    if (!game.start({.program = installed})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game)) << row_text(game.screens().alternate, 0, 80);
    game.send("\x1bOP");
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) {
        return p.text(3, 27, 26) == U"Frequently Asked Questions";
    })) << "no questions page";
    game.send("x");
    ASSERT_TRUE(title_shown(game));
    game.send("\x1b");
    EXPECT_TRUE(exited_with(game.wait_for_end(), 0));
    EXPECT_EQ(game.errors(), "");
}

// Every signal whose default action ends the program, at the title and while the
// tiles' tones play: the terminal is given back before the signal's own action.
struct SignalCase {
    int number;
    bool during_tones;
};

std::vector<SignalCase> signal_cases() {
    std::vector<int> numbers = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,  SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2,  SIGPIPE,
                                SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,  SIGVTALRM,
                                SIGPROF, SIGIO,   SIGPWR,    SIGSYS,  SIGRTMIN, SIGRTMAX};
    std::vector<SignalCase> cases;
    for (const int n : numbers) cases.push_back({n, false}), cases.push_back({n, true});
    return cases;
}

class EndingSignal : public EndToEnd, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignal, GivesTheTerminalBackThenEndsTheProgram) {
    const auto [number, during_tones] = GetParam();
    PtyGame game;
    if (!game.start()) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    if (during_tones) {
        game.send(" ");
        ASSERT_TRUE(
            game.wait_for_page([](const PageView& p) { return p.text(23, 38, 5) == U"....."; }));
        game.send("crane\r");
        // The first tile's letter shows while its tone plays; four more follow.
        ASSERT_TRUE(game.wait_for_page([](const PageView& p) { return p.text(4, 30, 1) == U"C"; }));
    }
    ASSERT_TRUE(raw_mode(game.modes()));
    ASSERT_EQ(::kill(game.pid(), number), 0);
    const auto status = game.wait_for_end();
    ASSERT_TRUE(status) << "the game did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == number) << "wait status " << *status;
    const std::string& out = game.output();
    const std::size_t reset = out.rfind("\x1b[0m\x1b[H\x1b[2J");
    ASSERT_NE(reset, std::string::npos) << "the page was not cleared in plain colours";
    const std::string_view ending = std::string_view(out).substr(reset);
    EXPECT_NE(ending.find("\x1b[?2004l"), std::string_view::npos);
    EXPECT_NE(ending.find("\x1b[?25h"), std::string_view::npos);
    EXPECT_NE(ending.find("\x1b[?7h"), std::string_view::npos);
    EXPECT_TRUE(out.ends_with(leave_alternate));
    EXPECT_TRUE(cooked_mode(game.modes()));
    // Where there is no alternate screen, nothing of the page is left either.
    const TinyTerminal t = game.one_screen();
    for (int row = 0; row < 25; ++row) EXPECT_EQ(row_text(t, row, 80), "") << "row " << row + 1;
}

INSTANTIATE_TEST_SUITE_P(EveryFatalSignal, EndingSignal, ::testing::ValuesIn(signal_cases()),
                         [](const auto& test) {
                             const char* name = sigabbrev_np(test.param.number);
                             return std::string(name != nullptr ? name : "RT") +
                                    std::to_string(test.param.number) +
                                    (test.param.during_tones ? "DuringTones" : "AtTheTitle");
                         });

TEST_F(EndToEnd, BracketedPasteIsAskedForAndGivenBack) {
    PtyGame game;
    if (!game.start()) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    EXPECT_NE(game.output().find("\x1b[?2004h"), std::string::npos);
    game.send("\x1b");
    ASSERT_TRUE(exited_with(game.wait_for_end(), 0));
    EXPECT_NE(game.output().rfind("\x1b[?2004l"), std::string::npos);
    EXPECT_GT(game.output().rfind("\x1b[?2004l"), game.output().rfind("\x1b[?2004h"));
}

// The size is asked back only while it is the one the game made: a window that did not
// grow when asked, or that the player resized since, keeps the size it has.
TEST_F(EndToEnd, SizeIsAskedBackOnlyWhileItIsTheGames) {
    struct Case {
        const char* name;
        bool grows;
        int hand_rows, hand_columns;  // 0: not resized by hand
        bool asked_back;
    };
    const Case cases[] = {
        {"grows", true, 0, 0, true},
        {"refuses", false, 0, 0, false},
        {"refuses, then resized by hand", false, 40, 120, false},
        {"grows, then resized by hand", true, 40, 120, false},
    };
    for (const Case& c : cases) {
        PtyGame game;
        if (!game.start({.rows = 24})) GTEST_SKIP() << game.failure();
        ASSERT_TRUE(game.wait_until([&](const Screens&) {
            return game.output().find("\x1b[8;25;80t") != std::string::npos;
        })) << c.name;
        if (c.grows) game.resize(25, 80);
        std::this_thread::sleep_for(300ms);
        if (c.hand_rows != 0) {
            game.resize(c.hand_rows, c.hand_columns);
            std::this_thread::sleep_for(300ms);
        }
        game.send("\x1b");
        ASSERT_TRUE(exited_with(game.wait_for_end(), 0)) << c.name;
        EXPECT_EQ(game.output().find("\x1b[8;24;80t") != std::string::npos, c.asked_back)
            << c.name;
    }
}

// A terminal that reads nothing does not keep the player from stopping the game: the
// frame under way is cut, the game stops, and continued it plays on.
TEST_F(EndToEnd, StopIsNotHeldUpByATerminalThatReadsNothing) {
    PtyGame game;
    // Without bce every blank of a large window is a byte of its own: one frame is more
    // than the pseudo-terminal holds.
    if (!game.start({.rows = 150, .columns = 500, .term = "screen"}))
        GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    // From now on nothing is read. A new size is a whole new frame.
    game.resize(151, 500);
    std::this_thread::sleep_for(200ms);  // time to begin the frame
    ASSERT_EQ(::kill(game.pid(), SIGTSTP), 0);
    EXPECT_TRUE(game.wait_for_stop()) << "not stopped while the terminal reads nothing";
    ASSERT_EQ(::kill(game.pid(), SIGCONT), 0);
    game.send("\x1b");
    EXPECT_TRUE(exited_with(game.wait_for_end(), 0));
}

// Alt+], Alt+_ and Alt+^ send what begins a terminal string; typed by hand, nothing
// follows at once, and the keys after them are keys: Escape still quits.
TEST_F(EndToEnd, AltBracketTypedByHandDoesNotSwallowTheKeysAfterIt) {
    for (const std::string_view alt_key : {"\x1b]", "\x1b_", "\x1b^"}) {
        PtyGame game;
        if (!game.start()) GTEST_SKIP() << game.failure();
        // Answered, the questions at start are over: what follows can only be keys.
        ASSERT_TRUE(game.answer("\x1b[c", "\x1b[?62;22c"));
        ASSERT_TRUE(title_shown(game));
        game.send(alt_key);
        std::this_thread::sleep_for(100ms);  // a hand's pace: the next key comes apart
        game.send("\x1b");
        EXPECT_TRUE(exited_with(game.wait_for_end("\x1b[0n"), 0)) << alt_key.substr(1);
    }
}

// The Linux console: no alternate screen, its own bold rules and palette commands.
TEST_F(EndToEnd, LinuxConsoleShowsEveryTitleCellInItsColourAndByeByeAfterEscape) {
    PtyGame game;
    if (!game.start({.term = "linux", .colorterm = ""})) GTEST_SKIP() << game.failure();
    const TinyTerminal::Options console{.linux_console = true};
    ASSERT_TRUE(game.wait_until([&](const Screens&) {
        const TinyTerminal t = game.one_screen(console);
        return cells_unlike(PageView{t, 0, 0}, picture_) == 0;
    })) << cells_unlike(PageView{game.one_screen(console), 0, 0}, picture_)
        << " cells differ";
    EXPECT_EQ(game.one_screen(console).faults, 0);
    game.send("\x1b");
    ASSERT_TRUE(exited_with(game.wait_for_end(), 0));
    const TinyTerminal t = game.one_screen(console);
    EXPECT_EQ(row_text(t, 0, 80), " Bye-bye!");
    EXPECT_EQ(t.at(0, 1).fg, white);
    EXPECT_EQ(row_text(t, 1, 80), "");
    for (int row = 2; row < 25; ++row) EXPECT_EQ(row_text(t, row, 80), "") << "row " << row + 1;
    EXPECT_EQ(t.row(), 2);
    EXPECT_EQ(t.faults, 0);
    EXPECT_NE(game.output().rfind("\x1b]R"), std::string::npos) << "palette not given back";
}

// A locale that is not UTF-8: the terminal is asked where a two-byte character left
// the cursor. Two columns on: one line naming LANG, status 1, the screen untouched and
// not one byte that such a terminal reads as a C1 control.
TEST_F(EndToEnd, NotUtf8TerminalInACLocaleIsOneLineAndNothingElse) {
    PtyGame game;
    if (!game.start({.lang = "C"})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(game.answer("\x1b[6n", "\x1b[1;3R"));
    ASSERT_TRUE(game.answer("\x1b[c", "\x1b[?62;22c"));
    const auto status = game.wait_for_end();
    ASSERT_TRUE(exited_with(status, 1)) << "wait status " << status.value_or(-1);
    EXPECT_NE(game.errors().find("LANG=C"), std::string::npos) << game.errors();
    EXPECT_EQ(std::count(game.errors().begin(), game.errors().end(), '\n'), 1) << game.errors();
    EXPECT_EQ(game.output().find(enter_alternate), std::string::npos);
    for (const char c : game.output()) {
        const auto b = static_cast<unsigned char>(c);
        ASSERT_FALSE(b >= 0x80 && b <= 0x9F) << "byte " << int(b);
    }
    EXPECT_TRUE(cooked_mode(game.modes()));
}

// A signal while the game still asks its question, before it takes the screen: the
// modes come back, and the shell's screen is not cleared.
TEST_F(EndToEnd, SignalBeforeTheGameTakesTheScreenLeavesTheShellsScreenAlone) {
    PtyGame game;
    if (!game.start({.lang = "C"})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(game.wait_until(
        [&](const Screens&) { return game.output().find("\x1b[6n") != std::string::npos; }));
    ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    const auto status = game.wait_for_end();
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    if (game.output().find(enter_alternate) != std::string::npos)
        GTEST_SKIP() << "the signal came after the question was given up";
    EXPECT_EQ(game.output().find("\x1b[2J"), std::string::npos);
    EXPECT_TRUE(cooked_mode(game.modes()));
}

// A key typed while the UTF-8 question waits for an answer that never comes is a key
// like any other: it starts a puzzle once the title is up.
TEST_F(EndToEnd, KeyTypedWhileTheUtf8QuestionWaitsIsKept) {
    PtyGame game;
    if (!game.start({.lang = "C"})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(game.wait_until(
        [&](const Screens&) { return game.output().find("\x1b[6n") != std::string::npos; }));
    game.send(" ");
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) {
        return p.text(2, 3, 7) == U"QUIMBLE" && p.text(23, 38, 5) == U".....";
    })) << "the key typed early was lost";
    game.send("\x1b");
    ASSERT_TRUE(exited_with(game.wait_for_end(), 0));
}

TEST_F(EndToEnd, Utf8TerminalInACLocalePlays) {
    PtyGame game;
    if (!game.start({.lang = "C"})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(game.answer("\x1b[6n", "\x1b[1;2R"));
    ASSERT_TRUE(game.answer("\x1b[c", "\x1b[?62;22c"));
    ASSERT_TRUE(title_shown(game));
    game.send("\x1b");
    ASSERT_TRUE(exited_with(game.wait_for_end(), 0));
}

// A terminal that answers the palette question gets the page in its palette entries,
// and a recolour of colour 0 is a palette change, not a repainted page.
TEST_F(EndToEnd, PaletteAnsweringTerminalGetsThePageThroughItsPalette) {
    PtyGame game;
    if (!game.start({.term = "xterm", .colorterm = ""})) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(game.answer("\x1b]4;0;?\x1b\\", "\x1b]4;0;rgb:0000/0000/0000\x1b\\"));
    ASSERT_TRUE(game.answer("\x1b[c", "\x1b[?62;22c"));
    // 16 colours first (TERM=xterm says no more), then the palette once it answered.
    ASSERT_TRUE(game.wait_until([&](const Screens& s) {
        return game.output().find("\x1b]4;0;rgb:00/00/00") != std::string::npos &&
               cells_unlike(game.page(s.alternate), picture_) == 0;
    }));
    EXPECT_EQ(game.screens().alternate.faults, 0);
    // Frames are paced by status requests: answer them until Escape ends the game.
    game.send("\x1b");
    const auto status = game.wait_for_end("\x1b[0n");
    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_NE(game.output().rfind("\x1b]104\x1b\\"), std::string::npos) << "palette not given back";
    EXPECT_EQ(row_text(game.screens().main, 0, 80), " Bye-bye!");
}

// Answers that come a byte at a time, as over a network, spaced past the wait at start:
// none of them is typed (no puzzle begins, no Escape ends the game), and the palette
// answer, late as it is, still takes the page into the palette.
TEST_F(EndToEnd, AnswersComingAByteAtATimeAreNoKeys) {
    for (const auto spacing : {30ms, 100ms}) {
        PtyGame game;
        if (!game.start({.term = "xterm", .colorterm = ""})) GTEST_SKIP() << game.failure();
        ASSERT_TRUE(game.wait_until(
            [&](const Screens&) { return game.output().find("\x1b[c") != std::string::npos; }));
        const std::string answers = "\x1b[2;2R\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1b[0n\x1b[?64;1;2c";
        for (const char c : answers) {
            game.send(std::string_view(&c, 1));
            std::this_thread::sleep_for(spacing);
        }
        ASSERT_TRUE(game.wait_until([&](const Screens& s) {
            return game.output().find("\x1b]4;0;rgb:00/00/00") != std::string::npos &&
                   cells_unlike(game.page(s.alternate), picture_) == 0;
        })) << spacing.count() << " ms apart: no title in the palette";
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(cells_unlike(game.page(game.screens().alternate), picture_), 0)
            << spacing.count() << " ms apart: the title left by itself";
        EXPECT_EQ(game.output().find("Bye-bye"), std::string::npos) << spacing.count() << " ms";
        game.send("\x1b");
        ASSERT_TRUE(exited_with(game.wait_for_end("\x1b[0n"), 0));
    }
}

// However a terminal answers the questions at start, or leaves them unanswered, the
// game shows its pages and takes every key; where status requests go unanswered it
// stops asking.
struct AnswerCase {
    const char* name;
    const char* term;
    Answers answers;
    std::size_t most_status_requests;  // the start's included
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminalAnswers : public EndToEnd, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(TerminalAnswers, NeverStopKeysOrFrames) {
    const AnswerCase& c = GetParam();
    PtyGame game;
    // tmux's own entries: the boxes come in the line-drawing set.
    const TinyTerminal::Options model{.line_drawing = std::string_view(c.term).starts_with("tmux")};
    if (!game.start({.term = c.term, .colorterm = "", .model = model})) {
        GTEST_SKIP() << game.failure();
    }
    game.answer_as(c.answers);
    // The title's glyphs: in 256 colours its colours are the nearest ones.
    ASSERT_TRUE(game.wait_for_page([&](const PageView& p) {
        for (int i = 0; i < 2000; ++i) {
            if ((picture_[2 * i + 1] & 0x80) == 0 &&
                p.at(i / 80 + 1, i % 80 + 1).glyph !=
                    cp437_glyph(picture_[2 * static_cast<std::size_t>(i)])) {
                return false;
            }
        }
        return true;
    })) << "no title";
    game.send(" ");
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) {
        return p.text(2, 3, 7) == U"QUIMBLE" && p.text(23, 38, 5) == U".....";
    })) << "no board after a key";
    game.send("crane");
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) { return p.text(23, 38, 5) == U"CRANE"; }))
        << "typed letters not shown";
    game.send("\x7f");
    ASSERT_TRUE(game.wait_for_page([](const PageView& p) { return p.text(23, 38, 5) == U"CRAN."; }))
        << "Backspace not shown";
    game.send("\x1b");
    ASSERT_TRUE(exited_with(game.wait_for_end(), 0)) << "Escape did not end the game";
    EXPECT_EQ(row_text(game.screens().main, 0, 80), "Bye-bye!");
    std::size_t asked = 0;
    for (std::size_t at = 0; (at = game.output().find("\x1b[5n", at)) != std::string::npos; ++at) {
        ++asked;
    }
    EXPECT_LE(asked, c.most_status_requests);
    EXPECT_EQ(game.screens().alternate.faults, 0);
}

constexpr const char* black_answer = "\x1b]4;0;rgb:0000/0000/0000";
const AnswerCase answer_cases[] = {
    // urxvt ends its palette answer with a lone ESC.
    {"urxvt",
     "rxvt-unicode-256color",
     {std::string(black_answer) + "\x1b", "\x1b[0n", "\x1b[?1;2c"},
     SIZE_MAX},
    // st ends it with BEL and does not answer status requests.
    {"st", "st-256color", {std::string(black_answer) + "\a", "", "\x1b[?6c"}, 1},
    {"xterm",
     "xterm",
     {std::string(black_answer) + "\x1b\\", "\x1b[0n", "\x1b[?64;1;2c"},
     SIZE_MAX},
    {"tmux", "tmux-256color", {"", "\x1b[0n", "\x1b[?1;2c"}, SIZE_MAX},
    {"answers_nothing", "xterm-256color", {}, 1},
    {"palette_answer_cut_off", "xterm-256color", {"\x1b]4;0;rgb:0000/00", "", ""}, 1},
    {"palette_answer_cut_off_before_attributes",
     "xterm-256color",
     {"\x1b]4;0;rgb:00", "", "\x1b[?1;2c"},
     1},
    {"status_answered_at_start_only", "xterm-256color", {"", "\x1b[0n", "\x1b[?1;2c", 1}, 2},
};
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalAnswers, ::testing::ValuesIn(answer_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A terminal that has stopped reading while another writer (a background job
// printing) filled its buffer to the last byte: a signal still ends the game, or stops
// it, at once, with the terminal's modes back; the way back is given up where it finds
// no room.
TEST_F(EndToEnd, SignalsEndOrStopTheGameWhileTheTerminalBufferIsFull) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGTSTP}) {
        SCOPED_TRACE(sigabbrev_np(number));
        PtyGame game;
        if (!game.start()) GTEST_SKIP() << game.failure();
        ASSERT_TRUE(title_shown(game));
        ASSERT_TRUE(game.fill_terminal()) << "the terminal's buffer could not be filled";
        ASSERT_EQ(::kill(game.pid(), number), 0);
        if (number == SIGTSTP) {
            ASSERT_TRUE(game.wait_for_stop()) << "not stopped while the buffer is full";
            EXPECT_TRUE(cooked_mode(game.modes()));
            // Reading again, the terminal gets the game back once it is continued.
            ASSERT_EQ(::kill(game.pid(), SIGCONT), 0);
            game.send("\x1b");
            EXPECT_TRUE(exited_with(game.wait_for_end(), 0));
        } else {
            const auto status = game.wait_for_exit_unread();
            ASSERT_TRUE(status) << "did not end while the buffer is full";
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == number)
                << "wait status " << *status;
            EXPECT_TRUE(cooked_mode(game.modes()));
        }
    }
}

// Escape into a terminal that has stopped reading: the game still ends, and gives
// back what it can; the modes are put back whatever the terminal took.
TEST_F(EndToEnd, EscapeEndsTheGameWhileTheTerminalBufferIsFull) {
    PtyGame game;
    if (!game.start()) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(title_shown(game));
    ASSERT_TRUE(game.fill_terminal()) << "the terminal's buffer could not be filled";
    game.send("\x1b");
    const auto status = game.wait_for_exit_unread();
    ASSERT_TRUE(status) << "did not end while the buffer is full";
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << *status;
    EXPECT_TRUE(cooked_mode(game.modes()));
}

// A paste whose end marker never comes locks no key out for good: once it has gone on
// for the decoder's bound and the bytes stop, Escape ends the game.
TEST_F(EndToEnd, PasteThatNeverEndsIsGivenUpAndEscapeQuits) {
    PtyGame game;
    if (!game.start()) GTEST_SKIP() << game.failure();
    ASSERT_TRUE(game.answer("\x1b[c", "\x1b[?62;22c"));
    ASSERT_TRUE(title_shown(game));
    game.send("\x1b[200~abc");
    // Escape pressed now and again, as a player whose keys seem dead would.
    const auto status = game.wait_for_end("\x1b", 400ms, KeyDecoder::paste_patience + patience);
    EXPECT_TRUE(exited_with(status, 0)) << "Escape never got through";
}

// Text from the environment reaches stderr with its control bytes escaped: a TERM or
// a LANG made of escape sequences cannot retitle or recolour the terminal.
TEST_F(EndToEnd, ControlBytesFromTheEnvironmentAreEscapedInMessages) {
    const struct {
        std::string term;
        std::string lang;
        std::string shown;  // in the one line on stderr
    } cases[] = {
        {"\x1b]2;X\a\x1b[31m", "C.UTF-8", R"(\x1b]2;X\x07\x1b[31m)"},
        {"xterm-256color", "C\x1b]2;X\a\x1b[31m", R"(LANG=C\x1b]2;X\x07\x1b[31m)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        PtyGame game;
        if (!game.start({.term = c.term, .lang = c.lang})) GTEST_SKIP() << game.failure();
        if (c.lang != "C.UTF-8") {
            // The locale is not UTF-8: the terminal is asked, and answers that it is not.
            ASSERT_TRUE(game.answer("\x1b[6n", "\x1b[1;3R"));
            ASSERT_TRUE(game.answer("\x1b[c", "\x1b[?62;22c"));
        }
        EXPECT_TRUE(exited_with(game.wait_for_end(), 1));
        const std::string& said = game.errors();
        EXPECT_NE(said.find(c.shown), std::string::npos) << said;
        ASSERT_TRUE(said.ends_with("\n")) << said;
        for (const char b : std::string_view(said).substr(0, said.size() - 1)) {
            EXPECT_TRUE(b >= 0x20 && b != 0x7f) << "byte " << int(b) << " in " << said;
        }
    }
}

// With a locale that is not UTF-8 in a terminal that is not either, the message names
// the variable that decided (LC_ALL over LC_CTYPE over LANG) and suggests setting it.
TEST_F(EndToEnd, NotUtf8MessageNamesTheVariableThatDecided) {
    const struct {
        std::vector<std::string> environment;
        std::string named;
        std::string suggested;
    } cases[] = {
        {{"LC_ALL=C"}, "(LC_ALL=C)", "LC_ALL=C.UTF-8"},
        {{"LC_CTYPE=POSIX"}, "(LC_CTYPE=POSIX)", "LC_CTYPE=C.UTF-8"},
        {{"LC_ALL=C", "LC_CTYPE=C.UTF-8"}, "(LC_ALL=C)", "LC_ALL=C.UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        PtyGame game;
        if (!game.start({.lang = "C.UTF-8", .environment = c.environment}))
            GTEST_SKIP() << game.failure();
        ASSERT_TRUE(game.answer("\x1b[6n", "\x1b[1;3R"));
        ASSERT_TRUE(game.answer("\x1b[c", "\x1b[?62;22c"));
        EXPECT_TRUE(exited_with(game.wait_for_end(), 1));
        const std::string& said = game.errors();
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_NE(said.find("example " + c.suggested), std::string::npos) << said;
        EXPECT_EQ(said.find("LANG=C.UTF-8"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

}  // namespace
}  // namespace quimble
