// The tdist archive: reader, look-ups and writer.
//
// Layout of an archive (every integer a 32-bit unsigned little-endian value;
// a reader also accepts each record with its integers big-endian, deciding
// per record by its magic number):
//
//   The file is a whole number of blocks of block_size bytes; block n spans
//   the bytes [n * block_size, (n + 1) * block_size). Block 0 holds the
//   header in its first 200 bytes, the rest of block 0 is zero.
//
//   TdistHeader, 200 bytes at offset 0:
//     0    4  magic        0x54443120 ('T' 'D' '1' ' ', first character in the
//                          high byte; on disk 20 31 44 54)
//     4    4  block_size   bytes per block, at least 200 (written: 4096 unless
//                          told otherwise)
//     8    4  file_count   entries in the directory
//     12 168  manifest     the TdistEntry of the directory itself
//     180 16  archive_id   opaque; written as A0 A1 ... AF
//     196  4  magic2       0x54443120 again
//
//   TdistEntry, 168 bytes:
//     0    4  magic            0x54443120
//     4  128  name             canonical path (normalised, relative, '/'
//                              separated, lower case), zero-terminated within
//                              the field, rest zero; at most 127 characters
//     132 20  digest           SHA-1 of the plain data
//     152  4  size             plain bytes
//     156  4  compressed_size  stored bytes (after compression; encryption
//                              keeps the length)
//     160  4  first_block      block holding the first stored byte
//     164  1  compression      0 NONE, 1 GZIP (one RFC 1952 member, deflate),
//                              2 BZIP2 (reserved, not handled)
//     165  3  reserved         zero
//
//   Stored bytes: compressed when compression is 1, then encrypted; they fill
//   the blocks first_block .. first_block + ceil(compressed_size /
//   block_size) - 1 from the first byte on, the rest of the last block zero.
//   compressed_size 0 occupies no block.
//
//   Directory ("~manifest~"): file_count entries sorted by name (byte order),
//   stored like a file and described by the header's manifest entry: name
//   "~manifest~", size file_count * 168, digest the SHA-1 of the entries'
//   digest fields concatenated in directory order, compression GZIP when
//   longer than one block. Its run is ceil(file_count * 168 / block_size)
//   blocks even when compressed. With no files the manifest entry holds only
//   the magic number and the name.
//
//   Encryption: each entry on its own, AES-128 in CFB mode with 128-bit
//   feedback from its first stored byte. Key: the first 16 bytes of the SHA-1
//   of the build's archive key text. Initialisation vector: the first 16
//   bytes of the SHA-1 of the entry's name ("~manifest~" for the directory).
//
//   Directories are not stored: a directory exists when some name begins
//   with its path followed by '/'.
#include "tlib0/cpp/io/tdist_filesystem.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "tlib0/cpp/build_settings.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/hash.h"
#include "tlib0/cpp/hash_tdist.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/cryptopp_streams.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {
namespace io {
namespace tdistfs_v1 {

// The directory's reserved name. writerName refuses it for added files, lookup maps it to the
// header's manifest entry, and it supplies the directory's IV when the directory is opened or
// written.
const char* const TDIST_MANIFEST_NAME = "~manifest~";

namespace {

// Size in bytes of the copy buffer that writeEntryData allocates on first use. The buffer grows to
// the block size when a block is larger, so one block always fits.
constexpr unsigned COPY_BUFFER_SIZE = 262144;
// Length of both the AES-128 key and each entry's IV.
constexpr unsigned KEY_BYTES = 16;

// Computes the archive key with deriveKeyBytes from archiveKeyText on the first call only. The
// function-local static keeps the bytes for every later call, so callers get the same pointer each
// time and must not change the bytes behind it.
const uint8_t* archiveKey() {
    struct Key {
        uint8_t bytes[KEY_BYTES];
        Key() { deriveKeyBytes(archiveKeyText(), bytes, KEY_BYTES); }
    };
    static const Key key;
    return key.bytes;
}

// Rounds up: blocksFor(4097, 4096) is 2, blocksFor(4096, 4096) is 1 and blocksFor(0, n) is 0,
// which is why empty stored data takes no block. The 64-bit sum keeps byte counts near 2^32 from
// wrapping.
uint64_t blocksFor(uint64_t bytes, unsigned blockSize) { return (bytes + blockSize - 1) / blockSize; }

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Reverses the byte order of one 32-bit field. It is used only for records whose magic shows the
// other byte order.
void swapInPlace(uint32_t& v) { v = __builtin_bswap32(v); }

// Counts the bytes that pass.
class CountingInputStream : public IStream, public SimpleIObject {
public:
    // Starts at zero. Only successful reads add to the count; end of stream (-1) adds nothing.
    explicit CountingInputStream(ref<IStream> source) : mSource(source), mCount(0) {}

    int32_t read(void* buffer, int length) override {
        int32_t n = mSource->read(buffer, length);
        if (n > 0) {
            mCount += uint64_t(n);
        }
        return n;
    }
    int32_t read() override {
        int32_t b = mSource->read();
        if (b >= 0) {
            ++mCount;
        }
        return b;
    }
    int32_t available() override { return mSource->available(); }
    void close() override { mSource->close(); }
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }

    // writeEntryData reads this after the copy to get the plain byte count that becomes the
    // entry's size, since the counter sits before compression and encryption in the chain.
    uint64_t getCount() const { return mCount; }

private:
    ref<IStream> mSource;
    uint64_t mCount;
};

// Delivers exactly length bytes of its source: bytes beyond them are not
// delivered, and a source that ends early throws io::IOException. With a
// label (a file's entry in an archive of known path), such an end and a
// failure of the source (the decompressor finding the stored bytes damaged,
// a read error of the archive) are logged once as a warning and thrown as
// io::IOException "<label> is damaged: <reason>".
class ExactLengthInputStream : public IStream, public SimpleIObject {
public:
    ExactLengthInputStream(ref<IStream> source, uint32_t length, const std::string& name, const std::string& label)
        : mSource(source), mLength(length), mPosition(0), mName(name), mLabel(label), mClosed(false), mWarned(false) {}

