// vantrel-tdist: the command-line tool for tdist archives.
//
//   vantrel-tdist pack [--block-size N] [--update] [--depfile FILE] DIR ARCHIVE
//   vantrel-tdist list ARCHIVE
//   vantrel-tdist cat ARCHIVE PATH
//   vantrel-tdist extract ARCHIVE DIR
//   vantrel-tdist --help
//
// pack stores every file below DIR under its path relative to DIR in
// canonical form (lower case, '/' separated); the archive is written to a
// temporary file beside ARCHIVE and moved over it when complete. With
// --update an archive that is newer than every file and directory of the tree
// and holds exactly its files, by name and size, is left as it is; --depfile
// writes a make rule naming every file and directory of the tree as what the
// archive depends on, for the build. list prints
// one line per entry: name, size, stored size, first block and compression,
// separated by tabs. cat and extract check every entry they read against its
// size and stored digest; extract writes each file under a temporary name and
// renames it when it is complete and checked.
//
// Errors go to standard error as one line that names the file and the
// reason; the exit status is then 1 (2 for a usage error). --help prints the
// usage on standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sys/files.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/hash_tdist.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::io;
namespace fs = std::filesystem;

namespace {

constexpr const char* PROGRAM = "vantrel-tdist";

// A failure of the tool, its message already written for the user.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformatString(format, args);
    va_end(args);
    throw ToolError(text);
}

std::string systemError(int error) { return std::strerror(error); }

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: %s pack [--block-size N] [--update] [--depfile FILE] DIR ARCHIVE\n"
                 "       %s list ARCHIVE\n"
                 "       %s cat ARCHIVE PATH\n"
                 "       %s extract ARCHIVE DIR\n",
                 PROGRAM, PROGRAM, PROGRAM, PROGRAM);
}

int usage() {
    printUsage(stderr);
    return 2;
}

// The words for an exception that carries no message of its own.
std::string wordsFor(const Exception& e) {
    static const std::map<std::string, const char*> WORDS = {
        {"tovak::io::EOFException", "unexpected end of data"},
        {"tovak::io::StreamAccessException", "access to the stream refused"},
        {"tovak::io::StreamClosedException", "stream already closed"},
        {"tovak::NullPointerException", "missing object"},
        {"tovak::ArrayIndexOutOfBoundsException", "index out of range"},
    };
    auto known = WORDS.find(e.getTypeName());
    if (known != WORDS.end()) {
        return known->second;
    }
    // The class name as words: "tovak::io::SomethingBadException" -> "something bad".
    std::string name = e.getTypeName();
    name = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
    if (name.size() > 9 && name.compare(name.size() - 9, 9, "Exception") == 0) {
        name.erase(name.size() - 9);
    }
    std::string words;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (std::isupper(static_cast<unsigned char>(c))) {
            if (i > 0 && !std::isupper(static_cast<unsigned char>(name[i - 1]))) {
                words += ' ';
            }
            words += char(std::tolower(static_cast<unsigned char>(c)));
        } else {
            words += c;
        }
    }
    return words.empty() ? "error" : words;
}

// "Posix exception: 5 'Input/output error'" says "Input/output error".
std::string systemReason(const std::string& message) {
    for (const char* prefix : {"Posix exception: ", "Win32 exception: "}) {
        const size_t length = std::strlen(prefix);
        if (message.compare(0, length, prefix) != 0) {
            continue;
        }
        size_t open = message.find(" '", length);
        if (open != std::string::npos && message.size() > open + 3 && message.back() == '\'') {
            return message.substr(open + 2, message.size() - open - 3);
        }
    }
    return message;
}

// An exception and its causes as one line; the archive reader's wrapper
// "cannot open tdist" says nothing the caller's message does not.
std::string describe(const Exception& e) {
    if (e.getMessage() == "cannot open tdist" && e.hasCause()) {
        return describe(e.getCause());
    }
    std::string text = e.getMessage().empty() ? wordsFor(e) : systemReason(e.getMessage());
    if (e.getMessage().rfind("tdist file header ", 0) == 0) {
        text += " (the archive is damaged or was written with another key)";
    }
    if (e.hasCause()) {
        text += ": " + describe(e.getCause());
    }
    return text;
}

