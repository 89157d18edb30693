// --announce's file: whole lines in order, and never a wait, whoever reads the FIFO
// (no one yet, someone who stopped reading, someone who left).
#include "frontend/announce/announce_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace quimble {
namespace {

namespace fs = std::filesystem;

class AnnounceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quimble-announce-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fifo = folder / "said";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    void TearDown() override {
        if (reader >= 0) ::close(reader);
        fs::remove_all(folder);
    }
    void open_reader() { reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); }
    std::string read_all() {
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        return out;
    }
    fs::path folder, fifo;
    int reader = -1;
};

TEST_F(AnnounceFileTest, AFileGetsOneSentenceALineAppended) {
    const fs::path log = folder / "log";
    { std::ofstream(log) << "before\n"; }
    {
        AnnounceFile file(log);
        file.say("Attempt 1: A wrong,\nB elsewhere.", "");
        file.say("Bye-bye!", "");
    }
    std::stringstream all;
    all << std::ifstream(log).rdbuf();
    EXPECT_EQ(all.str(), "before\nAttempt 1: A wrong, B elsewhere.\nBye-bye!\n");
}

TEST_F(AnnounceFileTest, APathThatCannotBeWrittenIsAnErrorNamingIt) {
    const fs::path nowhere = folder / "no such folder" / "said";
    try {
        AnnounceFile file(nowhere);
        FAIL() << "opened";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
    }
}

TEST_F(AnnounceFileTest, AFifoIsHeardFromWhenItsReaderComes) {
    AnnounceFile file(fifo);  // no reader: not an error, no wait
    file.say("unheard", "");
    open_reader();
    ASSERT_GE(reader, 0);
    file.say("Title", "Title");
    EXPECT_EQ(read_all(), "Title\n");
}

TEST_F(AnnounceFileTest, AReaderThatStopsReadingOrLeavesNeverHoldsTheGame) {
    open_reader();
    AnnounceFile file(fifo);
    // Far more than the pipe holds, none of it read: every say returns at once.
    const std::string sentence(100, 'x');
    for (int i = 0; i < 5000; ++i) file.say(sentence + std::to_string(i % 10), "");
    file.say("after", "");
    std::string got = read_all();
    file.say("end", "");
    got += read_all();
    file.say("end", "");
    got += read_all();
    // Whole lines only, each as said, the newest last; the oldest of the backlog went.
    std::istringstream lines(got);
    int count = 0;
    for (std::string line; std::getline(lines, line) && line != "after"; ++count) {
        EXPECT_EQ(line.substr(0, 100), sentence);
        EXPECT_EQ(line.size(), 101u);
    }
    EXPECT_LT(count, 5000);
    EXPECT_TRUE(got.ends_with("x9\nafter\nend\nend\n")) << got.substr(got.size() - 40);
    // The reader leaves: no SIGPIPE ends this process, and a new reader is heard.
    ::close(reader);
    reader = -1;
    file.say("to nobody", "");
    open_reader();
    file.say("again", "");
    EXPECT_EQ(read_all(), "again\n");
}

}  // namespace
}  // namespace quimble
