/*
 * Tests block devices over in-memory doubles. MemoryStream stands in for a seekable byte stream
 * beneath StreamBlockDevice and SimpleBlockInputStream. RecordingDevice stands in beneath
 * CachedBlockDevice and logs each block index that reaches it, so a test can tell cache hits from
 * misses and from write-backs. RecordingDevice puts each block's index in its first byte, so one
 * byte is enough to check a read. The messageOf helper turns a thrown exception of the chosen type
 * into its message, so error texts can be compared directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "log_capture.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/block_device.h"
#include "tlib0/cpp/io/buffer_streams.h"

using namespace tovak;
using namespace tovak::io;

namespace {

// Returns the message of an E thrown by f, or "<no exception>" when f returns normally; exceptions
// of other types propagate to the test.
template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getMessage();
    }
    return "<no exception>";
}

// A growable, seekable in-memory stream; can be made read-only.
class MemoryStream : public IStream, public SimpleIObject {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes = {}, bool writable = true)
        : bytes(std::move(bytes)), position(0), writable(writable) {}

    // Returns -1 once position reaches the end; otherwise it copies at most length bytes and
    // advances by the count copied.
    int32_t read(void* buffer, int length) override {
        if (position >= bytes.size()) {
            return -1;
        }
        size_t n = std::min(size_t(length), bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        ++reads;
        return int32_t(n);
    }
    // A write past the end grows the vector first, so writing 2288 bytes at position 10000 leaves
    // the size at 12288.
    void write(const void* buffer, int length) override {
        if (!writable) {
            throw StreamAccessException();
        }
        if (position + size_t(length) > bytes.size()) {
            bytes.resize(position + size_t(length));
        }
        std::memcpy(bytes.data() + position, buffer, size_t(length));
        position += size_t(length);
        ++writes;
    }
    void seek(int offset, SeekMode::t mode) override {
        // The new position is the base chosen by mode (0, the size, or the current position) plus
        // offset, summed as a signed 64-bit value.
        position = size_t((mode == SeekMode::BEGIN ? 0 : mode == SeekMode::END ? int64_t(bytes.size()) : int64_t(position)) + offset);
    }
    int32_t tell() override { return int32_t(position); }
    void flush() override {}
    bool isReadable() override { return true; }
    bool isWritable() override { return writable; }
    bool isSeekable() override { return true; }

    std::vector<uint8_t> bytes;
    size_t position;
    bool writable;
    int reads = 0;
    int writes = 0;
};

// Records the device calls that reach it.
class RecordingDevice : public IBlockDevice, public SimpleIObject {
public:
    // Each block is zeroed except byte 0, which holds the block's index cut to 8 bits, so block 7
    // reads back with data[0] == 7.
    RecordingDevice(unsigned blockSize, unsigned count) : blockSize(blockSize), blocks(count, std::vector<uint8_t>(blockSize)) {
        for (unsigned i = 0; i < count; ++i) {
            blocks[i][0] = uint8_t(i);
        }
    }
    unsigned getBlockSize() override { return blockSize; }
    unsigned getBlockCount() override { return unsigned(blocks.size()); }
    void setBlockCount(unsigned n) override { blocks.resize(n, std::vector<uint8_t>(blockSize)); }
    // With readOnly set, any write-back throws, so an unwanted writeBlock fails the test; each
    // successful write appends its index to written.
    void writeBlock(unsigned index, const Buffer& data) override {
        if (readOnly) {
            throw StreamAccessException();
        }
        std::memcpy(blocks[index].data(), data.data, blockSize);
        written.push_back(index);
    }
    // Each read that reaches this device is logged in read, so a cache hit leaves the log
    // unchanged.
    void readBlock(unsigned index, Buffer& into) override {
        std::memcpy(into.data, blocks[index].data(), blockSize);
        read.push_back(index);
    }
    void flush() override {}

    unsigned blockSize;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<unsigned> written;
    std::vector<unsigned> read;
    bool readOnly = false;
};

// Makes a buffer of size bytes with every byte set to fill.
ref<Buffer> block(unsigned size, uint8_t fill) {
    ref<Buffer> b(new Buffer(size));
    std::memset(b->data, fill, size);
    return b;
}

}  // namespace

TEST(StreamBlockDevice, PadsTheStreamAndKeepsItsLength) {
    ref<MemoryStream> stream(new MemoryStream(std::vector<uint8_t>(10000, 7)));
    StreamBlockDevice device(stream, 4096);
    // 10000 bytes are padded with zeros up to whole blocks: ceil(10000 / 4096) = 3 blocks, or
    // 12288 bytes.
    EXPECT_EQ(stream->bytes.size(), 12288u);
    EXPECT_EQ(device.getBlockCount(), 3u);
    EXPECT_EQ(stream->bytes[10000], 0);

    // Shrinking the count keeps the stream's bytes in place, but block 2 is now out of range.
    device.setBlockCount(1);
    EXPECT_EQ(stream->bytes.size(), 12288u);
    Buffer one(4096);
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { device.readBlock(2, one); }), "block out of range: 2");
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { device.writeBlock(2, one); }), "block out of range: 2");
    Buffer small(4095);
    // Index 5 is out of range as well, yet the size error is reported, so the buffer size is
    // checked before the index.
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { device.readBlock(5, small); }), "into_buffer size != block size");
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { device.writeBlock(5, small); }), "data size != block size");

    // Growing to 4 blocks extends the stream to 4 * 4096 = 16384 bytes; block 3 starts at offset
    // 12288.
    device.setBlockCount(4);
    EXPECT_EQ(stream->bytes.size(), 16384u);
    device.writeBlock(3, *block(4096, 9));
    device.readBlock(3, one);
    EXPECT_EQ(one.data[4095], 9);
    EXPECT_EQ(stream->bytes[3 * 4096], 9);
}

TEST(StreamBlockDevice, ShortStreamFailsTheRead) {
    ref<MemoryStream> stream(new MemoryStream(std::vector<uint8_t>(8192, 1)));
    StreamBlockDevice device(stream, 4096);
    // The stream shrinks after the device was built, so block 1 (bytes 4096 to 8191) has only 904
    // bytes left and its read ends early.
    stream->bytes.resize(5000);
    Buffer one(4096);
    EXPECT_THROW(device.readBlock(1, one), EOFException);
}

TEST(CachedBlockDevice, DropsTheLeastRecentlyUsedBlock) {
    ref<RecordingDevice> below(new RecordingDevice(512, 10));
    // Capacity is the byte budget divided by the block size, rounded down: 1124 / 512 = 2 blocks.
    CachedBlockDevice cache(below, 2 * 512 + 100);
    EXPECT_EQ(cache.getCapacity(), 2u);
    Buffer b(512);
    // Reads of 5 and 6 miss. The read of 5 hits and makes 5 the most recent. The read of 7 misses
    // and evicts 6, the least recently used, so only three reads reach the device.
    for (unsigned index : {5u, 6u, 5u, 7u}) {
        cache.readBlock(index, b);
        EXPECT_EQ(b.data[0], index);
    }
    EXPECT_EQ(below->read, (std::vector<unsigned>{5, 6, 7}));
    EXPECT_EQ(cache.getCachedBlockCount(), 2u);
    // Block 6 went; it was only read, so nothing was written back.
    EXPECT_TRUE(below->written.empty());
    // Block 6 was evicted, so reading it again goes back to the device.
    cache.readBlock(6, b);
    EXPECT_EQ(below->read.back(), 6u);
}

TEST(CachedBlockDevice, WritesBackOnlyChangedBlocks) {
    ref<RecordingDevice> below(new RecordingDevice(512, 10));
    CachedBlockDevice cache(below, 2 * 512);
    Buffer b(512);
    // The write stays in the cache and is marked changed; nothing reaches the device until block 1
    // is evicted.
    cache.writeBlock(1, *block(512, 0xaa));
    cache.readBlock(2, b);
    cache.readBlock(3, b);  // pushes the changed block 1 out
    EXPECT_EQ(below->written, (std::vector<unsigned>{1}));
    EXPECT_EQ(below->blocks[1][100], 0xaa);
    // Writing 4 evicts the clean block 2 with no write. flush then writes back only block 4 and
    // empties the cache.
    cache.writeBlock(4, *block(512, 0xbb));
    cache.flush();
    EXPECT_EQ(below->written, (std::vector<unsigned>{1, 4}));
    EXPECT_EQ(cache.getCachedBlockCount(), 0u);
    // The device has 10 blocks, so index 10 is one past the end.
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { cache.writeBlock(10, b); }), "block out of range: 10");
    Buffer small(10);
    // Here too the buffer size is checked before the index.
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { cache.readBlock(10, small); }), "into_buffer size != block size");
}

TEST(CachedBlockDevice, ReadOnlyDeviceStaysReadableWithAFullCache) {
    ref<RecordingDevice> below(new RecordingDevice(512, 20));
    below->readOnly = true;
    // Capacity 3 with 20 blocks read over three rounds evicts on almost every read. Every block is
    // clean, so neither eviction nor flush may call writeBlock, which would throw on this device.
    CachedBlockDevice cache(below, 3 * 512);
    Buffer b(512);
    for (unsigned round = 0; round < 3; ++round) {
        for (unsigned index = 0; index < 20; ++index) {
            cache.readBlock(index, b);
            ASSERT_EQ(b.data[0], index);
        }
    }
    cache.flush();
}

TEST(CachedBlockDevice, CacheOnlyWritesAreWrittenBackLater) {
    ref<RecordingDevice> below(new RecordingDevice(512, 10));
    CachedBlockDevice cache(below, 2 * 512);
    LogCapture log;
    // writeBlockToCache does not trim, so the cache can hold three changed blocks with a capacity
    // of two.
    cache.writeBlockToCache(1, *block(512, 0x11));
    cache.writeBlockToCache(2, *block(512, 0x22));
    cache.writeBlockToCache(3, *block(512, 0x33));
    EXPECT_EQ(cache.getCachedBlockCount(), 3u);
    EXPECT_TRUE(below->written.empty());
    Buffer b(512);
    // The next readBlock trims back to capacity and writes back the oldest changed blocks in
    // order.
    cache.readBlock(4, b);  // trims to two: the oldest, 1 and 2, go back
    EXPECT_EQ(below->written, (std::vector<unsigned>{1, 2}));
    // Going over capacity this way must not log an assertion.
    EXPECT_EQ(log.text().find("ASSERT"), std::string::npos);
}

TEST(CachedBlockDevice, CapacityZeroPassesEveryBlockStraightThrough) {
    ref<RecordingDevice> below(new RecordingDevice(512, 4));
    // 100 bytes is less than one 512-byte block, so capacity is 0 and each write goes straight to
    // the device without being kept.
    CachedBlockDevice cache(below, 100);
    EXPECT_EQ(cache.getCapacity(), 0u);
    cache.writeBlock(2, *block(512, 3));
    EXPECT_EQ(below->written, (std::vector<unsigned>{2}));
    EXPECT_EQ(cache.getCachedBlockCount(), 0u);
}

TEST(SimpleBlockInputStream, ReadsARunOfBlocks) {
    ref<MemoryStream> stream(new MemoryStream(std::vector<uint8_t>(8 * 4096)));
    for (size_t i = 0; i < stream->bytes.size(); ++i) {
        // Byte i holds its block number times 16 plus its offset within the block mod 7, so a
        // value shows which block and offset it came from.
        stream->bytes[i] = uint8_t(i / 4096 * 16 + i % 4096 % 7);
    }
    ref<IBlockDevice> device(new StreamBlockDevice(stream, 4096));
    // A 5000-byte stream starting at block 3: bytes 0 to 4095 come from block 3 and bytes 4096 to
    // 4999 from block 4.
    SimpleBlockInputStream in(device, 5000, 3);
    EXPECT_EQ(in.available(), 5000);
    std::vector<uint8_t> out(10000);
    // A read that asks for more than remains returns only the 5000 bytes there are.
    ASSERT_EQ(in.read(out.data(), 10000), 5000);
    EXPECT_EQ(out[0], 3 * 16);
    EXPECT_EQ(out[4095], 3 * 16 + 4095 % 7);
    EXPECT_EQ(out[4096], 4 * 16);
    EXPECT_EQ(out[4999], 4 * 16 + (4999 - 4096) % 7);
    // At the end, both the buffer read and the single-byte read return -1.
    EXPECT_EQ(in.read(out.data(), 10), -1);
    EXPECT_EQ(in.read(), -1);

    in.seek(4096, SeekMode::BEGIN);
    EXPECT_EQ(in.read(), 4 * 16);
    EXPECT_EQ(in.tell(), 4097);
    in.seek(0, SeekMode::END);
    EXPECT_EQ(in.tell(), 5000);
    // Seeking before 0 is an IOException; seeking past the end is an EOFException.
    EXPECT_EQ(messageOf<IOException>([&] { in.seek(-1, SeekMode::BEGIN); }), "trying to seek past the beggining of the file");
    EXPECT_THROW(in.seek(1, SeekMode::END), EOFException);
    in.seek(100, SeekMode::BEGIN);
    // skip is relative to the current position and may go backwards: 100 - 10 = 90.
    in.skip(-10);
    EXPECT_EQ(in.tell(), 90);
    // 90 + 5000 passes the 5000-byte end, so skip throws and the position stays at 90.
    EXPECT_THROW(in.skip(5000), EOFException);
    EXPECT_EQ(in.tell(), 90);
    EXPECT_TRUE(in.isSeekable());
    EXPECT_FALSE(in.isWritable());
    in.close();
    // A second close is accepted; only reads and tell after closing throw.
    in.close();
    EXPECT_THROW(in.read(), StreamClosedException);
    EXPECT_THROW(in.tell(), StreamClosedException);
}
