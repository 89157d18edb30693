// The game's sentences, one a line, to a file the player names: a FIFO that a speech
// tool reads, or a log. The game never waits for it: the file is written without
// blocking, a FIFO that nobody reads yet is opened again at the next sentence, and what
// a slow reader has not taken yet waits here (within a bound) for the next sentence.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "console/announcer.h"

namespace quimble {

class AnnounceFile final : public Announcer {
public:
    // Most a slow reader may fall behind; past it the oldest whole lines are dropped.
    static constexpr std::size_t max_waiting_bytes = std::size_t{64} * 1024;

    // Opens `path` to append to (a file is created when missing). A FIFO without a
    // reader is not an error. Throws std::system_error, naming the path, when the
    // path cannot be written at all.
    explicit AnnounceFile(std::filesystem::path path);
    ~AnnounceFile() override;
    AnnounceFile(const AnnounceFile&) = delete;
    AnnounceFile& operator=(const AnnounceFile&) = delete;

    // Sentences said while a FIFO has no reader are dropped; a reader that goes away
    // is waited for again.
    void say(std::string_view sentence, std::string_view screen) override;

private:
    void write_waiting();
    void drop_oldest();
    void close_file();

    std::filesystem::path path_;
    int fd_ = -1;
    std::string waiting_;
    bool waiting_mid_line_ = false;  // the first waiting line was written in part
};

}  // namespace quimble