    int32_t available() override {
        checkOpen();
        if (mPosition == mLength) {
            return 0;
        }
        // Caps the remaining count at 0x7fffffff before the cast so it cannot turn negative. It
        // then reports no more than the source has ready.
        return std::min<int32_t>(mSource->available(), int32_t(std::min<uint32_t>(mLength - mPosition, 0x7fffffff)));
    }
    int32_t read(void* buffer, int length) override {
        checkOpen();
        // Once length bytes have passed, every read reports end, whatever the source still holds.
        if (mPosition == mLength) {
            return -1;
        }
        if (length <= 0) {
            return 0;
        }
        // Never asks for more than remains. With mLength 10 and mPosition 8, a read of 100 asks
        // the source for 2 bytes.
        int want = int(std::min<uint32_t>(uint32_t(length), mLength - mPosition));
        int32_t n = readSource(buffer, want);
        // A source end before mLength bytes means the stored data is short. Without a label this
        // becomes a plain IOException naming the entry; otherwise it goes through damaged, so the
        // warning is logged only once.
        if (n < 0) {
            if (mLabel.empty()) {
                throw IOException(formatString("tdist entry '%s' ends after %u of %u bytes", mName.c_str(),
                                               mPosition, mLength));
            }
            damaged(formatString("it ends after %u of %u bytes", mPosition, mLength), nullptr);
        }
        mPosition += uint32_t(n);
        return n;
    }
    int32_t read() override {
        uint8_t b;
        return read(&b, 1) < 0 ? -1 : int32_t(b);
    }
    // Skips by reading and discarding chunks of at most 4096 bytes, stopping early at end of
    // stream. Skipped bytes still advance tell.
    void skip(int count) override {
        uint8_t scratch[4096];
        while (count > 0) {
            int32_t n = read(scratch, std::min<int>(count, int(sizeof(scratch))));
            if (n < 0) {
                break;
            }
            count -= n;
        }
    }
    // Plain bytes delivered so far, never more than mLength.
    int32_t tell() override {
        checkOpen();
        return int32_t(mPosition);
    }
    // A second close throws StreamClosedException through checkOpen. Closing also closes the
    // source chain below.
    void close() override {
        checkOpen();
        mClosed = true;
        mSource->close();
    }
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }

private:
    void checkOpen() const {
        if (mClosed) {
            throw StreamClosedException();
        }
    }

    // Only labelled streams turn source exceptions into damage reports. Unlabelled ones, meaning
    // the directory or any entry while the archive path is empty, let them pass unchanged, keeping
    // messages such as the Gunzip: and Inflator: ones that openFailureReason matches.
    int32_t readSource(void* buffer, int length) {
        if (mLabel.empty()) {
            return mSource->read(buffer, length);
        }
        try {
            return mSource->read(buffer, length);
        } catch (const Exception& e) {
            damaged(e.describeLine(ExceptionLine::MESSAGES), &e);
        }
    }

    // Builds "<label> is damaged: <reason>", logs it at WARN only the first time for this stream,
    // and always throws. The source exception is kept as the cause when there is one.
    [[noreturn]] void damaged(const std::string& reason, const Exception* cause) {
        const std::string message = formatString("%s is damaged: %s", mLabel.c_str(), reason.c_str());
        if (!mWarned) {
            mWarned = true;
            TE_LOG(WARN)("%s", message.c_str());
        }
        if (cause) {
            throw IOException(message, *cause);
        }
        throw IOException(message);
    }

    ref<IStream> mSource;
    uint32_t mLength;
    uint32_t mPosition;
    std::string mName;
    std::string mLabel;
    bool mClosed;
    bool mWarned;
};

TdistEntry emptyManifestEntry() {
    TdistEntry e;
    // Zeroes every field first, so size, compressed_size, first_block, digest and compression are
    // all 0 for an archive with no files.
    std::memset(&e, 0, sizeof(e));
    e.magic = TDIST_MAGIC;
    std::strcpy(e.name, TDIST_MANIFEST_NAME);
    return e;
}

// The name an added file is stored under; refuses what the format cannot
// hold.
std::string writerName(const tepath& path) {
    std::string name;
    // Any canonicalName failure becomes an empty name. Every refusal below therefore ends in the
    // same "invalid filename for tdist" message quoting the caller's path.
    try {
        name = TdistFileSystem::canonicalName(path);
    } catch (const InvalidArgumentException&) {
        name.clear();
    }
    tepath p(name, &acceptAnyName);
    // Rejects the following names: those over TDIST_MAX_NAME, the root ".", the directory's own
    // name, rooted or prefixed paths, paths climbing out with "..", and names beginning with '/'.
    if (name.empty() || name.size() > TDIST_MAX_NAME || name == "." || name == TDIST_MANIFEST_NAME ||
        p.hasRootOrPrefix() || p.getFirstElement() == ".." || name.find('/') == 0) {
        throw InvalidArgumentException(formatString("invalid filename for tdist: '%s'", path.c_str()));
    }
    return name;
}

}  // namespace

// --- records --------------------------------------------------------------------

const char* compressionName(int code) {
    // Maps only the three stored codes. Any other value, TdistCompression::AUTO included, throws.
    switch (code) {
    case TdistCompression::NONE:
        return "NONE";
    case TdistCompression::GZIP:
        return "GZIP";
    case TdistCompression::BZIP2:
        return "BZIP2";
    default:
        throw InvalidArgumentException("invalid compression type");
    }
}

std::string TdistEntry::getName() const {
    // The name field need not be terminated. Without a zero byte, all sizeof(name) bytes form the
    // name.
    const void* end = std::memchr(name, 0, sizeof(name));
    return std::string(name, end ? static_cast<const char*>(end) - name : sizeof(name));
}