std::string describeAny(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ToolError& e) {
        return e.what();
    } catch (const Exception& e) {
        return describe(e);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

uint64_t blocksFor(uint64_t bytes, unsigned blockSize) { return (bytes + blockSize - 1) / blockSize; }

struct Archive {
    std::string path;
    ref<TdistFileSystem> tdist;
    uint64_t blockCount = 0;
    unsigned blockSize = 0;
};

// Opens an archive for reading; every failure names the file and says why.
Archive openArchive(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open '%s': %s", path.c_str(), systemError(errno).c_str());
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        fail("cannot open '%s': %s", path.c_str(), error ? systemError(error).c_str() : "not a regular file");
    }
    const uint64_t length = uint64_t(st.st_size);
    ref<IStream> stream(new StdioFileStream(fd, true, OpenMode::READ, path));

    // The header and the length are looked at first, so that a short file
    // is called truncated rather than anything the reader would make of it.
    tdistfs_v1::TdistHeader header;
    std::memset(&header, 0, sizeof header);
    int32_t got = 0;
    while (got < int32_t(sizeof header)) {
        int32_t n = stream->read(reinterpret_cast<char*>(&header) + got, int(sizeof header) - got);
        if (n <= 0) {
            break;
        }
        got += n;
    }
    // The bytes there are the start of the magic number, in either order.
    bool magicAtStart = got > 0;
    for (uint32_t magic : {tdistfs_v1::TDIST_MAGIC, tdistfs_v1::TDIST_MAGIC_SWAPPED}) {
        uint8_t expected[4] = {uint8_t(magic), uint8_t(magic >> 8), uint8_t(magic >> 16), uint8_t(magic >> 24)};
        if (got > 0 && std::memcmp(&header, expected, size_t(std::min<int32_t>(got, 4))) == 0) {
            magicAtStart = true;
            break;
        }
        magicAtStart = false;
    }
    if (got < int32_t(sizeof header)) {
        if (magicAtStart) {
            fail("'%s' is truncated: %llu bytes, less than a tdist header", path.c_str(),
                 (unsigned long long)length);
        }
        fail("'%s' is not a tdist archive", path.c_str());
    }
    if (!tdistfs_v1::acceptHeader(header)) {
        fail("'%s' is not a tdist archive", path.c_str());
    }
    const unsigned blockSize = header.block_size;
    if (blockSize < sizeof header || blockSize > tdistfs_v1::TDIST_MAX_BLOCK_SIZE) {
        fail("'%s' is damaged: its block size of %u bytes is impossible", path.c_str(), blockSize);
    }
    if (length < blockSize || length % blockSize != 0) {
        fail("'%s' is truncated: %llu bytes is not a whole number of its %u-byte blocks", path.c_str(),
             (unsigned long long)length, blockSize);
    }
    const uint64_t blockCount = length / blockSize;
    const uint64_t directoryEnd = uint64_t(header.manifest.first_block) +
                                  blocksFor(uint64_t(header.file_count) * sizeof(tdistfs_v1::TdistEntry), blockSize);
    if (directoryEnd > blockCount) {
        fail("'%s' is truncated: its directory ends at block %llu of %llu", path.c_str(),
             (unsigned long long)directoryEnd, (unsigned long long)blockCount);
    }
    Archive archive;
    archive.path = path;
    archive.blockSize = blockSize;
    archive.blockCount = blockCount;
    try {
        archive.tdist = openTdistFileSystem(stream, 0);
    } catch (...) {
        fail("cannot read '%s': %s", path.c_str(), describeAny(std::current_exception()).c_str());
    }
    return archive;
}

// The canonical directory name of a path given on the command line.
std::string entryName(const Archive& archive, const std::string& path) {
    try {
        return TdistFileSystem::canonicalName(tepath(path));
    } catch (...) {
        fail("no entry '%s' in '%s': %s", path.c_str(), archive.path.c_str(),
             describeAny(std::current_exception()).c_str());
    }
}

