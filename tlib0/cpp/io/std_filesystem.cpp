/*
 * Implements the native file system over platform::sys calls, and a chroot file system that maps
 * each path under a root before handing it to another file system. StdFileSystem methods that need
 * facts about a path stat it first and turn a failed stat into FileNotFoundException. Calls that
 * change the disk clear the thread's last error just before the system call and raise it if the
 * call fails. Several operations throw NotImplementedException. forEachFile walks a directory tree
 * through any IFileSystem.
 */
#include "tlib0/cpp/io/std_filesystem.h"

#include <cerrno>

#include "platform/sys/files.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_exception.h"

namespace tovak {
namespace io {

void IFileSystem::unsupportedOperation() { throw NotImplementedException(); }

namespace {

// The exception's message is the path alone.
[[noreturn]] void notFound(const tepath& path) { throw FileNotFoundException(formatString("%s", path.c_str())); }

// Any stat failure becomes FileNotFoundException here, including one caused by lack of access,
// which exists() would report as present.
platform::sys::FileStatus statOrNotFound(const tepath& path) {
    platform::sys::FileStatus st;
    if (!platform::sys::statPath(path.c_str(), st)) {
        notFound(path);
    }
    return st;
}

// Throws the thread's last error; used right after a failed system call.
void raiseLastError() {
    checkLastError();
}

}  // namespace

bool StdFileSystem::exists(const tepath& path) {
    platform::sys::FileStatus st;
    if (platform::sys::statPath(path.c_str(), st)) {
        return true;
    }
    // Errors that say nothing is there mean "absent"; any other (no access,
    // for one) means something is there that cannot be looked at.
    return !platform::sys::isAbsentError(errno);
}

bool StdFileSystem::isDirectory(const tepath& path) { return statOrNotFound(path).isDirectory; }

// Anything that stats and is not a directory counts as a file.
bool StdFileSystem::isFile(const tepath& path) { return !statOrNotFound(path).isDirectory; }

// The exists and isDirectory checks each stat the path. A listing that fails after they pass
// returns an empty vector rather than throwing. Each name is joined onto dir, so the entries can
// be handed straight back to this file system.
std::vector<tepath> StdFileSystem::list(const tepath& dir) {
    if (!exists(dir)) {
        notFound(dir);
    }
    if (!isDirectory(dir)) {
        throw IOException(formatString("path is not a directory: %s", dir.c_str()));
    }
    std::vector<std::string> names;
    std::vector<tepath> entries;
    if (!platform::sys::listDirectory(dir.c_str(), names)) {
        return entries;
    }
    for (const std::string& name : names) {
        entries.push_back(tepath::join(dir, tepath(name)));
    }
    return entries;
}

// Only files are handled: a directory throws, and a file is empty exactly when its size is 0.
bool StdFileSystem::isEmpty(const tepath& path) {
    platform::sys::FileStatus st = statOrNotFound(path);
    if (st.isDirectory) {
        throw NotImplementedException();
    }
    return st.size == 0;
}

bool StdFileSystem::isSameFile(const tepath&, const tepath&) { throw NotImplementedException(); }

// The stat size is narrowed to uint32_t on return.
uint32_t StdFileSystem::getSize(const tepath& path) {
    platform::sys::FileStatus st = statOrNotFound(path);
    if (st.isDirectory) {
        throw IOException(formatString("path is not a file: %s", path.c_str()));
    }
    return uint32_t(st.size);
}

int64_t StdFileSystem::getModificationTime(const tepath& path) {
    return int64_t(statOrNotFound(path).modificationTime);
}

void StdFileSystem::setModificationTime(const tepath&, int64_t) { throw NotImplementedException(); }

// Returns false when a directory is already there, throws when a non-directory is there, and
// returns true only after creating the directory.
bool StdFileSystem::mkdir(const tepath& path) {
    if (exists(path)) {
        if (isDirectory(path)) {
            return false;
        }
        throw IOException(formatString("file already exists: '%s'", path.c_str()));
    }
    clearLastError();
    if (!platform::sys::makeDirectory(path.c_str())) {
        raiseLastError();
    }
    return true;
}

// The stat decides whether the directory or the file removal call is used. A missing path throws
// FileNotFoundException before anything is removed.
void StdFileSystem::remove(const tepath& path) {
    platform::sys::FileStatus st = statOrNotFound(path);
    clearLastError();
    bool ok = st.isDirectory ? platform::sys::removeDirectory(path.c_str()) : platform::sys::removeFile(path.c_str());
    if (!ok) {
        raiseLastError();
    }
}

int32_t StdFileSystem::removeRecursive(const tepath&) { throw NotImplementedException(); }

// Without overwrite, any existing destination is refused. With overwrite, an existing file is
// replaced by moveFileReplacing, but an existing directory is still refused.
void StdFileSystem::rename(const tepath& from, const tepath& to, bool overwrite) {
    if (exists(to)) {
        if (!overwrite) {
            throw IOException(formatString("destination already exists: %s", to.c_str()));
        }
        if (isDirectory(to)) {
            throw IOException(formatString("destination pathname exists and is a directory: %s", to.c_str()));
        }
    }
    clearLastError();
    if (!platform::sys::moveFileReplacing(from.c_str(), to.c_str())) {
        raiseLastError();
    }
}

// The source must exist and be a file, and the destination must not exist. The copy call itself is
// the exclusive variant.
void StdFileSystem::copy(const tepath& from, const tepath& to) {
    if (!exists(from) || !isFile(from)) {
        notFound(from);
    }
    if (exists(to)) {
        throw IOException(formatString("destination already exists: %s", to.c_str()));
    }
    clearLastError();
    if (!platform::sys::copyFileExclusive(from.c_str(), to.c_str())) {
        raiseLastError();
    }
}

bool StdFileSystem::isReadable(const tepath&) { throw NotImplementedException(); }

bool StdFileSystem::isWritable(const tepath&) { throw NotImplementedException(); }

ref<IStream> StdFileSystem::open(const tepath& path, OpenMode::t mode) {
    return ref<IStream>(new StdioFileStream(path.str(), mode));
}

// Creates a uniquely named file with the prefix "tpr" in the platform's temporary directory,
// opened for reading and writing.
ref<IStream> StdFileSystem::createTempFile(tepath* outPath) {
    clearLastError();
    std::string name;
    int fd = platform::sys::createUniqueFile(platform::sys::temporaryDirectory(), "tpr", name);
    if (fd < 0) {
        raiseLastError();
        // Reached only if raiseLastError returns, so a failed creation never goes on to wrap a
        // negative descriptor.
        throw IOException("cannot create a temporary file");
    }
    ref<IStream> stream(new StdioFileStream(fd, true, OpenMode::READ | OpenMode::WRITE | OpenMode::CREATE, name));
    // outPath may be null when the caller does not need the name.
    if (outPath) {
        *outPath = tepath(name);
    }
    return stream;
}

// The root must already be a directory of the base file system, or construction fails.
ChrootFileSystem::ChrootFileSystem(ref<IFileSystem> base, const tepath& root) : mBase(base), mRoot(root) {
    if (!mBase->isDirectory(mRoot)) {
        throw InvalidArgumentException(formatString("'%s' is not a dir", mRoot.c_str()));
    }
}

// The path is normalised and refused when its normalised text begins with "..". Otherwise it is
// joined onto the root, so every delegated call sees a path under mRoot.
tepath ChrootFileSystem::map(const tepath& path) const {
    tepath normalised = path;
    normalised.normalize();
    if (normalised.str().compare(0, 2, "..") == 0) {
        throw InvalidArgumentException(formatString("path trying to escape chroot: '%s'", path.c_str()));
    }
    return tepath::join(mRoot, normalised);
}

bool ChrootFileSystem::exists(const tepath& p) { return mBase->exists(map(p)); }
bool ChrootFileSystem::isDirectory(const tepath& p) { return mBase->isDirectory(map(p)); }
std::vector<tepath> ChrootFileSystem::list(const tepath& p) { return mBase->list(map(p)); }
bool ChrootFileSystem::isFile(const tepath& p) { return mBase->isFile(map(p)); }
bool ChrootFileSystem::isEmpty(const tepath& p) { return mBase->isEmpty(map(p)); }
bool ChrootFileSystem::isSameFile(const tepath& a, const tepath& b) { return mBase->isSameFile(map(a), map(b)); }
uint32_t ChrootFileSystem::getSize(const tepath& p) { return mBase->getSize(map(p)); }
int64_t ChrootFileSystem::getModificationTime(const tepath& p) { return mBase->getModificationTime(map(p)); }
void ChrootFileSystem::setModificationTime(const tepath& p, int64_t t) { mBase->setModificationTime(map(p), t); }
bool ChrootFileSystem::mkdir(const tepath& p) { return mBase->mkdir(map(p)); }
void ChrootFileSystem::remove(const tepath& p) { mBase->remove(map(p)); }
int32_t ChrootFileSystem::removeRecursive(const tepath& p) { return mBase->removeRecursive(map(p)); }
void ChrootFileSystem::rename(const tepath& a, const tepath& b, bool overwrite) {
    mBase->rename(map(a), map(b), overwrite);
}
void ChrootFileSystem::copy(const tepath& a, const tepath& b) { mBase->copy(map(a), map(b)); }
bool ChrootFileSystem::isReadable(const tepath& p) { return mBase->isReadable(map(p)); }
bool ChrootFileSystem::isWritable(const tepath& p) { return mBase->isWritable(map(p)); }
ref<IStream> ChrootFileSystem::open(const tepath& p, OpenMode::t mode) { return mBase->open(map(p), mode); }
// Not mapped: the temporary file is created by the base file system, and outPath receives the
// base's path, not one relative to the root.
ref<IStream> ChrootFileSystem::createTempFile(tepath* outPath) { return mBase->createTempFile(outPath); }

// Depth-first: a directory entry is descended into at the point where it is met in the listing,
// and the callback runs only for entries that are not directories. Exceptions from list or
// isDirectory propagate and stop the walk.
void forEachFile(IFileSystem* fs, const tepath& dir, const FileCallback& callback) {
    for (const tepath& entry : fs->list(dir)) {
        if (fs->isDirectory(entry)) {
            FileCallback copy = callback;
            forEachFile(fs, entry, copy);
        } else {
            callback(entry);
        }
    }
}

}  // namespace io
}  // namespace tovak