// Accepts a record in either byte order and converts a swapped one to native in place. Name and
// digest are byte arrays and compression is one byte, so only the four integer fields are swapped.
// For any other magic it returns false and leaves the record untouched.
bool acceptEntry(TdistEntry& entry) {
    if (entry.magic == TDIST_MAGIC) {
        return true;
    }
    if (entry.magic != TDIST_MAGIC_SWAPPED) {
        return false;
    }
    swapInPlace(entry.magic);
    swapInPlace(entry.size);
    swapInPlace(entry.compressed_size);
    swapInPlace(entry.first_block);
    return true;
}

bool acceptHeader(TdistHeader& header) {
    // Both magic fields must agree on one byte order. A header with one native and one swapped
    // magic is rejected.
    bool native = header.magic == TDIST_MAGIC && header.magic2 == TDIST_MAGIC;
    bool swapped = header.magic == TDIST_MAGIC_SWAPPED && header.magic2 == TDIST_MAGIC_SWAPPED;
    if (!native && !swapped) {
        return false;
    }
    // The manifest is checked on a copy against its own magic, so its byte order is decided
    // separately from the header's. A rejected manifest returns before any header field is
    // swapped.
    TdistEntry manifest = header.manifest;
    if (!acceptEntry(manifest)) {
        return false;
    }
    header.manifest = manifest;
    if (swapped) {
        swapInPlace(header.magic);
        swapInPlace(header.block_size);
        swapInPlace(header.file_count);
        swapInPlace(header.magic2);
    }
    return true;
}

// --- the file system ------------------------------------------------------------

TdistFileSystem::TdistFileSystem() : mMutex(new thread::Mutex()) { std::memset(&mHeader, 0, sizeof(mHeader)); }

// Normalises, cuts the text to TDIST_NAME_FIELD characters and lowercases ASCII letters only. It
// then normalises the result once more. If cutting or lowercasing left text that normalising would
// change, the path is refused, and the message quotes both the caller's path and the rebuilt text.
std::string TdistFileSystem::canonicalName(const tepath& path) {
    tepath normal(path);
    normal.normalize();
    std::string text = normal.str().substr(0, TDIST_NAME_FIELD);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    tepath rebuilt(text);
    tepath again(rebuilt);
    again.normalize();
    if (again != rebuilt) {
        throw InvalidArgumentException(
            formatString("bad tdist pathname: '%s' ('%s')", path.c_str(), rebuilt.c_str()));
    }
    return rebuilt.str();
}

// Every not-found report goes through here, with the caller's path as the message.
void TdistFileSystem::notFound(const tepath& path) const {
    throw FileNotFoundException(formatString("%s", path.c_str()));
}

// Resolves a path in four steps. The directory's name yields the header's manifest entry, as a
// file. "." is the root, found as a directory with a zeroed entry. An exact name in mCurrent
// yields that entry. Otherwise the path is a directory when some name starts with it plus '/'.
// Only mCurrent is searched, so uncommitted additions and removals show at once.
TdistFileSystem::Lookup TdistFileSystem::lookup(const tepath& path) const {
    Lookup result;
    std::string name = canonicalName(path);
    if (name == TDIST_MANIFEST_NAME) {
        result.found = true;
        result.entry = mHeader.manifest;
        return result;
    }
    // Zeroed so that callers can test entry.name[0] to tell the root and implied directories,
    // which have an empty name, from stored entries.
    std::memset(&result.entry, 0, sizeof(result.entry));
    if (name == ".") {
        result.found = true;
        result.isDirectory = true;
        return result;
    }
    auto it = mCurrent.find(name);
    if (it != mCurrent.end()) {
        result.found = true;
        result.entry = it->second;
        return result;
    }
    const std::string prefix = name + "/";
    // Names sharing a prefix sit together in sorted order, so the first name at or after prefix
    // decides. For "a" with names "a-b" and "a/c", lower_bound("a/") lands on "a/c", because '-'
    // sorts before '/'.
    auto below = mCurrent.lower_bound(prefix);
    if (below != mCurrent.end() && startsWith(below->first, prefix)) {
        result.found = true;
        result.isDirectory = true;
    }
    return result;
}

bool TdistFileSystem::exists(const tepath& path) { return lookup(path).found; }

bool TdistFileSystem::isDirectory(const tepath& path) { return lookup(path).isDirectory; }

bool TdistFileSystem::isFile(const tepath& path) {
    Lookup l = lookup(path);
    // Testing name[0] rules out the root and implied directories. "~manifest~" counts as a file.
    return l.found && !l.isDirectory && l.entry.name[0] != 0;
}

bool TdistFileSystem::isEmpty(const tepath& path) {
    // A missing path throws FileNotFoundException and directories report false. For "~manifest~"
    // the size is file_count * 168, so it is empty only when no files are listed.
    Lookup l = lookup(path);
    if (!l.found) {
        notFound(path);
    }
    return !l.isDirectory && l.entry.name[0] != 0 && l.entry.size == 0;
}

bool TdistFileSystem::isSameFile(const tepath& path, const tepath& otherPath) {
    tepath a(path);
    tepath b(otherPath);
    return a.normalize().str() == b.normalize().str();
}

uint32_t TdistFileSystem::getSize(const tepath& path) {
    Lookup l = lookup(path);
    if (!l.found || l.isDirectory || l.entry.name[0] == 0) {
        notFound(path);
    }
    return l.entry.size;
}

int64_t TdistFileSystem::getModificationTime(const tepath& path) {
    // Every existing file reports time 0, because the entry layout holds no time. Missing paths
    // and directories throw.
    Lookup l = lookup(path);
    if (!l.found || l.isDirectory || l.entry.name[0] == 0) {
        notFound(path);
    }
    return 0;
}

void TdistFileSystem::setModificationTime(const tepath&, int64_t) { throw NotImplementedException(); }
bool TdistFileSystem::mkdir(const tepath&) { throw NotImplementedException(); }
void TdistFileSystem::rename(const tepath&, const tepath&, bool) { throw NotImplementedException(); }
void TdistFileSystem::copy(const tepath&, const tepath&) { throw NotImplementedException(); }
ref<IStream> TdistFileSystem::createTempFile(tepath*) { throw NotImplementedException(); }