// Reads an entry's plain bytes in pieces, checks them against the entry's
// size and digest, and hands each piece to the sink before the check: the
// sink must not make them final until this returns.
template <class Sink>
void readChecked(const Archive& archive, const std::string& name, const tdistfs_v1::TdistEntry& entry, Sink sink) {
    if (uint64_t(entry.first_block) + blocksFor(entry.compressed_size, archive.blockSize) > archive.blockCount) {
        fail("'%s' is truncated: entry '%s' lies past its end", archive.path.c_str(), name.c_str());
    }
    ref<TdistHash> hash(new TdistHash());
    uint64_t total = 0;
    try {
        ref<IStream> in = archive.tdist->open(tepath(name, &acceptAnyName), OpenMode::READ);
        std::vector<char> piece(1 << 18);
        for (;;) {
            int32_t n = in->read(piece.data(), int(piece.size()));
            if (n < 0) {
                break;
            }
            total += uint64_t(n);
            if (total > entry.size) {
                break;
            }
            hash->update(piece.data(), n);
            sink(piece.data(), size_t(n));
        }
    } catch (const ToolError&) {
        throw;
    } catch (...) {
        fail("cannot read entry '%s' of '%s': %s", name.c_str(), archive.path.c_str(),
             describeAny(std::current_exception()).c_str());
    }
    if (total > entry.size) {
        fail("entry '%s' of '%s' is damaged: it holds more than its %u bytes", name.c_str(), archive.path.c_str(),
             entry.size);
    }
    if (total < entry.size) {
        fail("entry '%s' of '%s' is damaged: %llu bytes instead of %u", name.c_str(), archive.path.c_str(),
             (unsigned long long)total, entry.size);
    }
    hash->finish();
    uint8_t digest[TdistHash::HASH_SIZE];
    hash->getDigest(digest);
    if (std::memcmp(digest, entry.digest, sizeof digest) != 0) {
        fail("entry '%s' of '%s' is damaged: its contents do not match its digest", name.c_str(),
             archive.path.c_str());
    }
}

struct PackedFile {
    fs::path source;
    uint64_t size;
};

// Whether archive already holds the tree: newer than every file and
// directory of it, the same names and sizes.
bool isUpToDate(const std::string& archive, const std::map<std::string, PackedFile>& files,
                const std::vector<fs::path>& directories) {
    std::error_code error;
    const fs::file_time_type stamp = fs::last_write_time(archive, error);
    if (error) {
        return false;
    }
    for (const fs::path& d : directories) {
        if (fs::last_write_time(d, error) >= stamp || error) {
            return false;
        }
    }
    for (const auto& item : files) {
        if (fs::last_write_time(item.second.source, error) >= stamp || error) {
            return false;
        }
    }
    try {
        Archive existing = openArchive(archive);
        if (existing.tdist->getEntries().size() != files.size()) {
            return false;
        }
        for (const auto& item : files) {
            auto entry = existing.tdist->getEntries().find(item.first);
            if (entry == existing.tdist->getEntries().end() || entry->second.size != item.second.size) {
                return false;
            }
        }
    } catch (...) {
        return false;
    }
    return true;
}

// The mode a new file gets: read and write for everyone the umask allows.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all the bytes to the descriptor; a failure names the destination.
void writeAll(int fd, const char* data, size_t size, const std::string& destination) {
    if (!platform::sys::writeAll(fd, data, size)) {
        fail("cannot write '%s': %s", destination.c_str(), systemError(errno).c_str());
    }
}

// An open descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor() {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return mFd; }
    // Closes it now; false (errno set) when the close fails.
    bool close() {
        const int fd = mFd;
        mFd = -1;
        return ::close(fd) == 0;
    }

private:
    int mFd;
};

// A file written under a temporary name beside its destination, moved over
// the destination by commit() and removed if it never gets there.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& destination) : mDestination(destination) {
        std::string pattern = (destination.parent_path() / ("." + destination.filename().string() + ".XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        mFd = ::mkstemp(name.data());
        if (mFd < 0) {
            fail("cannot write '%s': %s", destination.c_str(), systemError(errno).c_str());
        }
        mPath = name.data();
    }
    ~TemporaryFile() {
        if (mFd >= 0) {
            ::close(mFd);
        }
        if (!mPath.empty()) {
            ::unlink(mPath.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return mPath; }
    int fd() const { return mFd; }
    // The descriptor is another's from here (a stream that closes it).
    int release() {
        int fd = mFd;
        mFd = -1;
        return fd;
    }

    void write(const char* data, size_t size) { writeAll(mFd, data, size, mDestination.string()); }

    void commit() {
        if (mFd >= 0) {
            if (::close(mFd) != 0) {
                mFd = -1;
                fail("cannot write '%s': %s", mDestination.c_str(), systemError(errno).c_str());
            }
            mFd = -1;
        }
        ::chmod(mPath.c_str(), newFileMode());
        if (::rename(mPath.c_str(), mDestination.c_str()) != 0) {
            fail("cannot write '%s': %s", mDestination.c_str(), systemError(errno).c_str());
        }
        mPath.clear();
    }

private:
    fs::path mDestination;
    std::string mPath;
    int mFd = -1;
};

// A path as a make rule writes it: blanks, '#' and '$' escaped.
std::string escapeForRule(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') {
            out += '\\';
        } else if (c == '$') {
            out += '$';
        }
        out += c;
    }
    return out;
}

