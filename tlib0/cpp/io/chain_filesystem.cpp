/*
 * Implements a file system that answers from a list of members. Queries go through askFirstHolder,
 * which takes the first member whose exists returns true and skips members that throw. When no
 * member holds the path, boolean and list queries return false or empty, while getSize and
 * getModificationTime throw FileNotFoundException. Every change, and any open with WRITE or
 * CREATE, goes to last() alone. createArchiveChain puts a directory of the base file system ahead
 * of the archives, so loose files there are found before archive contents.
 */
#include "tlib0/cpp/io/chain_filesystem.h"

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {
namespace io {

namespace {

// Asks each member in turn that holds the path; a member that throws one of
// the system's exceptions counts as not holding it.
template <class Result, class Operation>
bool askFirstHolder(const std::vector<ref<IFileSystem>>& members, const tepath& path, Result& result,
                    Operation operation) {
    for (const ref<IFileSystem>& member : members) {
        try {
            // A member is asked only after it reports holding the path, so a later member never
            // overrides an earlier one.
            if (member->exists(path)) {
                result = operation(member.get());
                return true;
            }
        } catch (const Exception& e) {
            // Only Exception and its subclasses are caught here; the loop then tries the next
            // member.
            TE_LOG(DEBUG)("file system member skipped for '%s': %s", path.c_str(), e.getMessage().c_str());
        }
    }
    return false;
}

[[noreturn]] void notFound(const tepath& path) { throw FileNotFoundException(formatString("%s", path.c_str())); }

}  // namespace

ChainFileSystem::ChainFileSystem(const std::vector<ref<IFileSystem>>& members) : mMembers(members) {
    if (mMembers.empty()) {
        throw InvalidArgumentException("empty filesystem vector");
    }
}

bool ChainFileSystem::exists(const tepath& path) {
    bool result = false;
    // The operation always yields true, so the return value is just whether some member holds the
    // path.
    return askFirstHolder(mMembers, path, result, [](IFileSystem*) { return true; });
}

bool ChainFileSystem::isDirectory(const tepath& path) {
    bool result = false;
    askFirstHolder(mMembers, path, result, [&](IFileSystem* fs) { return fs->isDirectory(path); });
    return result;
}

std::vector<tepath> ChainFileSystem::list(const tepath& path) {
    std::vector<tepath> result;
    askFirstHolder(mMembers, path, result, [&](IFileSystem* fs) { return fs->list(path); });
    return result;
}

bool ChainFileSystem::isFile(const tepath& path) {
    bool result = false;
    askFirstHolder(mMembers, path, result, [&](IFileSystem* fs) { return fs->isFile(path); });
    return result;
}

bool ChainFileSystem::isEmpty(const tepath& path) {
    bool result = false;
    askFirstHolder(mMembers, path, result, [&](IFileSystem* fs) { return fs->isEmpty(path); });
    return result;
}

bool ChainFileSystem::isSameFile(const tepath&, const tepath&) { throw NotImplementedException(); }

uint32_t ChainFileSystem::getSize(const tepath& path) {
    uint32_t result = 0;
    if (!askFirstHolder(mMembers, path, result, [&](IFileSystem* fs) { return fs->getSize(path); })) {
        // A size has no neutral answer like false or empty, so a path no member holds throws.
        notFound(path);
    }
    return result;
}

int64_t ChainFileSystem::getModificationTime(const tepath& path) {
    int64_t result = 0;
    if (!askFirstHolder(mMembers, path, result, [&](IFileSystem* fs) { return fs->getModificationTime(path); })) {
        notFound(path);
    }
    return result;
}

bool ChainFileSystem::isReadable(const tepath& path) {
    bool result = false;
    askFirstHolder(mMembers, path, result, [&](IFileSystem* fs) { return fs->isReadable(path); });
    return result;
}

void ChainFileSystem::setModificationTime(const tepath& path, int64_t time) { last()->setModificationTime(path, time); }
bool ChainFileSystem::mkdir(const tepath& path) { return last()->mkdir(path); }
void ChainFileSystem::remove(const tepath& path) { last()->remove(path); }
int32_t ChainFileSystem::removeRecursive(const tepath& path) { return last()->removeRecursive(path); }
void ChainFileSystem::rename(const tepath& from, const tepath& to, bool overwrite) { last()->rename(from, to, overwrite); }
void ChainFileSystem::copy(const tepath& from, const tepath& to) { last()->copy(from, to); }
bool ChainFileSystem::isWritable(const tepath& path) { return last()->isWritable(path); }
ref<IStream> ChainFileSystem::createTempFile(tepath* outPath) { return last()->createTempFile(outPath); }

ref<IStream> ChainFileSystem::open(const tepath& path, OpenMode::t mode) {
    // Any write or create flag sends the open to last(), even for a path an earlier member holds.
    if (mode & (OpenMode::WRITE | OpenMode::CREATE)) {
        return last()->open(path, mode);
    }
    // Read opens call exists directly instead of askFirstHolder, so an exception from a member's
    // exists or open propagates.
    for (const ref<IFileSystem>& member : mMembers) {
        if (member->exists(path)) {
            return member->open(path, mode);
        }
    }
    notFound(path);
}

ref<IFileSystem> createArchiveChain(ref<IFileSystem> base, const tepath& root,
                                    const std::vector<tepath>& archivePaths) {
    std::vector<ref<IFileSystem>> members;
    // The directory under root is the first member and therefore wins over every archive.
    members.push_back(ref<IFileSystem>(new ChrootFileSystem(base, root)));
    // Archives are added in reverse, so for paths [a, b] archive b is consulted before archive a.
    for (auto it = archivePaths.rbegin(); it != archivePaths.rend(); ++it) {
        // Each archive file is opened for reading from base itself, not from under root.
        ref<IStream> stream = base->open(*it, OpenMode::READ);
        members.push_back(ref<IFileSystem>(openTdistFileSystem(stream, 0)));
    }
    return ref<IFileSystem>(new ChainFileSystem(members));
}

}  // namespace io
}  // namespace tovak
