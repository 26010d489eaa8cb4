/*
 * Wraps POSIX file calls: status, directory listing, creation and removal, moving, copying and
 * descriptor I/O. The descriptor calls retry on EINTR and open everything close-on-exec. The copy
 * helpers build on openFile, readFile, writeFile and closeFile. They fsync the copy, unlink it on
 * failure, and keep errno from the first failing step. Modification times are counted in
 * 100-nanosecond units since 1601.
 */
#include "platform/sys/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::sys {

namespace {
// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t EPOCH_DIFFERENCE = 11644473600ull;
}  // namespace

// These codes mean the path names nothing; others, such as EACCES, are real failures.
bool isAbsentError(int error) {
    return error == ENOENT || error == ENOTDIR || error == EINVAL || error == ENAMETOOLONG;
}

// Follows symlinks. An mtime of 0 seconds since 1970 gives 11644473600 * 10000000 =
// 116444736000000000 units, and the nanoseconds add in steps of 100.
bool statPath(const char* path, FileStatus& out) {
    struct stat st;
    if (::stat(path, &st) != 0) {
        return false;
    }
    out.isDirectory = S_ISDIR(st.st_mode);
    out.size = uint64_t(st.st_size);
    out.modificationTime = (uint64_t(st.st_mtim.tv_sec) + EPOCH_DIFFERENCE) * 10000000ull +
                           uint64_t(st.st_mtim.tv_nsec) / 100u;
    return true;
}

bool listDirectory(const char* path, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(path);
    if (!dir) {
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on error; clearing errno first tells the two
        // apart.
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) {
            int error = errno;
            ::closedir(dir);
            // closedir may change errno, so the readdir error is restored for the caller.
            errno = error;
            return error == 0;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        names.emplace_back(entry->d_name);
    }
}

// The process umask reduces mode 0777.
bool makeDirectory(const char* path) { return ::mkdir(path, 0777) == 0; }

bool removeFile(const char* path) { return ::unlink(path) == 0; }

bool removeDirectory(const char* path) { return ::rmdir(path) == 0; }

namespace {

// Copies until read returns 0, continuing short writes from where they stopped.
bool copyData(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = readFile(in, buffer, sizeof buffer);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = writeFile(out, buffer + done, size_t(n - done));
            if (w < 0) {
                return false;
            }
            done += w;
        }
    }
}

// Creates to with mode 0600 plus createFlags: O_EXCL fails if to exists, and O_TRUNC overwrites
// it. errno keeps the first error, since the closes and the unlink can change it. A failed copy
// removes to, but a failed open of to does not.
bool copyTo(const char* from, const char* to, int createFlags) {
    int in = openFile(from, O_RDONLY, 0);
    if (in < 0) {
        return false;
    }
    int out = openFile(to, O_WRONLY | O_CREAT | createFlags, 0600);
    if (out < 0) {
        int error = errno;
        closeFile(in);
        errno = error;
        return false;
    }
    // fsync makes the copied data durable before success is reported.
    bool ok = copyData(in, out) && ::fsync(out) == 0;
    int error = errno;
    closeFile(in);
    if (!closeFile(out)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(to);
    }
    errno = error;
    return ok;
}

// Takes the directory part of path: "a/b" gives "a", "/b" gives "/", and "b" gives ".". Errors are
// ignored.
void syncDirectoryOf(const char* path) {
    std::string dir(path);
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : dir.substr(0, slash));
    int fd = openFile(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        ::fsync(fd);
        closeFile(fd);
    }
}

}  // namespace

// Within one filesystem, rename replaces to in one step, and the directory is synced so the new
// name persists. Across filesystems (EXDEV), it copies with truncation and then unlinks from.
bool moveFileReplacing(const char* from, const char* to) {
    if (::rename(from, to) == 0) {
        syncDirectoryOf(to);
        return true;
    }
    if (errno != EXDEV) {
        return false;
    }
    if (!copyTo(from, to, O_TRUNC)) {
        return false;
    }
    return ::unlink(from) == 0;
}

bool copyFileExclusive(const char* from, const char* to) { return copyTo(from, to, O_EXCL); }

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    if (dir && *dir) {
        return dir;
    }
    return "/tmp";
}

// mkostemp replaces the six X characters and creates the file exclusively. name receives the full
// path; on failure, -1 leaves name untouched.
int createUniqueFile(const std::string& dir, const std::string& prefix, std::string& name) {
    std::string pattern = dir + "/" + prefix + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    name.assign(buf.data());
    return fd;
}

// O_CLOEXEC is always added, so descriptors are not inherited across exec.
int openFile(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t readFile(int fd, void* buffer, size_t length) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, length);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t writeFile(int fd, const void* buffer, size_t length) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, length);
    } while (n < 0 && errno == EINTR);
    return n;
}

// A write returning 0 is reported as ENOSPC, so a false result always comes with an errno.
bool writeAll(int fd, const void* buffer, size_t length) {
    const char* data = static_cast<const char*>(buffer);
    while (length > 0) {
        const ssize_t n = writeFile(fd, data, length);
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

int64_t seekFile(int fd, int64_t offset, int whence) { return int64_t(::lseek(fd, off_t(offset), whence)); }

bool closeFile(int fd) {
    // close(2) must not be retried on EINTR: the descriptor is gone either way.
    if (::close(fd) != 0 && errno != EINTR) {
        return false;
    }
    return true;
}

std::string currentDirectory() {
    char buf[PATH_MAX];
    // Returns empty when getcwd fails, including when the path does not fit in PATH_MAX.
    if (!::getcwd(buf, sizeof buf)) {
        return std::string();
    }
    return buf;
}

std::string executablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so one byte is reserved for it; a longer path is cut to
    // PATH_MAX - 1 bytes.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return std::string();
    }
    buf[n] = 0;
    return buf;
}

}  // namespace platform::sys