// Writes a make rule saying that the archive depends on every file and
// directory of the tree, for a build system that packs only when they change.
void writeDependencies(const std::string& depfile, const std::string& archive,
                       const std::map<std::string, PackedFile>& files, const std::vector<fs::path>& directories) {
    std::string rule = escapeForRule(archive) + ":";
    for (const fs::path& d : directories) {
        rule += " \\\n  " + escapeForRule(d.string());
    }
    for (const auto& item : files) {
        rule += " \\\n  " + escapeForRule(item.second.source.string());
    }
    rule += "\n";
    TemporaryFile out{fs::path(depfile)};
    out.write(rule.data(), rule.size());
    out.commit();
}

int pack(const std::string& dir, const std::string& archive, unsigned blockSize, bool update,
         const std::string& depfile) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        fail("cannot read directory '%s': %s", dir.c_str(),
             error ? error.message().c_str() : (fs::exists(dir) ? "Not a directory" : "No such file or directory"));
    }
    // Canonical name -> file; walking order does not matter, names are sorted.
    std::map<std::string, PackedFile> files;
    std::vector<fs::path> directories{fs::path(dir)};
    fs::recursive_directory_iterator it(dir, error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code kind;
        if (it->is_symlink(kind) && it->is_directory(kind)) {
            std::fprintf(stderr, "%s: skipped '%s': a symbolic link to a directory\n", PROGRAM,
                         escapeForLog(path.string()).c_str());
            continue;
        }
        if (it->is_directory(kind)) {
            directories.push_back(path);
            continue;
        }
        if (!it->is_regular_file(kind)) {
            continue;
        }
        std::string relative = path.lexically_relative(dir).generic_string();
        std::string name;
        try {
            name = TdistFileSystem::canonicalName(tepath(relative));
        } catch (...) {
            fail("cannot pack '%s': %s", path.c_str(), describeAny(std::current_exception()).c_str());
        }
        auto previous = files.find(name);
        if (previous != files.end()) {
            fail("cannot pack '%s' and '%s': both have the archive name '%s'", previous->second.source.c_str(),
                 path.c_str(), name.c_str());
        }
        uint64_t size = it->file_size(kind);
        if (kind) {
            fail("cannot read '%s': %s", path.c_str(), kind.message().c_str());
        }
        if (size > 0x7fffffffu) {
            fail("cannot pack '%s': larger than a tdist entry can hold", path.c_str());
        }
        files[name] = PackedFile{path, size};
    }
    if (error) {
        fail("cannot read directory '%s': %s", it == end ? dir.c_str() : it->path().c_str(), error.message().c_str());
    }

    if (update && isUpToDate(archive, files, directories)) {
        if (!depfile.empty()) {
            writeDependencies(depfile, archive, files, directories);
        }
        return 0;
    }
    TemporaryFile temporary{fs::path(archive)};
    ref<IStream> out(new StdioFileStream(temporary.release(), true, OpenMode::READ | OpenMode::WRITE, temporary.path()));
    ref<TdistFileSystem> tdist;
    try {
        tdist = createTdistFileSystem(out, 0, blockSize);
    } catch (...) {
        fail("cannot write '%s': %s", archive.c_str(), describeAny(std::current_exception()).c_str());
    }
    for (const auto& item : files) {
        const std::string source = item.second.source.string();
        int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fail("cannot read '%s': %s", source.c_str(), systemError(errno).c_str());
        }
        try {
            ref<IStream> in(new StdioFileStream(fd, true, OpenMode::READ, source));
            tdist->addFile(tepath(item.first), in, unsigned(item.second.size));
            in->close();
        } catch (...) {
            fail("cannot pack '%s' into '%s': %s", source.c_str(), archive.c_str(),
                 describeAny(std::current_exception()).c_str());
        }
    }
    try {
        tdist->commit();
        out->close();
    } catch (...) {
        fail("cannot write '%s': %s", archive.c_str(), describeAny(std::current_exception()).c_str());
    }
    temporary.commit();
    if (!depfile.empty()) {
        writeDependencies(depfile, archive, files, directories);
    }
    return 0;
}

