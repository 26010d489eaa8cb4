// IFileSystem, the interface through which every file is read and written,
// with its two plain implementations: StdFileSystem over the operating
// system's files and ChrootFileSystem, a file system seen from one of its
// directories. forEachFile walks a directory tree of any file system.
#pragma once

#include <boost/function.hpp>
#include <cstdint>
#include <vector>

#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/io/tepath.h"

namespace tovak {
namespace io {

class IFileSystem : public virtual IObject {
public:
    virtual bool exists(const tepath& path) = 0;
    virtual bool isDirectory(const tepath& path) = 0;
    // The entries of a directory, each joined onto the directory's path.
    virtual std::vector<tepath> list(const tepath& path) = 0;
    virtual bool isFile(const tepath& path) = 0;
    virtual bool isEmpty(const tepath& path) = 0;
    virtual bool isSameFile(const tepath& path, const tepath& otherPath) = 0;
    // Reserved; nothing implements or calls it.
    virtual void unsupportedOperation();
    virtual uint32_t getSize(const tepath& path) = 0;
    // 100-nanosecond units since 1601-01-01 (UTC).
    virtual int64_t getModificationTime(const tepath& path) = 0;
    virtual void setModificationTime(const tepath& path, int64_t time) = 0;
    // False when the directory already exists.
    virtual bool mkdir(const tepath& path) = 0;
    virtual void remove(const tepath& path) = 0;
    virtual int32_t removeRecursive(const tepath& path) = 0;
    virtual void rename(const tepath& from, const tepath& to, bool overwrite) = 0;
    virtual void copy(const tepath& from, const tepath& to) = 0;
    virtual bool isReadable(const tepath& path) = 0;
    virtual bool isWritable(const tepath& path) = 0;
    virtual ref<IStream> open(const tepath& path, OpenMode::t mode) = 0;
    // A new empty file opened for reading and writing; its path goes to
    // outPath when that is not null. The caller removes it.
    virtual ref<IStream> createTempFile(tepath* outPath) = 0;
};

class StdFileSystem : public IFileSystem, public SimpleIObject {
public:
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
};

// Every path is taken relative to root and may not climb out of it
// (InvalidArgumentException "path trying to escape chroot: '%s'").
class ChrootFileSystem : public IFileSystem, public SimpleIObject {
public:
    ChrootFileSystem(ref<IFileSystem> base, const tepath& root);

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

    tepath map(const tepath& path) const;

private:
    ref<IFileSystem> mBase;
    tepath mRoot;
};

typedef boost::function<void(const tepath& file)> FileCallback;

// Calls callback for every file below dir, depth first in listing order;
// directories themselves are not passed.
void forEachFile(IFileSystem* fs, const tepath& dir, const FileCallback& callback);

}  // namespace io
}  // namespace tovak
