// A stream over a file descriptor, and the open mode every file system's open
// takes.
//
// A file is never emptied on opening and never opened for appending: an
// existing file opened for writing is written from position 0 over its old
// bytes. Callers that rewrite a file remove it first.
#pragma once

#include <string>

#include "tlib0/cpp/io/streams.h"

namespace tovak {
namespace io {

struct OpenMode {
    enum t {
        READ = 1,
        WRITE = 2,
        CREATE = 4,
    };
};

inline OpenMode::t operator|(OpenMode::t a, OpenMode::t b) { return OpenMode::t(int(a) | int(b)); }

class StdioFileStream : public IStream, public SimpleIObject {
public:
    // The descriptor value of a closed stream.
    static constexpr int CLOSED_FD = -1;

    // Opens path; a missing file (or directory on the way) throws
    // FileNotFoundException with the path, other failures PosixException.
    StdioFileStream(const std::string& path, OpenMode::t mode);
    // Wraps an open descriptor; path names it for messages only.
    StdioFileStream(int fd, bool ownsFd, OpenMode::t mode, const std::string& path = std::string());
    ~StdioFileStream() override;

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    void flush() override;
    void write(const void* buffer, int length) override;
    void write(uint8_t byte) override;
    void seek(int offset, SeekMode::t mode) override;
    int32_t tell() override;
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return true; }

    int getFd() const { return mFd; }
    const std::string& getPath() const { return mPath; }

private:
    void checkOpen() const;
    void checkReadable() const;
    void checkWritable() const;

    int mFd;
    bool mOwnsFd;
    OpenMode::t mMode;
    std::string mPath;
};

}  // namespace io
}  // namespace tovak