int list(const std::string& path) {
    Archive archive = openArchive(path);
    for (const auto& item : archive.tdist->getEntries()) {
        const tdistfs_v1::TdistEntry& e = item.second;
        std::printf("%s\t%u\t%u\t%u\t%s\n", item.first.c_str(), e.size, e.compressed_size, e.first_block,
                    e.compression <= TdistCompression::BZIP2 ? tdistfs_v1::compressionName(e.compression) : "?");
    }
    if (std::fflush(stdout) != 0) {
        fail("cannot write to standard output: %s", systemError(errno).c_str());
    }
    return 0;
}

int cat(const std::string& path, const std::string& entryPath) {
    Archive archive = openArchive(path);
    const std::string name = entryName(archive, entryPath);
    auto entry = archive.tdist->getEntries().find(name);
    if (entry == archive.tdist->getEntries().end()) {
        if (archive.tdist->isDirectory(tepath(name, &acceptAnyName))) {
            fail("'%s' in '%s' is a directory", entryPath.c_str(), path.c_str());
        }
        fail("no entry '%s' in '%s'", entryPath.c_str(), path.c_str());
    }
    // Nothing reaches standard output before the whole entry is checked.
    std::string bytes;
    readChecked(archive, name, entry->second, [&](const char* data, size_t size) { bytes.append(data, size); });
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        fail("cannot write to standard output: %s", systemError(errno).c_str());
    }
    return 0;
}

// The names of an entry's path, '/' separated.
std::vector<std::string> pathNames(const std::string& name) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        names.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            return names;
        }
        start = slash + 1;
    }
}

// Why an entry cannot be extracted into the target directory, or nothing:
// its name leaves the target, another entry is a file where it needs a
// directory, or what already stands in the target is in the way (a symbolic
// link anywhere on its path, a file where a directory belongs, a directory
// where the file belongs) or cannot be written into.
std::string extractionFault(const std::string& dir, const std::string& name, const std::set<std::string>& names) {
    const std::vector<std::string> parts = pathNames(name);
    bool leaves = tepath(name, &acceptAnyName).hasRootOrPrefix();
    for (const std::string& part : parts) {
        leaves = leaves || part.empty() || part == "." || part == "..";
    }
    if (leaves) {
        return "its name leaves the target directory";
    }
    std::string prefix;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        prefix += (i ? "/" : "") + parts[i];
        if (names.count(prefix)) {
            return "its directory '" + prefix + "' is a file of the archive";
        }
    }
    std::string deepest = dir;  // the last directory on the path that exists
    std::string path = dir;
    for (size_t i = 0; i < parts.size(); ++i) {
        path += "/" + parts[i];
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                break;
            }
            return "'" + path + "': " + systemError(errno);
        }
        const bool last = i + 1 == parts.size();
        if (S_ISLNK(st.st_mode)) {
            return "'" + path + "' is a symbolic link";
        }
        if (!last && !S_ISDIR(st.st_mode)) {
            return "'" + path + "' is not a directory";
        }
        if (last && S_ISDIR(st.st_mode)) {
            return "'" + path + "' is a directory";
        }
        if (!last) {
            deepest = path;
        }
    }
    if (::access(deepest.c_str(), W_OK | X_OK) != 0 && errno != ENOENT) {
        return "'" + deepest + "' cannot be written: " + systemError(errno);
    }
    return std::string();
}