bool TdistFileSystem::isReadable(const tepath& path) {
    if (!lookup(path).found) {
        notFound(path);
    }
    return true;
}

bool TdistFileSystem::isWritable(const tepath& path) {
    // canonicalName is called only for its exception on an unusable path. The answer is always
    // false, matching open's refusal of WRITE.
    canonicalName(path);
    return false;
}

// Returns full archive paths, not names relative to path, for the direct children: each file
// directly below path and each subdirectory once. Names below one subdirectory are contiguous in
// sorted order, so comparing with the last directory reported drops repeats. For "a" with "a/b/c",
// "a/b/d" and "a/e", the result is "a/b", "a/e". The root "." uses an empty prefix, covering every
// name.
std::vector<tepath> TdistFileSystem::list(const tepath& path) {
    if (!isDirectory(path)) {
        tepath normal(path);
        normal.normalize();
        throw InvalidArgumentException(formatString("not a directory: '%s' ('%s')", path.c_str(), normal.c_str()));
    }
    std::string name = canonicalName(path);
    const std::string prefix = name == "." ? std::string() : name + "/";
    std::vector<tepath> result;
    std::string lastDirectory;
    for (auto it = mCurrent.lower_bound(prefix); it != mCurrent.end() && startsWith(it->first, prefix); ++it) {
        size_t slash = it->first.find('/', prefix.size());
        if (slash == std::string::npos) {
            result.push_back(tepath(it->first, &acceptAnyName));
        } else {
            std::string directory = it->first.substr(0, slash);
            if (directory != lastDirectory) {
                result.push_back(tepath(directory, &acceptAnyName));
                lastDirectory = directory;
            }
        }
    }
    return result;
}

// Write access is refused up front. Directories, the root and other nameless results throw
// IOException. Files go to openEntry with no IV name, so their IV comes from the stored name.
ref<IStream> TdistFileSystem::open(const tepath& path, OpenMode::t mode) {
    if (mode & OpenMode::WRITE) {
        throw StreamAccessException();
    }
    Lookup l = lookup(path);
    if (!l.found) {
        notFound(path);
    }
    if (l.isDirectory || l.entry.name[0] == 0) {
        throw IOException(formatString("pathname is a directory: '%s'", path.c_str()));
    }
    return openEntry(l.entry);
}

// Builds the read chain: block run, then AES-CFB decryption, then gunzip when compression is GZIP,
// then an exact-length limiter at entry.size. A non-empty ivName replaces the entry's name for the
// IV and leaves the stream unlabelled; readDirectory passes "~manifest~" this way.
ref<IStream> TdistFileSystem::openEntry(const TdistEntry& entry, const std::string& ivName) const {
    const std::string name = ivName.empty() ? entry.getName() : ivName;
    const unsigned blockSize = mBD->getBlockSize();
    // Refuses runs reaching past the device. An entry at block 10 with compressed_size 8193 and
    // 4096-byte blocks needs blocks 10 to 12, so the device must hold at least 13 blocks. The
    // 64-bit sum keeps a first_block near 2^32 from wrapping.
    if (uint64_t(entry.first_block) + blocksFor(entry.compressed_size, blockSize) > mBD->getBlockCount()) {
        if (mArchivePath.empty()) {
            throw IOException(formatString("tdist entry '%s' runs past the end of the archive", name.c_str()));
        }
        throw IOException(formatString("tdist entry '%s' runs past the end of the archive %s (truncated)",
                                       name.c_str(), mArchivePath.c_str()));
    }
    // BZIP2 and unknown codes throw NotImplementedException before any data is read.
    if (entry.compression != TdistCompression::NONE && entry.compression != TdistCompression::GZIP) {
        throw NotImplementedException(formatString("compression type %d", int(entry.compression)));
    }
    uint8_t iv[KEY_BYTES];
    deriveKeyBytes(name, iv, KEY_BYTES);
    ref<IStream> stream(new SimpleBlockInputStream(mBD, entry.compressed_size, entry.first_block));
    stream = createDecryptingInputStream(stream, archiveKey(), KEY_BYTES, iv, KEY_BYTES);
    if (entry.compression == TdistCompression::GZIP) {
        stream = createGzipDecompressingInputStream(stream);
    }
    // The directory's failures are the open's; a file's, once the archive's
    // path is known, name the entry and the archive.
    std::string label;
    if (ivName.empty() && !mArchivePath.empty()) {
        label = formatString("tdist entry '%s' of %s", name.c_str(), mArchivePath.c_str());
    }
    return ref<IStream>(new ExactLengthInputStream(stream, entry.size, name, label));
}

// --- removing -------------------------------------------------------------------

void TdistFileSystem::remove(const tepath& path) {
    // Only files can be removed singly; any directory, the root included, throws "directory not
    // empty". "~manifest~" passes lookup, but removeEntry does not find it in mCurrent, so it is
    // reported as not found.
    Lookup l = lookup(path);
    if (!l.found) {
        notFound(path);
    }
    if (l.isDirectory) {
        throw IOException(formatString("directory not empty: %s", path.c_str()));
    }
    removeEntry(path);
}

// Returns the number of entries removed: 1 for a file, otherwise the count of names under path
// plus '/'. The names are collected first because removeEntry erases from mCurrent, which would
// disturb the iteration.
int32_t TdistFileSystem::removeRecursive(const tepath& path) {
    Lookup l = lookup(path);
    if (!l.found) {
        notFound(path);
    }
    if (!l.isDirectory) {
        removeEntry(path);
        return 1;
    }
    const std::string prefix = canonicalName(path) + "/";
    std::vector<std::string> names;
    for (auto it = mCurrent.lower_bound(prefix); it != mCurrent.end() && startsWith(it->first, prefix); ++it) {
        names.push_back(it->first);
    }
    for (const std::string& name : names) {
        removeEntry(tepath(name, &acceptAnyName));
    }
    return int32_t(names.size());
}

