/*
 * Implements StdioFileStream, an IStream that reads, writes and seeks a file descriptor directly,
 * with no buffering of its own. The path constructor opens a descriptor the stream owns, while the
 * other constructor wraps one the caller gives. Every operation first checks that the stream is
 * open and, for reading or writing, that its mode allows it. errno is cleared before each system
 * call, so checkErrno sees only that call's error. The descriptor is released by close() or the
 * destructor, and only when the stream owns it.
 */
#include "tlib0/cpp/io/stdio_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/sys/files.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_exception.h"

namespace tovak {
namespace io {

StdioFileStream::StdioFileStream(const std::string& path, OpenMode::t mode)
    : mFd(CLOSED_FD), mOwnsFd(true), mMode(mode), mPath(path) {
    // Mode maps to flags: READ|WRITE gives O_RDWR and WRITE alone gives O_WRONLY. Anything else
    // gives O_RDONLY, even a mode with neither bit set.
    int flags;
    if ((mode & OpenMode::READ) && (mode & OpenMode::WRITE)) {
        flags = O_RDWR;
    } else if (mode & OpenMode::WRITE) {
        flags = O_WRONLY;
    } else {
        flags = O_RDONLY;
    }
    if (mode & OpenMode::CREATE) {
        flags |= O_CREAT;
    }
    errno = 0;
    // A file created here gets mode 0600, read and write for its owner only.
    int fd = platform::sys::openFile(path.c_str(), flags, 0600);
    if (fd < 0) {
        if (errno == ENOENT) {
            throw FileNotFoundException(formatString("%s", path.c_str()));
        }
        // If checkErrno returns without throwing, the failed open still ends in a generic
        // PosixException.
        checkErrno();
        throw PosixException(formatString("Posix exception: %d '%s'", EIO, "open failed"));
    }
    mFd = fd;
}

// A negative fd leaves the stream closed from the start, so every operation on it throws
// StreamClosedException.
StdioFileStream::StdioFileStream(int fd, bool ownsFd, OpenMode::t mode, const std::string& path)
    : mFd(fd < 0 ? CLOSED_FD : fd), mOwnsFd(ownsFd), mMode(mode), mPath(path) {}

// A destructor must not throw, so a failing close is swallowed here.
StdioFileStream::~StdioFileStream() {
    if (mFd != CLOSED_FD && mOwnsFd) {
        try {
            close();
        } catch (const Exception&) {
        }
    }
}

void StdioFileStream::checkOpen() const {
    if (mFd == CLOSED_FD) {
        throw StreamClosedException();
    }
}

void StdioFileStream::checkReadable() const {
    checkOpen();
    if (!(mMode & OpenMode::READ)) {
        throw StreamAccessException();
    }
}

void StdioFileStream::checkWritable() const {
    checkOpen();
    if (!(mMode & OpenMode::WRITE)) {
        throw StreamAccessException();
    }
}

// Seeks to the end to learn the file's length, then back to where it was; without that last seek,
// the next read would start at the end. At position 10 of a 100-byte file it returns 90.
int32_t StdioFileStream::available() {
    checkReadable();
    errno = 0;
    int64_t pos = platform::sys::seekFile(mFd, 0, SEEK_CUR);
    if (pos < 0) {
        checkErrno();
    }
    int64_t end = platform::sys::seekFile(mFd, 0, SEEK_END);
    if (end < 0) {
        checkErrno();
    }
    if (platform::sys::seekFile(mFd, pos, SEEK_SET) < 0) {
        checkErrno();
    }
    return int32_t(end - pos);
}

int32_t StdioFileStream::read(void* buffer, int length) {
    checkReadable();
    if (length <= 0) {
        // Reading nothing says nothing about the end of the file.
        return 0;
    }
    errno = 0;
    ssize_t n = platform::sys::readFile(mFd, buffer, size_t(length));
    if (n < 0) {
        TE_LOG(INFO)("read failed, buffer 0x%08lx length %d", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffer)), length);
        checkErrno();
        return -1;
    }
    // Getting 0 bytes for a positive length means the end of the file, which becomes -1.
    return n == 0 ? -1 : int32_t(n);
}

int32_t StdioFileStream::read() {
    checkReadable();
    uint8_t byte;
    errno = 0;
    ssize_t n = platform::sys::readFile(mFd, &byte, 1);
    if (n < 0) {
        checkErrno();
        return -1;
    }
    return n == 0 ? -1 : int32_t(byte);
}

void StdioFileStream::skip(int count) { seek(count, SeekMode::CURRENT); }

// write hands bytes straight to the descriptor, so there is nothing to push; flush only checks
// that the stream may be written.
void StdioFileStream::flush() { checkWritable(); }

void StdioFileStream::write(const void* buffer, int length) {
    checkWritable();
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int done = 0;
    // A single write may take fewer bytes than asked, so the loop writes the rest from where the
    // last one stopped.
    while (done < length) {
        errno = 0;
        ssize_t n = platform::sys::writeFile(mFd, bytes + done, size_t(length - done));
        if (n < 0) {
            checkErrno();
            throw PosixException("Posix exception: write failed");
        }
        done += int(n);
    }
    TE_ASSERT(done <= length);
}

void StdioFileStream::write(uint8_t byte) {
    checkWritable();
    for (;;) {
        errno = 0;
        ssize_t n = platform::sys::writeFile(mFd, &byte, 1);
        if (n == 1) {
            return;
        }
        if (n < 0) {
            checkErrno();
            throw PosixException("Posix exception: write failed");
        }
    }
}

void StdioFileStream::seek(int offset, SeekMode::t mode) {
    checkOpen();
    int whence;
    switch (mode) {
    case SeekMode::BEGIN:
        whence = SEEK_SET;
        break;
    case SeekMode::CURRENT:
        whence = SEEK_CUR;
        break;
    case SeekMode::END:
        whence = SEEK_END;
        break;
    default:
        TE_NOTREACHED("Invalid SeekMode: %d", int(mode));
    }
    errno = 0;
    if (platform::sys::seekFile(mFd, offset, whence) < 0) {
        checkErrno();
    }
}

int32_t StdioFileStream::tell() {
    checkOpen();
    errno = 0;
    int64_t pos = platform::sys::seekFile(mFd, 0, SEEK_CUR);
    if (pos < 0) {
        checkErrno();
    }
    return int32_t(pos);
}

void StdioFileStream::close() {
    checkOpen();
    // The descriptor is released by close(2) even when it reports an error,
    // so it is never closed twice.
    int fd = mFd;
    mFd = CLOSED_FD;
    // A wrapped descriptor the stream does not own is only marked closed and stays open for its
    // owner.
    if (mOwnsFd) {
        errno = 0;
        if (!platform::sys::closeFile(fd)) {
            checkErrno();
        }
    }
}

}  // namespace io
}  // namespace tovak