// The files of an extraction: each written under a temporary name in its
// own directory, all of them moved to their names only when every entry has
// been read and checked, and every temporary (and every directory made for
// them) removed when that does not happen. Directories below the target are
// opened a name at a time without following symbolic links, so nothing is
// written through a link, even one that appears while the tool runs.
class Extraction {
public:
    explicit Extraction(const std::string& dir) : mDir(dir) {}
    ~Extraction() { rollBack(); }
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // Makes the target directory (and what it needs above it) and opens it.
    void open() {
        std::vector<std::string> missing;
        for (fs::path p = fs::path(mDir); !p.empty(); p = p.parent_path()) {
            std::error_code error;
            if (fs::exists(fs::symlink_status(p, error)) || p == p.parent_path()) {
                break;
            }
            missing.push_back(p.string());
        }
        std::error_code error;
        fs::create_directories(mDir, error);
        if (error) {
            fail("cannot create directory '%s': %s", mDir.c_str(), error.message().c_str());
        }
        mMadeAbove = missing;
        mTarget = ::open(mDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mTarget < 0) {
            fail("cannot write into '%s': %s", mDir.c_str(), systemError(errno).c_str());
        }
    }

    // Writes an entry's checked bytes under a temporary name beside it.
    void write(const Archive& archive, const std::string& name, const tdistfs_v1::TdistEntry& entry) {
        const std::vector<std::string> parts = pathNames(name);
        Descriptor parent(directoryOf(parts, true));
        Pending pending{name, parts.back(), std::string()};
        int fd = -1;
        for (int attempt = 0; fd < 0; ++attempt) {
            pending.temporary = "." + parts.back() + "." + randomSuffix();
            fd = ::openat(parent.get(), pending.temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && (errno != EEXIST || attempt > 100)) {
                fail("cannot write '%s': %s", targetPath(name).c_str(), systemError(errno).c_str());
            }
        }
        Descriptor file(fd);
        mPending.push_back(pending);
        readChecked(archive, name, entry,
                    [&](const char* data, size_t size) { writeAll(file.get(), data, size, targetPath(name)); });
        if (!file.close()) {
            fail("cannot write '%s': %s", targetPath(name).c_str(), systemError(errno).c_str());
        }
    }