// Removal only drops the name from mCurrent. Its blocks stay reserved while mCommitted still lists
// the entry, so the directory on disk keeps pointing at intact data until the next commit.
void TdistFileSystem::removeEntry(const tepath& path) {
    thread::ScopedLock lock(mMutex.get());
    auto it = mCurrent.find(canonicalName(path));
    if (it == mCurrent.end()) {
        notFound(path);
    }
    mCurrent.erase(it);
}

// --- block bookkeeping ----------------------------------------------------------

unsigned TdistFileSystem::getBlocksNeeded(uint64_t bytes) const {
    // Blocks a plain length would fill; commit uses this to size the directory's run.
    return unsigned(blocksFor(bytes, mBD->getBlockSize()));
}

unsigned TdistFileSystem::storedBlocks(const TdistEntry& entry) const {
    // Blocks actually holding stored data, 0 when compressed_size is 0.
    return unsigned(blocksFor(entry.compressed_size, mBD->getBlockSize()));
}

void TdistFileSystem::getDirectoryDigest(uint8_t* out) const {
    // Copies the 20-byte directory digest as last opened or committed. Uncommitted changes are not
    // reflected.
    std::memcpy(out, mHeader.manifest.digest, sizeof(mHeader.manifest.digest));
}

// mUsedBlocks maps each run's first block to its end, one past its last block, and runs never
// overlap or touch. Example: with [0,1) and [3,5), marking 2 blocks from block 1 gives [1,3). That
// run touches both neighbours, and all three merge into [0,5).
void TdistFileSystem::markUsed(uint32_t firstBlock, uint64_t blocks) {
    if (blocks == 0) {
        return;
    }
    uint64_t start = firstBlock;
    uint64_t end = start + blocks;
    // Merge with every run that overlaps or touches [start, end).
    auto it = mUsedBlocks.upper_bound(uint32_t(start));
    if (it != mUsedBlocks.begin()) {
        auto before = std::prev(it);
        // The run just before start joins only when its end reaches start, so a run that merely
        // touches is merged too.
        if (before->second >= start) {
            it = before;
        }
    }
    // Runs starting exactly at end also merge, since they touch.
    while (it != mUsedBlocks.end() && it->first <= end) {
        start = std::min<uint64_t>(start, it->first);
        end = std::max(end, it->second);
        it = mUsedBlocks.erase(it);
    }
    mUsedBlocks.emplace(uint32_t(start), end);
}

// Recomputes the reservations from scratch: block 0 for the header, the directory's run, and every
// entry of both mCommitted and mCurrent. Blocks of removed or replaced entries therefore stay
// taken until a commit drops them from mCommitted.
void TdistFileSystem::rebuildUsedBlocks() {
    mUsedBlocks.clear();
    markUsed(0, 1);
    if (mHeader.file_count != 0) {
        uint64_t reserved = blocksFor(uint64_t(mHeader.file_count) * sizeof(TdistEntry), mBD->getBlockSize());
        // The directory keeps its full uncompressed run, as commit reserved it, even when the
        // compressed data fills fewer blocks.
        markUsed(mHeader.manifest.first_block, std::max<uint64_t>(reserved, storedBlocks(mHeader.manifest)));
    }
    for (const Directory* directory : {&mCommitted, &mCurrent}) {
        for (const auto& item : *directory) {
            markUsed(item.second.first_block, storedBlocks(item.second));
        }
    }
}

// Returns the first block of a free run, growing the device when no gap fits. It does not mark the
// run used; addFile and commit record it afterwards through rebuildUsedBlocks.
uint32_t TdistFileSystem::findFreeRun(uint32_t blocks) {
    if (mUsedBlocks.empty()) {
        rebuildUsedBlocks();
    }
    // First fit: the first gap between used runs that holds the run.
    uint64_t previousEnd = 0;
    bool first = true;
    for (const auto& run : mUsedBlocks) {
        // A gap is the space between one run's end and the next run's start. With runs [0,1) and
        // [5,8) and 3 blocks wanted, the gap from 1 to 5 holds 4 blocks, so block 1 is returned.
        if (!first && run.first - previousEnd >= blocks) {
            return uint32_t(previousEnd);
        }
        previousEnd = std::max(previousEnd, run.second);
        first = false;
    }
    // Otherwise after the highest used block, one spare block beyond the run.
    uint64_t start = mUsedBlocks.empty() ? 1 : previousEnd;
    // Example: highest end 8 and 3 blocks wanted gives count 12. The device grows to 12 blocks and
    // block 8 is returned, leaving block 11 spare.
    uint64_t count = start + blocks + 1;
    // The whole file, count blocks of the block size, must stay under 2^31 bytes. Otherwise the
    // run is refused before the device grows.
    if (count * mBD->getBlockSize() > 0x7fffffffu) {
        throw IOException("tdist archive would exceed 2 GiB");
    }
    if (count > mBD->getBlockCount()) {
        mBD->setBlockCount(uint32_t(count));
    }
    return uint32_t(start);
}

// --- writing --------------------------------------------------------------------

