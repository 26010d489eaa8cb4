// The file operations of the plain file system, on POSIX. Every function
// reports failure through its result and leaves the reason in errno (the
// thread's last error); interrupted calls are retried. Descriptors are opened
// with O_CLOEXEC, new files with mode 0600.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::sys {

struct FileStatus {
    bool isDirectory = false;
    uint64_t size = 0;
    // Last write, in 100-nanosecond units since 1 January 1601 (UTC).
    uint64_t modificationTime = 0;
};

// The errors that mean "there is nothing at this path".
bool isAbsentError(int error);

bool statPath(const char* path, FileStatus& out);
// The names in a directory, "." and ".." left out, in the system's order.
bool listDirectory(const char* path, std::vector<std::string>& names);
bool makeDirectory(const char* path);
bool removeFile(const char* path);
bool removeDirectory(const char* path);
// Replaces an existing file; across file systems the data is copied. The call
// returns once the data is on disk.
bool moveFileReplacing(const char* from, const char* to);
// Fails when `to` exists.
bool copyFileExclusive(const char* from, const char* to);

// The directory for temporary files: $TMPDIR, else /tmp.
std::string temporaryDirectory();
// Creates a new empty file "<dir>/<prefix>XXXXXX" and returns its open
// descriptor (read and write) and name; -1 on failure.
int createUniqueFile(const std::string& dir, const std::string& prefix, std::string& name);

// open(2) with O_CLOEXEC, retried on EINTR; -1 on failure.
int openFile(const char* path, int flags, mode_t mode);
// read(2)/write(2) retried on EINTR; -1 on failure.
ssize_t readFile(int fd, void* buffer, size_t length);
ssize_t writeFile(int fd, const void* buffer, size_t length);
// writeFile until every byte is written; false on failure, a write that
// takes no byte failing with ENOSPC.
bool writeAll(int fd, const void* buffer, size_t length);
int64_t seekFile(int fd, int64_t offset, int whence);
bool closeFile(int fd);

// The working directory; empty when it cannot be had.
std::string currentDirectory();
// The running program's own file (/proc/self/exe); empty when unknown.
std::string executablePath();

}  // namespace platform::sys