    // Moves every written file to its name, in name order. A failure there
    // says how many were moved; the others are removed.
    void commit() {
        for (size_t i = 0; i < mPending.size(); ++i) {
            const Pending& pending = mPending[i];
            std::string failure;
            try {
                const Descriptor parent(directoryOf(pathNames(pending.name), false));
                struct stat st;
                int error = 0;
                if (::fstatat(parent.get(), pending.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(st.st_mode)) {
                    error = EISDIR;
                } else if (::renameat(parent.get(), pending.temporary.c_str(), parent.get(), pending.leaf.c_str()) !=
                           0) {
                    error = errno;
                }
                if (error) {
                    failure = formatString("cannot write '%s': %s", targetPath(pending.name).c_str(),
                                           systemError(error).c_str());
                }
            } catch (const ToolError& e) {
                failure = e.what();
            }
            if (!failure.empty()) {
                mPending.erase(mPending.begin(), mPending.begin() + long(i));
                fail("%s (%s)", failure.c_str(), extractedSoFar(i).c_str());
            }
        }
        mPending.clear();
        mMade.clear();
        mMadeAbove.clear();
    }

private:
    struct Pending {
        std::string name;       // the entry's name
        std::string leaf;       // its last name
        std::string temporary;  // the name it is written under, in the same directory
    };

    std::string targetPath(const std::string& name) const { return mDir + "/" + name; }

    static std::string extractedSoFar(size_t count) {
        return count == 0 ? std::string("nothing was extracted")
                          : formatString("the %zu %s before it in name order %s extracted", count,
                                         count == 1 ? "entry" : "entries", count == 1 ? "was" : "were");
    }

    static std::string randomSuffix() {
        static std::mt19937 random{std::random_device()()};
        static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string suffix;
        for (int i = 0; i < 8; ++i) {
            suffix += LETTERS[random() % (sizeof LETTERS - 1)];
        }
        return suffix;
    }

    // The directory of an entry's file, opened a name at a time from the
    // target without following links; made when missing if create is set.
    // The caller closes it.
    int directoryOf(const std::vector<std::string>& parts, bool create) {
        int fd = ::dup(mTarget);
        std::string path = mDir;
        std::string relative;
        for (size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
            path += "/" + parts[i];
            relative += (i ? "/" : "") + parts[i];
            if (create) {
                if (::mkdirat(fd, parts[i].c_str(), 0777) == 0) {
                    mMade.push_back(relative);
                } else if (errno != EEXIST) {
                    const int error = errno;
                    ::close(fd);
                    fail("cannot create directory '%s': %s", path.c_str(), systemError(error).c_str());
                }
            }
            const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int error = errno;
            struct stat st;
            const bool link = next < 0 && ::fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(st.st_mode);
            ::close(fd);
            if (next < 0) {
                fail("cannot write into '%s': %s", path.c_str(),
                     link ? "it is a symbolic link" : systemError(error).c_str());
            }
            fd = next;
        }
        if (fd < 0) {
            fail("cannot write into '%s': %s", mDir.c_str(), systemError(errno).c_str());
        }
        return fd;
    }

    void rollBack() {
        for (const Pending& pending : mPending) {
            try {
                const Descriptor parent(directoryOf(pathNames(pending.name), false));
                ::unlinkat(parent.get(), pending.temporary.c_str(), 0);
            } catch (const ToolError&) {
            }
        }
        mPending.clear();
        for (auto made = mMade.rbegin(); made != mMade.rend(); ++made) {
            ::unlinkat(mTarget, made->c_str(), AT_REMOVEDIR);
        }
        mMade.clear();
        if (mTarget >= 0) {
            ::close(mTarget);
            mTarget = -1;
        }
        for (const std::string& made : mMadeAbove) {
            ::rmdir(made.c_str());
        }
        mMadeAbove.clear();
    }

    std::string mDir;
    int mTarget = -1;
    std::vector<Pending> mPending;        // written, not yet moved to their names
    std::vector<std::string> mMade;       // directories made below the target, relative to it
    std::vector<std::string> mMadeAbove;  // the target and its parents made for it, deepest first
};

int extract(const std::string& path, const std::string& dir) {
    Archive archive = openArchive(path);
    const auto& entries = archive.tdist->getEntries();
    // Every entry is checked against the target before the first write.
    std::set<std::string> names;
    for (const auto& item : entries) {
        names.insert(item.first);
    }
    {
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            fail("cannot create directory '%s': %s", dir.c_str(), systemError(ENOTDIR).c_str());
        }
    }
    for (const auto& item : entries) {
        const std::string fault = extractionFault(dir, item.first, names);
        if (!fault.empty()) {
            fail("cannot extract entry '%s' of '%s': %s", item.first.c_str(), path.c_str(), fault.c_str());
        }
    }
    Extraction extraction(dir);
    extraction.open();
    for (const auto& item : entries) {
        extraction.write(archive, item.first, item.second);
    }
    extraction.commit();
    return 0;
}

unsigned parseBlockSize(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || !end || *end || errno || text[0] == '-' || n < sizeof(tdistfs_v1::TdistHeader) ||
        n > tdistfs_v1::TDIST_MAX_BLOCK_SIZE) {
        fail("invalid block size '%s': a number of bytes from %u to %u", text.c_str(),
             unsigned(sizeof(tdistfs_v1::TdistHeader)), tdistfs_v1::TDIST_MAX_BLOCK_SIZE);
    }
    return unsigned(n);
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    if (args.empty()) {
        return usage();
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "pack") {
        unsigned blockSize = tdistfs_v1::TDIST_DEFAULT_BLOCK_SIZE;
        bool update = false;
        std::string depfile;
        std::vector<std::string> rest;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--block-size" && i + 1 < args.size()) {
                blockSize = parseBlockSize(args[++i]);
            } else if (args[i] == "--depfile" && i + 1 < args.size()) {
                depfile = args[++i];
            } else if (args[i] == "--update") {
                update = true;
            } else {
                rest.push_back(args[i]);
            }
        }
        return rest.size() == 2 ? pack(rest[0], rest[1], blockSize, update, depfile) : usage();
    }
    if (command == "list" && args.size() == 1) {
        return list(args[0]);
    }
    if (command == "cat" && args.size() == 2) {
        return cat(args[0], args[1]);
    }
    if (command == "extract" && args.size() == 2) {
        return extract(args[0], args[1]);
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    // The library's own log lines are not for the user of a tool.
    tovak::setLogFileName("/dev/null");
    tovak::setLogToConsole(false);
    try {
        return run(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, escapeForLog(describeAny(std::current_exception())).c_str());
    }
    return 1;
}