TdistFileSystem::WrittenData TdistFileSystem::writeEntryData(ref<IStream> source, const std::string& name,
                                                             uint32_t firstBlock, uint32_t runBlocks,
                                                             uint32_t size, int request) {
    // Copies one entry's data into the run at firstBlock, moving to a bigger run when runBlocks
    // falls short. The chain is source, counter, gzip when chosen, then encryption. The result
    // gives the final first block, the stored length counted after encryption, the plain length
    // counted before compression, and the compression used.
    const unsigned blockSize = mBD->getBlockSize();
    WrittenData written;
    if (request == TdistCompression::AUTO) {
        // AUTO compresses only data larger than one block. With 4096-byte blocks, size 4096 is
        // stored plain and 4097 is gzipped. Any request other than AUTO and GZIP, BZIP2 included,
        // stores plain.
        written.compression = size > blockSize ? TdistCompression::GZIP : TdistCompression::NONE;
    } else {
        written.compression = request == TdistCompression::GZIP ? TdistCompression::GZIP : TdistCompression::NONE;
    }
    ref<CountingInputStream> counter(new CountingInputStream(source));
    ref<IStream> stream(counter);
    if (written.compression == TdistCompression::GZIP) {
        stream = createGzipCompressingInputStream(stream);
    }
    uint8_t iv[KEY_BYTES];
    deriveKeyBytes(name, iv, KEY_BYTES);
    stream = createEncryptingInputStream(stream, archiveKey(), KEY_BYTES, iv, KEY_BYTES);
    // The copy buffer is allocated once and kept for later writes.
    if (!mCopyBuffer) {
        mCopyBuffer = new Buffer(std::max(COPY_BUFFER_SIZE, blockSize));
    }

    uint32_t written_blocks = 0;
    // Stores one block of the run; a run that is full moves to a larger free
    // run first, taking the blocks already written along, so that nothing
    // is ever written past the run.
    auto storeBlock = [&](const uint8_t* data, unsigned length) {
        if (written_blocks >= runBlocks) {
            // The new run is twice the old one but at least 4 blocks larger: 2 blocks grow to 6, 8
            // grow to 16.
            uint64_t larger = std::max<uint64_t>(uint64_t(runBlocks) * 2, uint64_t(runBlocks) + 4);
            if (larger > 0xffffffffu) {
                throw IOException(formatString("tdist entry '%s' is too large", name.c_str()));
            }
            // The current run is marked used only while the new one is chosen, so the new run
            // cannot overlap the blocks about to be copied. The saved set is restored afterwards.
            BlockRuns before = mUsedBlocks;
            markUsed(firstBlock, runBlocks);
            uint32_t moved = findFreeRun(uint32_t(larger));
            mUsedBlocks.swap(before);
            // Blocks already written are copied one by one through mBlock into the new run before
            // writing continues there.
            for (uint32_t i = 0; i < written_blocks; ++i) {
                mBD->readBlock(firstBlock + i, *mBlock);
                mBD->writeBlock(moved + i, *mBlock);
            }
            TE_LOG(DEBUG)("tdist entry '%s' outgrew its run of %u blocks at %u; moved to %u", name.c_str(),
                          runBlocks, firstBlock, moved);
            firstBlock = moved;
            runBlocks = uint32_t(larger);
        }
        std::memcpy(mBlock->data, data, length);
        // The final short block is padded with zeros up to the block size.
        std::memset(mBlock->data + length, 0, blockSize - length);
        mBD->writeBlock(firstBlock + written_blocks, *mBlock);
        ++written_blocks;
    };

    uint64_t stored = 0;
    uint32_t fill = 0;
    for (;;) {
        // Reads into the free tail of the buffer, writes every whole block it holds and moves the
        // rest to the front. With 4096-byte blocks and 10000 bytes held, two blocks are stored and
        // 1808 bytes stay. Only the last, partial block waits for end of stream.
        int32_t n = stream->read(mCopyBuffer->data + fill, int(mCopyBuffer->size - fill));
        if (n < 0) {
            break;
        }
        stored += uint64_t(n);
        fill += uint32_t(n);
        uint32_t offset = 0;
        while (fill - offset >= blockSize) {
            storeBlock(mCopyBuffer->data + offset, blockSize);
            offset += blockSize;
        }
        if (offset > 0) {
            std::memmove(mCopyBuffer->data, mCopyBuffer->data + offset, fill - offset);
            fill -= offset;
        }
    }
    if (fill > 0) {
        storeBlock(mCopyBuffer->data, fill);
    }
    // Both lengths must fit the 32-bit record fields. This is checked after the data has been
    // written.
    if (stored > 0xffffffffu || counter->getCount() > 0xffffffffu) {
        throw IOException(formatString("tdist entry '%s' is too large", name.c_str()));
    }
    written.compressed_size = uint32_t(stored);
    written.first_block = firstBlock;
    written.plain_bytes = uint32_t(counter->getCount());
    return written;
}

// Reserves a run of 1.5 times the announced size plus 4 blocks. For 10000 bytes and 4096-byte
// blocks that is 15000 bytes, 4 blocks, plus 4, making 8. The digest covers the plain bytes as
// delivered; a count that differs from size is only logged, and the entry records what arrived. An
// existing name is replaced in mCurrent.
void TdistFileSystem::addFile(const tepath& path, ref<IStream> source, unsigned size) {
    thread::ScopedLock lock(mMutex.get());
    const std::string name = writerName(path);
    rebuildUsedBlocks();
    const unsigned blockSize = mBD->getBlockSize();
    // The product is taken in 64 bits so a size near 2^32 does not wrap.
    uint64_t reserveSize = uint64_t(size) * 150 / 100;
    uint64_t runBlocks = blocksFor(reserveSize, blockSize) + 4;
    uint32_t firstBlock = findFreeRun(uint32_t(runBlocks));

    ref<TdistHash> hash(new TdistHash());
    ref<IStream> hashed(new HashInputStream(source, hash));
    WrittenData written = writeEntryData(hashed, name, firstBlock, uint32_t(runBlocks), size, TdistCompression::AUTO);
    if (written.plain_bytes != size) {
        TE_LOG(WARN)("tdist entry '%s': the source delivered %u bytes, %u were announced", name.c_str(),
                     written.plain_bytes, size);
    }
    hash->finish();

    TdistEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.magic = TDIST_MAGIC;
    // The name fits with a terminator left over, because writerName caps its length and the entry
    // was zeroed.
    std::memcpy(entry.name, name.data(), name.size());
    hash->getDigest(entry.digest);
    entry.size = written.plain_bytes;
    entry.compressed_size = written.compressed_size;
    entry.first_block = written.first_block;
    entry.compression = written.compression;
    mCurrent[name] = entry;
    // Rebuilding after the entry is recorded is what reserves its final run.
    rebuildUsedBlocks();
}

