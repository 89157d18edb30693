// The built game with its sound on, in a pseudo-terminal: SDL's dummy driver through a
// scored guess (in the sanitizer build this is where a fault in the callback shows),
// and a display without a session bus, after which nothing the game started is left.
// Every wait is for something to be seen, with a deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace quimble {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr auto patience = 10s;

// Reads `fd` into `into` until `until`; false at its end.
bool read_some(int fd, std::string& into, SteadyClock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - SteadyClock::now());
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return true;
    char bytes[65536];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n > 0) into.append(bytes, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && errno == EINTR);
}

// The game in a pseudo-terminal of its own, sound on, in the folder of the built
// pictures, with the environment given (added to or taking the place of this one's).
class SoundGame {
public:
    SoundGame(const std::vector<std::string>& set, const std::vector<std::string>& drop) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            // A UTF-8 locale of its own: else the game first asks the terminal about
            // UTF-8 and that answer's wait would swallow the first key sent.
            bool keep = name != "TERM" && name != "LANG" && name != "LC_ALL" && name != "LC_CTYPE";
            for (const auto& d : drop) keep = keep && name != d;
            for (const auto& s : set) keep = keep && name != s.substr(0, s.find('='));
            if (keep) env.push_back(entry);
        }
        env.emplace_back("TERM=xterm-256color");
        env.emplace_back("LANG=C.UTF-8");
        env.insert(env.end(), set.begin(), set.end());
        std::vector<char*> envp;
        envp.reserve(env.size() + 1);
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = QUIMBLE_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        int errors[2];
        if (::pipe2(errors, O_CLOEXEC) != 0) return;
        winsize size{25, 80, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::dup2(errors[1], STDERR_FILENO);
            if (::chdir(QUIMBLE_DATA_BUILD_DIR) == 0) ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        ::close(errors[1]);
        errors_ = errors[0];
    }
    ~SoundGame() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (errors_ >= 0) ::close(errors_);
    }
    bool started() const { return pid_ > 0; }

    void send(const std::string& bytes) {
        if (::write(master_, bytes.data(), bytes.size()) < 0) return;  // gone: the checks tell
    }
    // Reads until `text` has come after what was seen so far.
    bool wait_for(const std::string& text) {
        const std::size_t from = output_.size();
        const auto deadline = SteadyClock::now() + patience;
        while (output_.find(text, from) == std::string::npos) {
            if (SteadyClock::now() >= deadline || !read_some(master_, output_, deadline))
                return false;
        }
        return true;
    }
    // Reads until nothing has come for `quiet`.
    void wait_for_quiet(std::chrono::milliseconds quiet) {
        const auto deadline = SteadyClock::now() + patience;
        while (SteadyClock::now() < deadline) {
            const std::size_t before = output_.size();
            if (!read_some(master_, output_, SteadyClock::now() + quiet)) return;
            if (output_.size() == before) return;
        }
    }
    // Its wait status once it has ended, and what it wrote on stderr.
    std::optional<int> wait_for_end() {
        const auto deadline = SteadyClock::now() + patience;
        while (SteadyClock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                while (read_some(errors_, errors_text_, SteadyClock::now() + 1s)) {
                }
                return status_;
            }
            read_some(master_, output_, SteadyClock::now() + 20ms);
        }
        return std::nullopt;
    }
    const std::string& errors() const { return errors_text_; }

    // A puzzle, a scored guess with its tones, then Escape.
    void play_a_guess() {
        send("x");
        ASSERT_TRUE(wait_for(".....")) << "no board";
        send("zzzzz");
        ASSERT_TRUE(wait_for("ZZZZZ")) << "letters not echoed";
        send("\r");
        wait_for_quiet(1s);  // the tiles come a third of a second apart
        send("\x1b");
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int errors_ = -1;
    std::string output_;
    std::string errors_text_;
    std::optional<int> status_;
};

bool found(const char* program) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
        if (::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

bool exited_with_zero(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(SoundEndToEnd, DummyDriverThroughAScoredGuess) {
    SoundGame game({"SDL_AUDIODRIVER=dummy"}, {});
    ASSERT_TRUE(game.started());
    game.play_a_guess();
    const auto status = game.wait_for_end();
    EXPECT_TRUE(exited_with_zero(status)) << "wait status " << status.value_or(-1);
    EXPECT_EQ(game.errors(), "");
}

// An X server of this test's own, on a display number it picks itself.
class OwnDisplay {
public:
    OwnDisplay() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 3);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        while (read_some(fds[0], number, SteadyClock::now() + patience) &&
               number.find('\n') == std::string::npos) {
        }
        ::close(fds[0]);
        if (number.find('\n') != std::string::npos)
            name_ = number.substr(0, number.find('\n')).insert(0, 1, ':');
    }
    ~OwnDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The processes whose environment holds `mark`: everything the game started inherits it.
std::vector<pid_t> processes_marked(const std::string& mark) {
    std::vector<pid_t> marked;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        const std::string env{std::istreambuf_iterator<char>(in), {}};
        if (env.find(mark) != std::string::npos) marked.push_back(std::stoi(name));
    }
    return marked;
}

TEST(SoundEndToEnd, NoSessionBusIsStartedForTheSound) {
    if (!found("Xvfb") || !found("dbus-launch")) GTEST_SKIP() << "needs Xvfb and dbus-launch";
    OwnDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no X server could start";
    const std::string mark = "QUIMBLE_TEST_MARK=" + std::to_string(std::random_device{}());
    {
        SoundGame game({"DISPLAY=" + display.name(), mark}, {"DBUS_SESSION_BUS_ADDRESS"});
        ASSERT_TRUE(game.started());
        game.play_a_guess();
        const auto status = game.wait_for_end();
        EXPECT_TRUE(exited_with_zero(status)) << "wait status " << status.value_or(-1);
    }
    const std::vector<pid_t> left = processes_marked(mark);
    EXPECT_TRUE(left.empty()) << left.size() << " processes outlived the game, the first "
                              << (left.empty() ? 0 : left[0]);
    for (const pid_t pid : left) ::kill(pid, SIGKILL);  // this test's own leftovers
}

}  // namespace
}  // namespace quimble
