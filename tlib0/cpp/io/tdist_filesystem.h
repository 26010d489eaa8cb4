// TdistFileSystem: the read-only file system over a tdist archive, with the
// operations that build one. The record layout is described at the top of
// tdist_filesystem.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/block_device.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak {
namespace io {
namespace tdistfs_v1 {

constexpr uint32_t TDIST_MAGIC = 0x54443120;          // 'T' 'D' '1' ' '
constexpr uint32_t TDIST_MAGIC_SWAPPED = 0x20314454;  // the same read from a big-endian record
constexpr unsigned TDIST_NAME_FIELD = 128;
constexpr unsigned TDIST_MAX_NAME = 127;
constexpr unsigned TDIST_DEFAULT_BLOCK_SIZE = 4096;
// Larger block sizes are refused when an archive is opened.
constexpr unsigned TDIST_MAX_BLOCK_SIZE = 16u << 20;
extern const char* const TDIST_MANIFEST_NAME;  // "~manifest~"

struct TdistCompression {
    enum t {
        NONE = 0,
        GZIP = 1,
        BZIP2 = 2,  // reserved: no reader or writer handles it
        AUTO = 4,   // writer request: GZIP above one block, else NONE
    };
};

// "NONE", "GZIP" or "BZIP2"; another code throws InvalidArgumentException
// "invalid compression type".
const char* compressionName(int code);

struct TdistEntry {
    uint32_t magic;
    char name[TDIST_NAME_FIELD];
    uint8_t digest[20];
    uint32_t size;
    uint32_t compressed_size;
    uint32_t first_block;
    uint8_t compression;
    uint8_t reserved[3];

    std::string getName() const;
};

struct TdistHeader {
    uint32_t magic;
    uint32_t block_size;
    uint32_t file_count;
    TdistEntry manifest;
    uint8_t archive_id[16];
    uint32_t magic2;
};

static_assert(sizeof(TdistEntry) == 168, "TdistEntry is 168 bytes");
static_assert(offsetof(TdistEntry, digest) == 132 && offsetof(TdistEntry, size) == 152 &&
                  offsetof(TdistEntry, first_block) == 160 && offsetof(TdistEntry, compression) == 164,
              "TdistEntry layout");
static_assert(sizeof(TdistHeader) == 200, "TdistHeader is 200 bytes");
static_assert(offsetof(TdistHeader, manifest) == 12 && offsetof(TdistHeader, archive_id) == 180 &&
                  offsetof(TdistHeader, magic2) == 196,
              "TdistHeader layout");

// Accepts a record in either byte order and leaves it in native order.
bool acceptEntry(TdistEntry& entry);
bool acceptHeader(TdistHeader& header);

class TdistFileSystem : public IFileSystem, public SimpleIObject {
public:
    typedef std::map<std::string, TdistEntry> Directory;

    // An empty object without a device; made into an archive by the open
    // and create functions.
    TdistFileSystem();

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

    // Stores the source's bytes as the entry path of the current directory;
    // size is the expected plain size (it chooses the compression). The
    // entry records the bytes the source actually delivered.
    void addFile(const tepath& path, ref<IStream> source, unsigned size);
    // Writes the current directory and the header to the archive.
    void commit();
    void removeEntry(const tepath& path);

    // The manifest entry's digest (20 bytes).
    void getDirectoryDigest(uint8_t* out) const;
    unsigned getBlocksNeeded(uint64_t bytes) const;
    const TdistHeader& getHeader() const { return mHeader; }
    // The archive's file, for messages: when set, a failure while a file's
    // entry is read names the entry and the archive ("tdist entry 'x' of
    // PATH is damaged: <reason>", logged once per stream as a warning), and
    // so does an entry that runs past the archive's end.
    void setArchivePath(const std::string& path) { mArchivePath = path; }
    const std::string& getArchivePath() const { return mArchivePath; }
    // The current directory, in name order.
    const Directory& getEntries() const { return mCurrent; }
    ref<IBlockDevice> getBlockDevice() const { return mBD; }

    // The form names take in the directory: normalised, at most 128
    // characters, lower case. A form that is not stable throws
    // InvalidArgumentException "bad tdist pathname: '%s' ('%s')".
    static std::string canonicalName(const tepath& path);

private:
    friend ref<TdistFileSystem> openTdistFileSystem(ref<IBlockDevice> device);
    friend ref<TdistFileSystem> createTdistFileSystem(ref<IBlockDevice> device);

    struct Lookup {
        bool found = false;
        bool isDirectory = false;
        TdistEntry entry;
    };
    struct WrittenData {
        uint32_t compressed_size;
        uint32_t first_block;
        uint8_t compression;
        uint32_t plain_bytes;
    };

    Lookup lookup(const tepath& path) const;
    [[noreturn]] void notFound(const tepath& path) const;
    // ivName: the name the initialisation vector is derived from; empty for
    // the entry's own name.
    ref<IStream> openEntry(const TdistEntry& entry, const std::string& ivName = std::string()) const;
    WrittenData writeEntryData(ref<IStream> source, const std::string& name, uint32_t firstBlock,
                               uint32_t runBlocks, uint32_t size, int request);
    uint32_t findFreeRun(uint32_t blocks);
    void markUsed(uint32_t firstBlock, uint64_t blocks);
    void rebuildUsedBlocks();
    unsigned storedBlocks(const TdistEntry& entry) const;
    void readDirectory();

    // The used blocks as runs: first block -> one past the last, merged.
    typedef std::map<uint32_t, uint64_t> BlockRuns;

    ref<thread::Mutex> mMutex;
    ref<IBlockDevice> mBD;
    ref<Buffer> mBlock;
    ref<Buffer> mCopyBuffer;
    TdistHeader mHeader;
    Directory mCommitted;
    BlockRuns mUsedBlocks;
    Directory mCurrent;
    std::string mArchivePath;
};

// Opens an existing archive. Every failure reaches the caller as
// io::IOException "cannot open tdist" with the failure as its cause.
ref<TdistFileSystem> openTdistFileSystem(ref<IStream> stream, unsigned cacheBytes);
// Why an open refused an archive, in a few words for a warning: "truncated",
// "not an archive", "its header is damaged", "the key does not match", "its
// directory is damaged", else the failure's messages.
std::string openFailureReason(const Exception& failure);
// The same over an existing device; failures are thrown as raised.
ref<TdistFileSystem> openTdistFileSystem(ref<IBlockDevice> device);
// Starts an empty archive in a stream; it reaches the stream at commit().
ref<TdistFileSystem> createTdistFileSystem(ref<IStream> stream, unsigned cacheBytes,
                                           unsigned blockSize = TDIST_DEFAULT_BLOCK_SIZE);
ref<TdistFileSystem> createTdistFileSystem(ref<IBlockDevice> device);

}  // namespace tdistfs_v1

using tdistfs_v1::createTdistFileSystem;
using tdistfs_v1::openFailureReason;
using tdistfs_v1::openTdistFileSystem;
using tdistfs_v1::TdistCompression;
using tdistfs_v1::TdistEntry;
using tdistfs_v1::TdistFileSystem;
using tdistfs_v1::TdistHeader;

}  // namespace io
}  // namespace tovak