// Writes the new directory into a free run, then rewrites block 0 to point at it. The previous
// directory's run is still reserved while the new run is chosen, so the old header and directory
// stay intact until block 0 is written. After the flush, mCommitted takes the current state and
// reservations are recomputed, releasing the old directory and removed entries' blocks.
void TdistFileSystem::commit() {
    thread::ScopedLock lock(mMutex.get());
    const uint64_t directorySize = uint64_t(mCurrent.size()) * sizeof(TdistEntry);
    // The cap of 0x7fffffff bytes allows at most 12782640 entries of 168 bytes.
    if (directorySize > 0x7fffffffu) {
        throw IOException("tdist directory too large");
    }
    TdistEntry manifest = emptyManifestEntry();
    if (directorySize != 0) {
        ref<Buffer> directory(new Buffer(uint32_t(directorySize)));
        TdistHash digests;
        uint8_t* out = directory->data;
        // Records go out in mCurrent's iteration order. The digest is fed only each entry's
        // 20-byte digest, in that same order.
        for (const auto& item : mCurrent) {
            std::memcpy(out, &item.second, sizeof(TdistEntry));
            out += sizeof(TdistEntry);
            digests.update(item.second.digest, int(sizeof(item.second.digest)));
        }
        digests.finish();
        // The run is sized for the plain directory. Compression may leave blocks of it unused; if
        // the stored bytes outgrow it, writeEntryData moves the directory.
        uint32_t runBlocks = getBlocksNeeded(directorySize);
        uint32_t firstBlock = findFreeRun(runBlocks);
        WrittenData written = writeEntryData(ref<IStream>(new BufferInputStream(directory)), TDIST_MANIFEST_NAME,
                                             firstBlock, runBlocks, uint32_t(directorySize), TdistCompression::AUTO);
        if (written.compressed_size > directorySize) {
            TE_LOG(DEBUG)("tdist directory stored in %u bytes, more than its %u plain bytes",
                          written.compressed_size, uint32_t(directorySize));
        }
        digests.getDigest(manifest.digest);
        manifest.size = uint32_t(directorySize);
        manifest.compressed_size = written.compressed_size;
        manifest.first_block = written.first_block;
        manifest.compression = written.compression;
        markUsed(manifest.first_block, std::max(storedBlocks(manifest), runBlocks));
    }
    mHeader.file_count = uint32_t(mCurrent.size());
    mHeader.manifest = manifest;
    // Block 0 is zeroed before the header is copied in, so the bytes after the 200-byte header are
    // zero.
    std::memset(mBlock->data, 0, mBlock->size);
    std::memcpy(mBlock->data, &mHeader, sizeof(mHeader));
    mBD->writeBlock(0, *mBlock);
    mBD->flush();
    mCommitted = mCurrent;
    rebuildUsedBlocks();
}

// --- opening and creating -------------------------------------------------------

void TdistFileSystem::readDirectory() {
    // Reads file_count records through the directory's unlabelled stream into mCommitted. It
    // throws with the record's index at the first bad magic or missing terminator, and at the
    // first name that normalising changes. With no files nothing is opened.
    if (mHeader.file_count == 0) {
        return;
    }
    ref<IStream> stream = openEntry(mHeader.manifest, TDIST_MANIFEST_NAME);
    for (uint32_t i = 0; i < mHeader.file_count; ++i) {
        TdistEntry entry;
        stream->readFully(&entry, int(sizeof(entry)));
        if (!acceptEntry(entry)) {
            throw IOException(formatString("tdist file header %d corrupt", int(i)));
        }
        if (std::memchr(entry.name, 0, sizeof(entry.name)) == nullptr) {
            throw IOException(formatString("tdist file header %d has no name terminator", int(i)));
        }
        const std::string name = entry.getName();
        tepath normal(name);
        normal.normalize();
        if (normal.str() != name) {
            throw IOException(formatString("tdist directory lists an entry with invalid name: '%s'", name.c_str()));
        }
        mCommitted[name] = entry;
    }
}

// Opens an existing archive. It checks the device block size against 200..TDIST_MAX_BLOCK_SIZE,
// reads block 0 and accepts its magics. It then requires the header's block size to equal the
// device's, the directory run to fit, and the manifest size to equal file_count * 168. Finally it
// reads the directory and copies it into mCurrent.
ref<TdistFileSystem> openTdistFileSystem(ref<IBlockDevice> device) {
    ref<TdistFileSystem> result(new TdistFileSystem());
    result->mBD = device;
    TE_VERIFY(result->mBD->getBlockSize() >= sizeof(result->mHeader));
    const unsigned blockSize = device->getBlockSize();
    if (blockSize < sizeof(TdistHeader) || blockSize > TDIST_MAX_BLOCK_SIZE) {
        throw IOException(formatString("invalid tdist block size: %u", blockSize));
    }
    result->mBlock = new Buffer(blockSize);
    if (device->getBlockCount() == 0) {
        throw IOException("underlying block device is empty");
    }
    device->readBlock(0, *result->mBlock);
    TdistHeader header;
    std::memcpy(&header, result->mBlock->data, sizeof(header));
    if (!acceptHeader(header)) {
        throw IOException("could not read underlying header");
    }
    result->mHeader = header;
    if (header.block_size != blockSize) {
        throw InvalidArgumentException("underlying block device block size != header block size");
    }
    const uint64_t directorySize = uint64_t(header.file_count) * sizeof(TdistEntry);
    // Example: 100 files with 4096-byte blocks make 16800 bytes, or 5 blocks, so first_block + 5
    // must not exceed the block count.
    if (uint64_t(header.manifest.first_block) + blocksFor(directorySize, blockSize) > device->getBlockCount()) {
        throw IOException("underlying block device doesn't have enough blocks for this tdist");
    }
    if (header.manifest.size != directorySize) {
        throw IOException("size disparity between manifest and header.file_count");
    }
    result->readDirectory();
    result->mCurrent = result->mCommitted;
    result->rebuildUsedBlocks();
    return result;
}

