// ChainFileSystem: several file systems behind one. Questions and reads go to
// the first member that holds the path; writes and every other change go to
// the last member.
#pragma once

#include <vector>

#include "tlib0/cpp/io/std_filesystem.h"

namespace tovak {
namespace io {

class ChainFileSystem : public IFileSystem, public SimpleIObject {
public:
    // An empty vector throws InvalidArgumentException "empty filesystem vector".
    explicit ChainFileSystem(const std::vector<ref<IFileSystem>>& members);

    const std::vector<ref<IFileSystem>>& getFileSystems() const { return mMembers; }

    bool exists(const tepath& path) override;
    bool isDirectory(const tepath& path) override;
    std::vector<tepath> list(const tepath& path) override;
    bool isFile(const tepath& path) override;
    bool isEmpty(const tepath& path) override;
    bool isSameFile(const tepath& path, const tepath& otherPath) override;
    uint32_t getSize(const tepath& path) override;
    int64_t getModificationTime(const tepath& path) override;
    void setModificationTime(const tepath& path, int64_t time) override;
    bool mkdir(const tepath& path) override;
    void remove(const tepath& path) override;
    int32_t removeRecursive(const tepath& path) override;
    void rename(const tepath& from, const tepath& to, bool overwrite) override;
    void copy(const tepath& from, const tepath& to) override;
    bool isReadable(const tepath& path) override;
    bool isWritable(const tepath& path) override;
    ref<IStream> open(const tepath& path, OpenMode::t mode) override;
    ref<IStream> createTempFile(tepath* outPath) override;

private:
    IFileSystem* last() const { return mMembers.back().get(); }

    std::vector<ref<IFileSystem>> mMembers;
};

// A chain of root (a directory of base, seen through a ChrootFileSystem)
// followed by the archives, the last listed first; every archive is opened on
// base itself, without a block cache. Writes go to the last member: the first
// archive listed, or the directory when there is none.
ref<IFileSystem> createArchiveChain(ref<IFileSystem> base, const tepath& root,
                                    const std::vector<tepath>& archivePaths);

}  // namespace io
}  // namespace tovak
