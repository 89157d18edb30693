#include "frontend/terminal/nonblocking_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace quimble {
namespace {

using namespace std::chrono_literals;

// A pipe stands in for the terminal: full, it takes nothing, and the write gives up
// after its patience with the descriptor's blocking mode as it was; read, however
// slowly, it takes everything.
TEST(NonblockingWrite, GivesUpWhereNoRoomComesAndWritesAllToAReader) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const int flags = ::fcntl(p[1], F_GETFL);
    ::fcntl(p[1], F_SETFL, flags | O_NONBLOCK);
    const std::string chunk(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t n; (n = ::write(p[1], chunk.data(), chunk.size())) > 0;) filled += n;
    for (ssize_t n; (n = ::write(p[1], chunk.data(), 1)) > 0;) filled += n;
    ::fcntl(p[1], F_SETFL, flags);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(write_without_blocking(p[1], "abc", 100), 0u);
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, 90ms);
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(::fcntl(p[1], F_GETFL), flags) << "the descriptor is blocking again";

    // A reader that takes a little at a time: everything goes.
    const std::string text(3 * filled, 'y');
    std::size_t read_bytes = 0;
    std::thread reader([&] {
        char bytes[512];
        for (ssize_t n; (n = ::read(p[0], bytes, sizeof bytes)) > 0;) {
            read_bytes += static_cast<std::size_t>(n);
            std::this_thread::sleep_for(100us);
        }
    });
    EXPECT_EQ(write_without_blocking(p[1], text, 250), text.size());
    ::close(p[1]);
    reader.join();
    ::close(p[0]);
    EXPECT_EQ(read_bytes, filled + text.size());
}

}  // namespace
}  // namespace quimble