// Checks the header straight from the stream before any block device exists and uses its block
// size for the device. Every failure is rethrown as "cannot open tdist" with the original as
// cause, which openFailureReason unwraps.
ref<TdistFileSystem> openTdistFileSystem(ref<IStream> stream, unsigned cacheBytes) {
    try {
        TdistHeader header;
        stream->seek(0, SeekMode::BEGIN);
        try {
            stream->readFully(&header, int(sizeof(header)));
        } catch (const EOFException&) {
            throw IOException("stream doesn't begin with a valid header");
        }
        if (!acceptHeader(header)) {
            throw IOException("stream doesn't begin with a valid header");
        }
        stream->seek(0, SeekMode::END);
        // The stream length is cut to 32 bits.
        uint64_t length = uint32_t(stream->tell());
        if (header.block_size == 0 || header.block_size > TDIST_MAX_BLOCK_SIZE) {
            throw IOException(formatString("invalid tdist block size: %u", header.block_size));
        }
        // A stream shorter than one block cannot hold block 0. The 200-byte minimum is checked
        // again by the device overload.
        if (header.block_size > length) {
            throw IOException(formatString("tdist stream of %u bytes is shorter than its block size %u",
                                           unsigned(length), header.block_size));
        }
        ref<IBlockDevice> device(new StreamBlockDevice(stream, header.block_size));
        if (cacheBytes != 0) {
            device = new CachedBlockDevice(device, cacheBytes);
        }
        return openTdistFileSystem(device);
    } catch (const Exception& e) {
        throw IOException("cannot open tdist", e);
    } catch (const std::exception& e) {
        throw IOException("cannot open tdist", SystemException(e.what()));
    }
}

// Sets the device to one block and prepares the header in memory only. Block 0 is first written by
// commit, so until then nothing on the device describes the archive.
ref<TdistFileSystem> createTdistFileSystem(ref<IBlockDevice> device) {
    ref<TdistFileSystem> result(new TdistFileSystem());
    result->mBD = device;
    TE_VERIFY(result->mBD->getBlockSize() >= sizeof(result->mHeader));
    const unsigned blockSize = device->getBlockSize();
    if (blockSize < sizeof(TdistHeader) || blockSize > TDIST_MAX_BLOCK_SIZE) {
        throw InvalidArgumentException(formatString("invalid tdist block size: %u", blockSize));
    }
    result->mBlock = new Buffer(blockSize);
    device->setBlockCount(1);
    TdistHeader& header = result->mHeader;
    std::memset(&header, 0, sizeof(header));
    header.magic = TDIST_MAGIC;
    header.magic2 = TDIST_MAGIC;
    header.block_size = blockSize;
    header.file_count = 0;
    header.manifest = emptyManifestEntry();
    for (int i = 0; i < 16; ++i) {
        header.archive_id[i] = uint8_t(0xa0 + i);
    }
    // Marks block 0 used, so the first file lands at block 1 or later.
    result->rebuildUsedBlocks();
    return result;
}

ref<TdistFileSystem> createTdistFileSystem(ref<IStream> stream, unsigned cacheBytes, unsigned blockSize) {
    // The block size is checked before the stream is wrapped. cacheBytes 0 means no cache layer.
    if (blockSize < sizeof(TdistHeader) || blockSize > TDIST_MAX_BLOCK_SIZE) {
        throw InvalidArgumentException(formatString("invalid tdist block size: %u", blockSize));
    }
    ref<IBlockDevice> device(new StreamBlockDevice(stream, blockSize));
    if (cacheBytes != 0) {
        device = new CachedBlockDevice(device, cacheBytes);
    }
    return createTdistFileSystem(device);
}

// Turns an open failure into a short reason. One "cannot open tdist" wrapper is peeled off, and
// the category comes from the inner exception's type name and message. Checks run in order, so the
// exact "tdist file header 0 corrupt" and "Gunzip: header decoding error" cases are tested before
// the broader prefixes. Anything unmatched returns the message line itself.
std::string openFailureReason(const Exception& failure) {
    Exception e = failure;
    if (e.getMessage() == "cannot open tdist" && e.hasCause()) {
        e = e.getCause();
    }
    const std::string& m = e.getMessage();
    const std::string type = e.getTypeName();
    // rfind with position 0 matches only at the start of the message.
    const auto starts = [&](const char* prefix) { return m.rfind(prefix, 0) == 0; };
    const auto holds = [&](const char* part) { return m.find(part) != std::string::npos; };
    // A read-only stream that is not a whole number of blocks cannot get its
    // padding; a stream that ends inside a record.
    if (type == "tovak::io::StreamAccessException" || type == "tovak::io::EOFException" ||
        starts("tdist stream of ") || starts("underlying block device doesn't have enough blocks") ||
        holds("runs past the end of the archive")) {
        return "truncated";
    }
    if (starts("stream doesn't begin with a valid header") || starts("could not read underlying header") ||
        starts("underlying block device is empty")) {
        return "not an archive";
    }
    if (starts("invalid tdist block size") || starts("size disparity between manifest") ||
        starts("underlying block device block size")) {
        return "its header is damaged";
    }
    // The directory is the first thing decrypted: under another key its first
    // record, or its compressed form's header, is noise.
    if (m == "tdist file header 0 corrupt" || starts("Gunzip: header decoding error")) {
        return "the key does not match";
    }
    if (starts("tdist file header ") || starts("tdist directory lists an entry") || starts("Gunzip:") ||
        starts("Inflator:") || holds("'~manifest~' ends after") || type == "tovak::io::InvalidPathException") {
        return "its directory is damaged";
    }
    return e.describeLine(ExceptionLine::MESSAGES);
}

}  // namespace tdistfs_v1
}  // namespace io
}  // namespace tovak
