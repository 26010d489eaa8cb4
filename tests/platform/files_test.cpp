// The plain file layer's whole-buffer write.
#include "platform/sys/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace ps = platform::sys;

// Every byte reaches the reader, though a pipe takes a large buffer in
// several writes.
TEST(WriteAll, WritesTheWholeBufferOrSaysWhyNot) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string bytes(1 << 20, 'x');
    std::string read;
    std::thread reader([&] {
        char piece[4096];
        ssize_t n;
        while ((n = ps::readFile(ends[0], piece, sizeof piece)) > 0) {
            read.append(piece, size_t(n));
        }
    });
    EXPECT_TRUE(ps::writeAll(ends[1], bytes.data(), bytes.size()));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(read.size(), bytes.size());

    const int full = ps::openFile("/dev/full", O_WRONLY, 0);
    ASSERT_GE(full, 0);
    errno = 0;
    EXPECT_FALSE(ps::writeAll(full, "x", 1));
    EXPECT_EQ(errno, ENOSPC);
    ::close(full);
}
