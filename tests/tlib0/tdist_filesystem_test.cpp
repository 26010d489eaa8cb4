/*
 * Checks the tdist archive reader and writer against archives built byte by byte. ArchiveCrafter
 * lays out a header block, then each file's encrypted and optionally gzipped bytes padded to whole
 * blocks, then an encrypted directory of 168-byte records sorted by name, with hooks that damage
 * fields or swap byte order. Opening tests feed these bytes through a memory stream or
 * MemoryDevice and compare each rejection's nested cause and openFailureReason. Lookup tests cover
 * case, implied directories and removal. Writer tests create archives in a TempDir, commit, reopen
 * them read-only and compare contents, digests and block runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "log_capture.h"
#include "temp_dir.h"
#include "tlib0/cpp/build_settings.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/hash_sha.h"
#include "tlib0/cpp/hash_tdist.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/cryptopp_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::io;
using tovak::io::tdistfs_v1::TDIST_MAGIC;

namespace {

// --- crafting archives byte by byte -------------------------------------------

ref<Buffer> bufferOf(const std::string& bytes) {
    // Sized exactly to the string, so a stream over it ends where the bytes end.
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), b->data);
    return b;
}

ref<IStream> streamOf(const std::string& bytes) { return ref<IStream>(new BufferInputStream(bufferOf(bytes))); }

// Returns the digest as hex text; record() turns it back into 20 raw bytes with hexToBytes.
std::string sha1(const std::string& data) { return ShaComputation::hashBuffer(1, data.data(), data.size()); }

// A fixed seed gives the same bytes on every run, and random data barely compresses, so it
// exercises entries stored larger than a block without shrinking.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) {
        c = char(random());
    }
    return s;
}

// Repeats one line with a small counter, so the text compresses well; it is cut to exactly n
// bytes.
std::string textBytes(size_t n) {
    std::string s;
    while (s.size() < n) {
        s += "the quick snail passes the gravel tile " + std::to_string(s.size() % 13) + "\n";
    }
    return s.substr(0, n);
}

// Reverses the byte order of one 32-bit field; calling it twice restores the value.
void swap32(uint32_t& v) { v = __builtin_bswap32(v); }

// Only the four 32-bit fields are swapped; name, digest and compression are byte fields and have
// no byte order.
void toBigEndian(TdistEntry& e) {
    swap32(e.magic);
    swap32(e.size);
    swap32(e.compressed_size);
    swap32(e.first_block);
}

struct CraftedFile {
    std::string name;
    std::string plain;
    bool gzip;
};

// Builds an archive the way the format describes it, with hooks that damage
// or reorder the records before they are stored.
struct ArchiveCrafter {
    // Every stored offset is a multiple of this, and block 0 holds the header.
    unsigned blockSize = 4096;
    // Feeds deriveKeyBytes for every stored item; the rejection cases replace it to make the
    // archive's key disagree with the reader's.
    std::string keyText = archiveKeyText();
    std::vector<CraftedFile> files;
    // Runs after sorting and before digests and the directory are built, so edits show up in both.
    std::function<void(std::vector<TdistEntry>&)> editEntries;
    // Runs after the directory is stored and before any byte swap, so edited values are written in
    // native order unless a big-endian flag swaps them afterwards.
    std::function<void(TdistHeader&)> editHeader;
    // Each flag swaps the 32-bit fields of its record after the edit hooks, so the reader must
    // detect the order per record.
    bool bigEndianHeader = false;
    bool bigEndianManifest = false;
    bool bigEndianEntries = false;

    std::string bytes;

    // Optional gzip comes first, then encryption with a 16-byte key from keyText and a 16-byte IV
    // from the given name, so each entry decrypts only under its own name; the directory uses
    // "~manifest~".
    std::string store(const std::string& ivName, const std::string& plain, bool gzip) const {
        ref<IStream> s = streamOf(plain);
        if (gzip) {
            s = createGzipCompressingInputStream(s);
        }
        uint8_t key[16], iv[16];
        deriveKeyBytes(keyText, key, 16);
        deriveKeyBytes(ivName, iv, 16);
        return readAllAsString(createEncryptingInputStream(s, key, 16, iv, 16).get());
    }

    uint32_t put(const std::string& stored) {
        // Worked example: after the header bytes is 4096 long; a 5000-byte item gets first = 1,
        // the string grows to 9096 and is padded to 12288, three blocks, so the next item starts
        // at block 3.
        uint32_t first = uint32_t(bytes.size() / blockSize);
        bytes += stored;
        bytes.resize((bytes.size() + blockSize - 1) / blockSize * blockSize, '\0');
        return first;
    }

    // Builds a record in native order; a name that fills the field is copied without a terminator,
    // and the digest is taken of the plain bytes, not the stored ones.
    static TdistEntry record(const std::string& name, const std::string& plain, uint32_t storedSize, uint32_t first,
                             uint8_t compression) {
        TdistEntry e;
        // Zeroing first leaves name padding and unused fields as zeros, so records are
        // reproducible byte for byte.
        std::memset(&e, 0, sizeof(e));
        e.magic = TDIST_MAGIC;
        std::memcpy(e.name, name.data(), std::min(name.size(), sizeof(e.name)));
        std::string digest = sha1(plain);
        hexToBytes(digest, e.digest, 20);
        e.size = uint32_t(plain.size());
        e.compressed_size = storedSize;
        e.first_block = first;
        e.compression = compression;
        return e;
    }

    std::string build() {
        // Resets bytes to a single zero block reserved for the header, so build() starts over each
        // time it is called.
        bytes.assign(blockSize, '\0');
        std::vector<TdistEntry> entries;
        for (const CraftedFile& f : files) {
            std::string stored = store(f.name, f.plain, f.gzip);
            // Files are stored in the order given, not the sorted order; an item with no stored
            // bytes takes no blocks and points at block 0.
            uint32_t first = stored.empty() ? 0 : put(stored);
            entries.push_back(record(f.name, f.plain, uint32_t(stored.size()), first, f.gzip ? 1 : 0));
        }
        // Records are sorted by raw name bytes with strcmp, the order the directory is written in.
        std::sort(entries.begin(), entries.end(),
                  [](const TdistEntry& a, const TdistEntry& b) { return std::strcmp(a.name, b.name) < 0; });
        if (editEntries) {
            editEntries(entries);
        }
        // The directory digest is taken over the 20-byte entry digests joined in directory order.
        std::string digests;
        for (const TdistEntry& e : entries) {
            digests.append(reinterpret_cast<const char*>(e.digest), 20);
        }
        std::string directory;
        // Iterates by value, so swapping for bigEndianEntries changes only the written directory;
        // the digests above were already taken from native records.
        for (TdistEntry e : entries) {
            if (bigEndianEntries) {
                toBigEndian(e);
            }
            directory.append(reinterpret_cast<const char*>(&e), sizeof(e));
        }
        TdistHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = header.magic2 = TDIST_MAGIC;
        header.block_size = blockSize;
        header.file_count = uint32_t(entries.size());
        for (int i = 0; i < 16; ++i) {
            // Archive id bytes run from 0xa0 to 0xaf; ReadsACraftedArchive checks the last one.
            header.archive_id[i] = uint8_t(0xa0 + i);
        }
        // With no files there is no directory to store: the manifest record has size 0 at block 0
        // and its digest bytes are zero.
        if (entries.empty()) {
            header.manifest = record("~manifest~", "", 0, 0, 0);
            std::memset(header.manifest.digest, 0, 20);
        } else {
            // The directory is gzipped only when it outgrows one block: the four sample files give
            // 4 * 168 = 672 bytes, stored plain, while thirty one-byte files give 5040 bytes,
            // compressed.
            bool gzip = directory.size() > blockSize;
            std::string stored = store("~manifest~", directory, gzip);
            // put() pads only to the stored length; the next statement extends the archive to the
            // plain length too, so 5040 plain bytes always get two blocks even when the gzip form
            // fits in one.
            uint32_t first = put(stored);
            // The directory's run is reserved by its plain size.
            bytes.resize(std::max<size_t>(bytes.size(), (first + (directory.size() + blockSize - 1) / blockSize) * blockSize), '\0');
            header.manifest = record("~manifest~", directory, uint32_t(stored.size()), first, gzip ? 1 : 0);
            // Replaces the digest record() took of the directory bytes with the digest over the
            // entry digests.
            std::string digest = sha1(digests);
            hexToBytes(digest, header.manifest.digest, 20);
        }
        if (editHeader) {
            editHeader(header);
        }
        if (bigEndianManifest) {
            toBigEndian(header.manifest);
        }
        // Covers only the header's own four 32-bit fields; the embedded manifest record is swapped
        // by bigEndianManifest.
        if (bigEndianHeader) {
            swap32(header.magic);
            swap32(header.block_size);
            swap32(header.file_count);
            swap32(header.magic2);
        }
        // The header overwrites the start of block 0; the rest of that block stays zero.
        std::memcpy(&bytes[0], &header, sizeof(header));
        return bytes;
    }
};

// Covers a compressed multi-block text, an uncompressed 5000-byte entry ending mid-block, a nested
// three-byte file and an empty file.
std::vector<CraftedFile> sampleFiles() {
    return {
        {"distdata/leveldata.txt", textBytes(20000), true},
        {"distdata/foo.png", randomBytes(5000, 1), false},
        {"a/b/c.png", "abc", false},
        {"empty.txt", "", false},
    };
}

ref<TdistFileSystem> openBytes(const std::string& bytes) { return openTdistFileSystem(streamOf(bytes), 0); }

std::string readEntry(IFileSystem& fs, const tepath& path) { return readAllAsString(fs.open(path, OpenMode::READ).get()); }

// The open's failure: "cannot open tdist" with the cause's class and message,
// and the reason a warning gives for it.
struct OpenFailure {
    std::string message;
    std::string causeType;
    std::string causeMessage;
    std::string reason;
};

// Only IOException is caught; an archive that opens yields "<opened>" so a mismatch shows in the
// test output, and any other exception type escapes and fails the test.
OpenFailure openFailure(const std::string& bytes) {
    try {
        openBytes(bytes);
    } catch (const IOException& e) {
        OpenFailure f{e.getMessage(), "", "", openFailureReason(e)};
        if (e.hasCause()) {
            f.causeType = e.getCause().getTypeName();
            f.causeMessage = e.getCause().getMessage();
        }
        return f;
    }
    return {"<opened>", "", "", ""};
}

template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getMessage();
    }
    return "<no exception>";
}

std::vector<std::string> texts(const std::vector<tepath>& paths) {
    std::vector<std::string> out;
    for (const tepath& p : paths) {
        out.push_back(p.str());
    }
    return out;
}

// A block device over memory, for the opening steps that come after the
// stream's.
class MemoryDevice : public IBlockDevice, public SimpleIObject {
public:
    // Keeps the archive bytes in a string; reads and writes copy one whole block at the given
    // index.
    MemoryDevice(unsigned blockSize, const std::string& bytes) : mBlockSize(blockSize), mBytes(bytes) {}
    unsigned getBlockSize() override { return mBlockSize; }
    // Trailing bytes short of a whole block are not counted.
    unsigned getBlockCount() override { return unsigned(mBytes.size() / mBlockSize); }
    // Growing pads with zero bytes; shrinking drops the tail.
    void setBlockCount(unsigned n) override { mBytes.resize(size_t(n) * mBlockSize, '\0'); }
    void writeBlock(unsigned index, const Buffer& data) override {
        std::memcpy(&mBytes[size_t(index) * mBlockSize], data.data, mBlockSize);
    }
    void readBlock(unsigned index, Buffer& into) override {
        std::memcpy(into.data, &mBytes[size_t(index) * mBlockSize], mBlockSize);
    }
    void flush() override {}

private:
    unsigned mBlockSize;
    std::string mBytes;
};

}  // namespace

// --- opening ------------------------------------------------------------------

TEST(TdistOpen, ReadsACraftedArchive) {
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    ref<TdistFileSystem> fs = openBytes(crafter.build());
    EXPECT_EQ(fs->getHeader().file_count, 4u);
    EXPECT_EQ(fs->getHeader().archive_id[15], 0xaf);
    for (const CraftedFile& f : sampleFiles()) {
        EXPECT_TRUE(fs->isFile(f.name)) << f.name;
        EXPECT_EQ(fs->getSize(f.name), f.plain.size());
        EXPECT_EQ(readEntry(*fs, f.name), f.plain) << f.name;
    }
    // An entry whose stored length is not a whole number of blocks reads
    // exactly its bytes.
    EXPECT_EQ(fs->getEntries().at("distdata/foo.png").compressed_size, 5000u);
}

struct RejectionCase {
    const char* what;
    std::function<void(ArchiveCrafter&)> setUp;
    const char* causeType;
    const char* causeMessage;  // empty: any message
    const char* reason;        // openFailureReason
};

const char* const NOT_AN_ARCHIVE = "not an archive";
const char* const TRUNCATED = "truncated";
const char* const HEADER_DAMAGED = "its header is damaged";
const char* const WRONG_KEY = "the key does not match";
const char* const DIRECTORY_DAMAGED = "its directory is damaged";

TEST(TdistOpen, RejectsDamagedArchivesInsideCannotOpen) {
    auto withFiles = [](ArchiveCrafter& c) { c.files = sampleFiles(); };
    // Each case damages one aspect of a valid sample archive, and all must end as "cannot open
    // tdist", told apart only by the cause and the reason. For example a block size of 1 MiB is
    // within range but longer than the whole stream, so it counts as truncation, while 128 is in
    // range but too small for the header, so the header counts as damaged.
    const RejectionCase cases[] = {
        {"bad magic", [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.magic = 1; }; },
         "tovak::io::IOException", "stream doesn't begin with a valid header", NOT_AN_ARCHIVE},
        {"magic little-endian, magic2 big-endian",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { swap32(h.magic2); }; },
         "tovak::io::IOException", "stream doesn't begin with a valid header", NOT_AN_ARCHIVE},
        {"bad manifest magic",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.manifest.magic = 0; }; },
         "tovak::io::IOException", "stream doesn't begin with a valid header", NOT_AN_ARCHIVE},
        {"block size 0", [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.block_size = 0; }; },
         "tovak::io::IOException", "invalid tdist block size: 0", HEADER_DAMAGED},
        {"block size above 16 MiB",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.block_size = 32u << 20; }; },
         "tovak::io::IOException", "invalid tdist block size: 33554432", HEADER_DAMAGED},
        {"block size above the stream's length",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.block_size = 1u << 20; }; },
         "tovak::io::IOException", "", TRUNCATED},
        {"block size below the header's",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.block_size = 128; }; },
         "tovak::io::IOException", "invalid tdist block size: 128", HEADER_DAMAGED},
        {"directory beyond the device",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.manifest.first_block = 0xfffffff0u; }; },
         "tovak::io::IOException", "underlying block device doesn't have enough blocks for this tdist", TRUNCATED},
        {"directory larger than the device (32-bit overflow of its size)",
         [&](ArchiveCrafter& c) {
             withFiles(c);
             c.editHeader = [](TdistHeader& h) {
                 h.file_count = 25565282;  // 25565282 * 168 wraps to 0 in 32 bits
                 h.manifest.size = 0;
             };
         },
         "tovak::io::IOException", "underlying block device doesn't have enough blocks for this tdist", TRUNCATED},
        {"manifest size disparity",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.manifest.size += 1; }; },
         "tovak::io::IOException", "size disparity between manifest and header.file_count", HEADER_DAMAGED},
        {"wrong key text, plain directory",
         [&](ArchiveCrafter& c) { withFiles(c); c.keyText = std::string(40, 'k'); },
         "tovak::io::IOException", "tdist file header 0 corrupt", WRONG_KEY},
        {"wrong key text, compressed directory",
         [&](ArchiveCrafter& c) {
             // Thirty one-byte files make a 30 * 168 = 5040-byte directory, over one block, so it
             // is stored gzipped and the wrong key surfaces while it is decrypted and inflated;
             // only the reason is pinned down.
             for (int i = 0; i < 30; ++i) {
                 c.files.push_back({"f" + std::to_string(i), "x", false});
             }
             c.keyText = std::string(40, 'k');
         },
         "tovak::io::IOException", "", WRONG_KEY},
        {"second record corrupt",
         [&](ArchiveCrafter& c) { withFiles(c); c.editEntries = [](std::vector<TdistEntry>& e) { e[1].magic = 7; }; },
         "tovak::io::IOException", "tdist file header 1 corrupt", DIRECTORY_DAMAGED},
        {"name not in normal form",
         [&](ArchiveCrafter& c) {
             withFiles(c);
             // "a/../b" does not stay the same after normalisation, so the record is refused even
             // though every character is allowed.
             c.editEntries = [](std::vector<TdistEntry>& e) { std::strcpy(e[0].name, "a/../b"); };
         },
         "tovak::io::IOException", "tdist directory lists an entry with invalid name: 'a/../b'",
         DIRECTORY_DAMAGED},
        {"name outside the path alphabet",
         [&](ArchiveCrafter& c) { withFiles(c); c.editEntries = [](std::vector<TdistEntry>& e) { std::strcpy(e[0].name, "a*b"); }; },
         "tovak::io::InvalidPathException", "", DIRECTORY_DAMAGED},
        {"name without terminator",
         [&](ArchiveCrafter& c) {
             withFiles(c);
             // Fills every byte of the third record's name, so no terminator remains inside the
             // field.
             c.editEntries = [](std::vector<TdistEntry>& e) { std::memset(e[2].name, 'n', sizeof(e[2].name)); };
         },
         "tovak::io::IOException", "tdist file header 2 has no name terminator", DIRECTORY_DAMAGED},
        {"directory run past the end of the archive",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.manifest.compressed_size = 1u << 30; }; },
         "tovak::io::IOException", "tdist entry '~manifest~' runs past the end of the archive",
         TRUNCATED},
        {"directory shorter than its records",
         [&](ArchiveCrafter& c) { withFiles(c); c.editHeader = [](TdistHeader& h) { h.manifest.compressed_size = 300; }; },
         "tovak::io::IOException", "tdist entry '~manifest~' ends after 300 of 672 bytes",
         DIRECTORY_DAMAGED},
    };
    // A fresh crafter per case keeps one case's hooks from reaching the next.
    for (const RejectionCase& rc : cases) {
        ArchiveCrafter crafter;
        rc.setUp(crafter);
        OpenFailure f = openFailure(crafter.build());
        EXPECT_EQ(f.message, "cannot open tdist") << rc.what;
        EXPECT_EQ(f.causeType, rc.causeType) << rc.what;
        if (*rc.causeMessage) {
            EXPECT_EQ(f.causeMessage, rc.causeMessage) << rc.what;
        }
        EXPECT_EQ(f.reason, rc.reason) << rc.what << ": " << f.causeMessage;
    }
}

TEST(TdistOpen, RejectsShortOrUnpaddedStreams) {
    // 100 zero bytes hold no valid magic, and the reason given is "not an archive", not
    // truncation, even though the stream is also shorter than a block.
    EXPECT_EQ(openFailure(std::string(100, '\0')).causeMessage, "stream doesn't begin with a valid header");
    EXPECT_EQ(openFailure(std::string(100, '\0')).reason, NOT_AN_ARCHIVE);
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    std::string bytes = crafter.build();
    // A read-only stream that is not a whole number of blocks cannot get its
    // padding.
    OpenFailure f = openFailure(bytes + "x");
    EXPECT_EQ(f.message, "cannot open tdist");
    EXPECT_EQ(f.causeType, "tovak::io::StreamAccessException");
    // A file cut short is not a whole number of blocks either.
    EXPECT_EQ(openFailure(bytes.substr(0, bytes.size() - 100)).reason, TRUNCATED);
    // 3000 bytes still hold a valid header, but the block size it names is longer than the stream.
    EXPECT_EQ(openFailure(bytes.substr(0, 3000)).causeMessage,
              "tdist stream of 3000 bytes is shorter than its block size 4096");
    EXPECT_EQ(openFailure(bytes.substr(0, 3000)).reason, TRUNCATED);
}

TEST(TdistOpen, DeviceChecksAreRaisedAsTheyAre) {
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    std::string bytes = crafter.build();
    // Opening from a block device gives these failures their own messages directly, with no
    // "cannot open tdist" wrapper around them.
    EXPECT_EQ(messageOf<IOException>([] { openTdistFileSystem(ref<IBlockDevice>(new MemoryDevice(4096, ""))); }),
              "underlying block device is empty");
    std::string garbage = bytes;
    // Changing the first byte breaks the header's magic.
    garbage[0] = 'x';
    EXPECT_EQ(messageOf<IOException>([&] { openTdistFileSystem(ref<IBlockDevice>(new MemoryDevice(4096, garbage))); }),
              "could not read underlying header");
    // A device block of 8192 bytes disagrees with the 4096 the header names.
    EXPECT_EQ(messageOf<InvalidArgumentException>(
                  [&] { openTdistFileSystem(ref<IBlockDevice>(new MemoryDevice(8192, bytes + std::string(4096, '\0')))); }),
              "underlying block device block size != header block size");
    ref<TdistFileSystem> fs = openTdistFileSystem(ref<IBlockDevice>(new MemoryDevice(4096, bytes)));
    EXPECT_TRUE(fs->exists("a/b/c.png"));

    // A block smaller than the header is reported as a failed check and the
    // open fails.
    LogCapture log;
    // The failed check's text appears in the log, and the open fails with the same message the
    // stream path gives as a cause.
    EXPECT_EQ(messageOf<IOException>([&] { openTdistFileSystem(ref<IBlockDevice>(new MemoryDevice(128, bytes))); }),
              "invalid tdist block size: 128");
    EXPECT_NE(log.text().find("result->mBD->getBlockSize() >= sizeof(result->mHeader)"), std::string::npos);
}

TEST(TdistOpen, AcceptsBigEndianRecords) {
    struct Order {
        bool header, manifest, entries;
    };
    // Three mixes of byte order: the header alone swapped, the records swapped under a native
    // header, and everything swapped.
    for (Order order : {Order{true, false, false}, Order{false, true, true}, Order{true, true, true}}) {
        ArchiveCrafter crafter;
        crafter.files = sampleFiles();
        crafter.bigEndianHeader = order.header;
        crafter.bigEndianManifest = order.manifest;
        crafter.bigEndianEntries = order.entries;
        ref<TdistFileSystem> fs = openBytes(crafter.build());
        // Every record ends up in native order.
        EXPECT_EQ(fs->getHeader().magic, TDIST_MAGIC);
        EXPECT_EQ(fs->getHeader().magic2, TDIST_MAGIC);
        EXPECT_EQ(fs->getHeader().block_size, 4096u);
        EXPECT_EQ(fs->getHeader().manifest.magic, TDIST_MAGIC);
        // Four sample records of 168 bytes make 672.
        EXPECT_EQ(fs->getHeader().manifest.size, 4u * 168);
        EXPECT_EQ(fs->getEntries().at("distdata/foo.png").size, 5000u);
        EXPECT_EQ(readEntry(*fs, "distdata/leveldata.txt"), textBytes(20000));
    }
    // A big-endian entry with a bad magic is still refused.
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    crafter.bigEndianEntries = true;
    // Records are swapped after editEntries, so the bad magic is written swapped as well and
    // record 3 is still refused.
    crafter.editEntries = [](std::vector<TdistEntry>& e) { e[3].magic = 0x12345678; };
    EXPECT_EQ(openFailure(crafter.build()).causeMessage, "tdist file header 3 corrupt");
}

TEST(TdistOpen, EmptyArchiveHoldsNoFile) {
    ArchiveCrafter crafter;
    // No files: the archive is the header block alone.
    ref<TdistFileSystem> fs = openBytes(crafter.build());
    EXPECT_EQ(fs->getHeader().file_count, 0u);
    EXPECT_TRUE(fs->list(".").empty());
    EXPECT_TRUE(fs->exists("."));
    // The reserved directory name reads as an empty file even though no directory was stored.
    EXPECT_EQ(readEntry(*fs, "~manifest~"), "");
}

TEST(TdistOpen, DirectoryIsDecryptedUnderItsReservedName) {
    // The header's manifest record may name itself otherwise; the directory's
    // vector still comes from "~manifest~".
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    // Only the name field in the header changes; the stored directory was encrypted under
    // "~manifest~".
    crafter.editHeader = [](TdistHeader& h) { std::strcpy(h.manifest.name, "other"); };
    EXPECT_TRUE(openBytes(crafter.build())->isFile("a/b/c.png"));
}

// --- entries ------------------------------------------------------------------

TEST(TdistEntries, RunsSizesAndCodesAreCheckedWhenOpened) {
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    // Two records share "dup"; the one that is read is the later in directory order.
    crafter.files.push_back({"dup", "first", false});
    crafter.files.push_back({"dup", "second", false});
    crafter.files.push_back({"bz", "bzip", false});
    crafter.files.push_back({"far", "far away", false});
    crafter.files.push_back({"short", "short data", false});
    // Stored bytes are left alone and only record fields change: "bz" holds plain bytes labelled
    // with code 2, "far" points at block 1000 of an archive only a few blocks long, and "short"
    // claims 100 bytes while 10 are stored.
    crafter.editEntries = [](std::vector<TdistEntry>& entries) {
        for (TdistEntry& e : entries) {
            if (std::string(e.name) == "bz") {
                e.compression = 2;
            } else if (std::string(e.name) == "far") {
                e.first_block = 1000;
            } else if (std::string(e.name) == "short") {
                e.size = 100;
            }
        }
        // The second "dup" record stays after the first.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TdistEntry& a, const TdistEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    };
    ref<TdistFileSystem> fs = openBytes(crafter.build());

    EXPECT_EQ(readEntry(*fs, "dup"), "second");

    EXPECT_TRUE(fs->isFile("bz"));
    // The size comes from the record, so stat calls still work where opening fails.
    EXPECT_EQ(fs->getSize("bz"), 4u);
    EXPECT_EQ(messageOf<NotImplementedException>([&] { fs->open("bz", OpenMode::READ); }), "compression type 2");

    // The run check happens in open(), before any byte is read.
    EXPECT_EQ(messageOf<IOException>([&] { fs->open("far", OpenMode::READ); }),
              "tdist entry 'far' runs past the end of the archive");

    ref<IStream> in = fs->open("short", OpenMode::READ);
    char piece[200];
    // The first read returns the 10 bytes present; the shortfall is reported only on the next
    // read.
    ASSERT_EQ(in->read(piece, 200), 10);
    EXPECT_EQ(messageOf<IOException>([&] { in->read(piece, 200); }), "tdist entry 'short' ends after 10 of 100 bytes");

    // An entry stream delivers no more than the entry's size.
    ArchiveCrafter longer;
    longer.files = {{"long", "0123456789", false}};
    longer.editEntries = [](std::vector<TdistEntry>& e) { e[0].size = 4; };
    // The record's size caps what the stream delivers: 4 of the 10 stored bytes.
    EXPECT_EQ(readEntry(*openBytes(longer.build()), "long"), "0123");
}

TEST(TdistEntries, FailuresOfAnArchiveOfKnownPathNameTheEntryAndTheArchive) {
    ArchiveCrafter crafter;
    crafter.files = {{"distdata/big.txt", textBytes(20000), true},
                     {"far", "far away", false},
                     {"short", "short data", false}};
    crafter.editEntries = [](std::vector<TdistEntry>& entries) {
        for (TdistEntry& e : entries) {
            if (std::string(e.name) == "far") {
                e.first_block = 1000;
            } else if (std::string(e.name) == "short") {
                e.size = 100;
            }
        }
    };
    std::string bytes = crafter.build();
    // Takes the stored position of the compressed entry from a clean open, before any byte is
    // damaged.
    const TdistEntry big = openBytes(bytes)->getEntries().at("distdata/big.txt");
    // Offset 40 must lie inside the stored data for the flip below to hit it.
    ASSERT_GT(big.compressed_size, 60u);
    // One stored byte of the compressed data changed.
    bytes[size_t(big.first_block) * 4096 + 40] ^= 0x55;

    // Without the archive's path the decompressor's own error passes as it
    // is (the archive tool words its messages itself).
    const std::string raw = messageOf<IOException>([&] { readEntry(*openBytes(bytes), "distdata/big.txt"); });
    EXPECT_NE(raw, "<no exception>");
    EXPECT_EQ(raw.find("tdist entry"), std::string::npos) << raw;

    ref<TdistFileSystem> fs = openBytes(bytes);
    // With the archive's path set, a read failure is wrapped with the entry and archive names,
    // logged once as a warning and rethrown.
    fs->setArchivePath("/games/vantrel-data.tdist");
    LogCapture log;
    const std::string named = messageOf<IOException>([&] { readEntry(*fs, "distdata/big.txt"); });
    EXPECT_EQ(named, "tdist entry 'distdata/big.txt' of /games/vantrel-data.tdist is damaged: " + raw);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("[WARN] " + named), std::string::npos) << lines[0];
    // An open-time run failure gets another wording, ending with the path and "(truncated)".
    EXPECT_EQ(messageOf<IOException>([&] { fs->open("far", OpenMode::READ); }),
              "tdist entry 'far' runs past the end of the archive /games/vantrel-data.tdist (truncated)");
    EXPECT_EQ(messageOf<IOException>([&] { readEntry(*fs, "short"); }),
              "tdist entry 'short' of /games/vantrel-data.tdist is damaged: it ends after 10 of 100 bytes");
    // An intact entry reads as ever.
    ArchiveCrafter intact;
    intact.files = {{"distdata/big.txt", textBytes(20000), true}};
    ref<TdistFileSystem> good = openBytes(intact.build());
    good->setArchivePath("/games/vantrel-data.tdist");
    EXPECT_EQ(readEntry(*good, "distdata/big.txt"), textBytes(20000));
}

TEST(TdistLookups, NamesDirectoriesAndTheRoot) {
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    crafter.files.push_back({"ab/y", "y", false});
    crafter.files.push_back({"a/x", "x", false});
    ref<TdistFileSystem> fs = openBytes(crafter.build());

    // Lookups ignore case, but isSameFile resolves ".." and still tells the differently cased
    // spelling apart.
    EXPECT_TRUE(fs->exists("Distdata/Foo.PNG"));
    EXPECT_FALSE(fs->isSameFile("Distdata/Foo.PNG", "distdata/foo.png"));
    EXPECT_TRUE(fs->isSameFile("distdata/../distdata/foo.png", "distdata/foo.png"));

    // The root exists as a readable directory though no record names it, and it has no size.
    EXPECT_TRUE(fs->exists("."));
    EXPECT_TRUE(fs->isDirectory("."));
    EXPECT_TRUE(fs->isReadable("."));
    EXPECT_FALSE(fs->isFile("."));
    EXPECT_THROW(fs->getSize("."), FileNotFoundException);

    // Directories come only from name prefixes: "a" and "a/b" exist because "a/b/c.png" does.
    EXPECT_TRUE(fs->isDirectory("a"));
    EXPECT_TRUE(fs->isDirectory("a/b"));
    EXPECT_FALSE(fs->exists("a/b/c"));
    EXPECT_FALSE(fs->isDirectory("missing"));
    // Listing gives direct children in sorted order; "ab/y" is not under "a" even though the names
    // share a first letter.
    EXPECT_EQ(texts(fs->list("a")), (std::vector<std::string>{"a/b", "a/x"}));
    EXPECT_EQ(texts(fs->list(".")), (std::vector<std::string>{"a", "ab", "distdata", "empty.txt"}));
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { fs->list("a/b/c.png"); }),
              "not a directory: 'a/b/c.png' ('a/b/c.png')");

    EXPECT_TRUE(fs->isEmpty("empty.txt"));
    EXPECT_FALSE(fs->isEmpty("a"));
    EXPECT_EQ(messageOf<FileNotFoundException>([&] { fs->isEmpty("nope"); }), "nope");
    // Records carry no timestamp, so a file reports 0 and a directory throws.
    EXPECT_EQ(fs->getModificationTime("a/x"), 0);
    EXPECT_THROW(fs->getModificationTime("a"), FileNotFoundException);
    EXPECT_EQ(messageOf<FileNotFoundException>([&] { fs->isReadable("nope"); }), "nope");
    EXPECT_FALSE(fs->isWritable("a/x"));

    // The directory itself is visible as a file: six records of 168 bytes, 1008 in all.
    EXPECT_TRUE(fs->exists("~manifest~"));
    EXPECT_TRUE(fs->isFile("~manifest~"));
    EXPECT_EQ(fs->getSize("~manifest~"), 6u * 168);
    std::string directory = readEntry(*fs, "~manifest~");
    ASSERT_EQ(directory.size(), 6u * 168);
    // Offset 4 skips the record's 32-bit magic; the first record is "a/b/c.png", lowest by strcmp
    // because 'b' sorts before 'x'.
    EXPECT_EQ(std::string(directory.c_str() + 4), "a/b/c.png");

    // A path of 130 characters is looked up by its first 128.
    std::string longName(126, 'q');
    EXPECT_FALSE(fs->exists(longName + "/abc"));
}

TEST(TdistLookups, OpenModesAndRemovals) {
    ArchiveCrafter crafter;
    crafter.files = sampleFiles();
    crafter.files.push_back({"ab/y", "y", false});
    crafter.files.push_back({"a/x", "x", false});
    ref<TdistFileSystem> fs = openBytes(crafter.build());

    // Write access is refused even for a path that does not exist, while CREATE alone on an
    // existing entry opens it for reading.
    EXPECT_THROW(fs->open("nothing", OpenMode::READ | OpenMode::WRITE), StreamAccessException);
    EXPECT_EQ(readAllAsString(fs->open("a/x", OpenMode::CREATE).get()), "x");
    EXPECT_EQ(messageOf<FileNotFoundException>([&] { fs->open("nothing", OpenMode::READ); }), "nothing");
    EXPECT_EQ(messageOf<IOException>([&] { fs->open("a", OpenMode::READ); }), "pathname is a directory: 'a'");
    EXPECT_THROW(fs->mkdir("z"), NotImplementedException);
    EXPECT_THROW(fs->rename("a/x", "a/z", true), NotImplementedException);

    // remove() refuses a non-empty directory; removeRecursive returns the number of files it
    // dropped, here the two under "a".
    EXPECT_EQ(messageOf<IOException>([&] { fs->remove("a"); }), "directory not empty: a");
    EXPECT_EQ(fs->removeRecursive("a"), 2);
    EXPECT_TRUE(fs->exists("ab/y"));
    EXPECT_FALSE(fs->exists("a"));
    // The root is not removed recursively: nothing goes and the count is 0, as the later removal
    // of "ab/y" shows.
    EXPECT_EQ(fs->removeRecursive("."), 0);
    // The reserved directory entry cannot be removed and is reported as not found.
    EXPECT_THROW(fs->remove("~manifest~"), FileNotFoundException);
    fs->remove("empty.txt");
    EXPECT_FALSE(fs->exists("empty.txt"));
    EXPECT_EQ(fs->removeRecursive("ab/y"), 1);
}

// --- writing ------------------------------------------------------------------

namespace {

// Opens the file for both reading and writing, creating it if it is absent.
ref<StdioFileStream> newArchiveFile(const TempDir& dir, const std::string& name) {
    return ref<StdioFileStream>(new StdioFileStream(dir / name, OpenMode::READ | OpenMode::WRITE | OpenMode::CREATE));
}

// Delivers its bytes regardless of what the writer was told.
ref<IStream> plainSource(const std::string& bytes) { return streamOf(bytes); }

}  // namespace

TEST(TdistWriter, WritesWhatTheReaderReadsWithDigests) {
    TempDir dir;
    // Covers compressible multi-block text, incompressible data, exactly one block, an empty file,
    // and a name holding a space and a tilde.
    std::map<std::string, std::string> files = {
        {"distdata/leveldata.txt", textBytes(100000)},
        {"distdata/noise.bin", randomBytes(70000, 5)},
        {"one-block.bin", randomBytes(4096, 6)},
        {"empty", ""},
        {"with space~tilde.txt", "spaces and tildes"},
    };
    {
        ref<TdistFileSystem> fs = createTdistFileSystem(newArchiveFile(dir, "a.tdist"), 0);
        for (const auto& f : files) {
            fs->addFile(f.first, plainSource(f.second), unsigned(f.second.size()));
        }
        // Found before the commit.
        EXPECT_TRUE(fs->isFile("empty"));
        // commit() must run before the scope drops the archive, or the reopened file would lack
        // the state this test reads.
        fs->commit();
    }
    ref<TdistFileSystem> fs = openTdistFileSystem(ref<IStream>(new StdioFileStream(dir / "a.tdist", OpenMode::READ)), 0);
    const TdistHeader& header = fs->getHeader();
    // The writer stores the same archive id bytes the crafter uses.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(header.archive_id[i], 0xa0 + i);
    }
    EXPECT_EQ(header.block_size, 4096u);
    std::string digests;
    // std::map walks names in byte order, which matches the directory order, so the digests here
    // join in the same order the writer used.
    for (const auto& f : files) {
        const TdistEntry& e = fs->getEntries().at(f.first);
        EXPECT_EQ(readEntry(*fs, f.first), f.second) << f.first;
        EXPECT_EQ(bytesToHexString(e.digest, 20), sha1(f.second)) << f.first;
        // Compression is chosen by size: above 4096 bytes is gzipped, so one-block.bin at exactly
        // 4096 is stored plain.
        EXPECT_EQ(e.compression, f.second.size() > 4096 ? 1 : 0) << f.first;
        digests.append(reinterpret_cast<const char*>(e.digest), 20);
    }
    uint8_t directoryDigest[20];
    fs->getDirectoryDigest(directoryDigest);
    EXPECT_EQ(bytesToHexString(directoryDigest, 20), sha1(digests));
    EXPECT_EQ(fs->getEntries().at("empty").compressed_size, 0u);
    // 100000 bytes of repetitive text must shrink below 10000.
    EXPECT_LT(fs->getEntries().at("distdata/leveldata.txt").compressed_size, 10000u);
}

TEST(TdistWriter, ThousandFileDirectoryIsCompressedWithItsRunReserved) {
    TempDir dir;
    {
        ref<TdistFileSystem> fs = createTdistFileSystem(newArchiveFile(dir, "big.tdist"), 0);
        // Ten directories of 100 empty files each, so only the directory takes real space.
        for (int i = 0; i < 1000; ++i) {
            fs->addFile(formatString("d%02d/file%04d.txt", i % 10, i), plainSource(""), 0);
        }
        fs->commit();
    }
    ref<TdistFileSystem> fs = openTdistFileSystem(ref<IStream>(new StdioFileStream(dir / "big.tdist", OpenMode::READ)), 0);
    const TdistEntry& manifest = fs->getHeader().manifest;
    // 1000 records of 168 bytes; the reserved run is 42 blocks, since 41 blocks hold only 167936
    // bytes, so the device must reach first_block + 42 even though the gzip form is shorter.
    EXPECT_EQ(manifest.size, 168000u);
    EXPECT_EQ(manifest.compression, 1);
    EXPECT_LT(manifest.compressed_size, 168000u);
    EXPECT_GE(fs->getBlockDevice()->getBlockCount(), manifest.first_block + 42);
    EXPECT_EQ(fs->list("d03").size(), 100u);
}

TEST(TdistWriter, RefusesNamesTheFormatCannotHold) {
    TempDir dir;
    ref<TdistFileSystem> fs = createTdistFileSystem(newArchiveFile(dir, "n.tdist"), 0);
    // A 128-character name is refused and a 127-character one accepted, leaving room for a
    // terminator in the name field.
    const std::string tooLong(128, 'n');
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { fs->addFile(tooLong, plainSource("x"), 1); }),
              "invalid filename for tdist: '" + tooLong + "'");
    fs->addFile(std::string(127, 'n'), plainSource("x"), 1);
    // Absolute, escaping, root and reserved names are all refused with the same message.
    for (const char* bad : {"/abs", "../up", ".", "~manifest~"}) {
        EXPECT_EQ(messageOf<InvalidArgumentException>([&] { fs->addFile(bad, plainSource("x"), 1); }),
                  std::string("invalid filename for tdist: '") + bad + "'")
            << bad;
    }
    // Names are stored lower-case.
    fs->addFile("Upper/Case.TXT", plainSource("u"), 1);
    EXPECT_EQ(fs->getEntries().count("upper/case.txt"), 1u);
}

TEST(TdistWriter, OutgrownRunMovesInsteadOfOverwritingItsNeighbour) {
    TempDir dir;
    const std::string big = randomBytes(200000, 9);
    {
        ref<TdistFileSystem> fs = createTdistFileSystem(newArchiveFile(dir, "g.tdist"), 0);
        // Announced as 10 bytes; the source delivers 200,000.
        fs->addFile("liar.bin", plainSource(big), 10);
        fs->addFile("after.bin", plainSource("neighbour"), 9);
        fs->addFile("liar2.bin", plainSource(big), 10);
        fs->commit();
    }
    ref<TdistFileSystem> fs = openTdistFileSystem(ref<IStream>(new StdioFileStream(dir / "g.tdist", OpenMode::READ)), 0);
    EXPECT_EQ(readEntry(*fs, "liar.bin"), big);
    EXPECT_EQ(readEntry(*fs, "liar2.bin"), big);
    EXPECT_EQ(readEntry(*fs, "after.bin"), "neighbour");
    // The reported size follows the bytes actually stored, not the 10 announced.
    EXPECT_EQ(fs->getSize("liar.bin"), 200000u);
    // Stored runs never overlap.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const auto& item : fs->getEntries()) {
        // Each run spans getBlocksNeeded(compressed_size) blocks from first_block; sorted by
        // start, every run must end at or before the next one begins.
        runs.push_back({item.second.first_block, item.second.first_block + fs->getBlocksNeeded(item.second.compressed_size)});
    }
    std::sort(runs.begin(), runs.end());
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_LE(runs[i - 1].second, runs[i].first);
    }
}

TEST(TdistWriter, ReplacedEntryKeepsItsBlocksUntilCommit) {
    TempDir dir;
    ref<TdistFileSystem> fs = createTdistFileSystem(newArchiveFile(dir, "r.tdist"), 0);
    fs->addFile("x", plainSource("old"), 3);
    fs->commit();
    // Replacing before a commit writes to new blocks and leaves the committed copy where it was.
    uint32_t oldBlock = fs->getEntries().at("x").first_block;
    fs->addFile("x", plainSource("new"), 3);
    EXPECT_NE(fs->getEntries().at("x").first_block, oldBlock);
    EXPECT_EQ(readEntry(*fs, "x"), "new");
    fs->commit();
    // After the second commit, adding another entry must not disturb the blocks x now uses.
    fs->addFile("y", plainSource("why"), 3);
    EXPECT_EQ(readEntry(*fs, "x"), "new");
    EXPECT_EQ(readEntry(*fs, "y"), "why");
}

TEST(TdistWriter, EmptyArchiveAndCompressionNames) {
    TempDir dir;
    {
        ref<TdistFileSystem> fs = createTdistFileSystem(newArchiveFile(dir, "e.tdist"), 0);
        fs->commit();
    }
    // An archive with no files is the header block alone.
    EXPECT_EQ(dir.read("e.tdist").size(), 4096u);
    ref<TdistFileSystem> fs = openTdistFileSystem(ref<IStream>(new StdioFileStream(dir / "e.tdist", OpenMode::READ)), 0);
    EXPECT_EQ(fs->getHeader().file_count, 0u);
    EXPECT_STREQ(fs->getHeader().manifest.name, "~manifest~");
    EXPECT_EQ(fs->getHeader().manifest.first_block, 0u);
    EXPECT_STREQ(tdistfs_v1::compressionName(0), "NONE");
    EXPECT_STREQ(tdistfs_v1::compressionName(1), "GZIP");
    EXPECT_STREQ(tdistfs_v1::compressionName(2), "BZIP2");
    // Codes 0 to 2 have names; 4 is rejected as invalid.
    EXPECT_EQ(messageOf<InvalidArgumentException>([] { tdistfs_v1::compressionName(4); }), "invalid compression type");
}

TEST(TdistWriter, WorksThroughABlockCache) {
    TempDir dir;
    {
        // The third argument sets the block size, which the reopened header reports as 1024; the
        // second argument differs between writing and reading, 64 KiB and 16 KiB, and the content
        // must read back the same.
        ref<TdistFileSystem> fs = createTdistFileSystem(newArchiveFile(dir, "c.tdist"), 64 * 1024, 1024);
        fs->addFile("t.txt", plainSource(textBytes(300000)), 300000);
        fs->commit();
    }
    ref<TdistFileSystem> fs =
        openTdistFileSystem(ref<IStream>(new StdioFileStream(dir / "c.tdist", OpenMode::READ)), 16 * 1024);
    EXPECT_EQ(fs->getHeader().block_size, 1024u);
    EXPECT_EQ(readEntry(*fs, "t.txt"), textBytes(300000));
}
