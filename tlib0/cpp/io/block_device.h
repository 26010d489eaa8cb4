// Block devices: storage addressed in whole blocks of one fixed size.
// StreamBlockDevice lays the blocks out in a stream, CachedBlockDevice keeps
// recently used blocks in memory in front of another device, and
// SimpleBlockInputStream reads a run of consecutive blocks as a stream.
#pragma once

#include <cstdint>
#include <map>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak {
namespace io {

class IBlockDevice : public virtual IObject {
public:
    virtual unsigned getBlockSize() = 0;
    virtual unsigned getBlockCount() = 0;
    virtual void setBlockCount(unsigned n) = 0;
    // data holds exactly one block.
    virtual void writeBlock(unsigned index, const Buffer& data) = 0;
    // into_buffer holds exactly one block.
    virtual void readBlock(unsigned index, Buffer& into_buffer) = 0;
    virtual void flush() = 0;
};

// Block i lives at stream position i * block size. A stream whose length is
// not a whole number of blocks is padded with zeros at construction. The
// stream is never shortened.
class StreamBlockDevice : public IBlockDevice, public SimpleIObject {
public:
    StreamBlockDevice(ref<IStream> stream, unsigned blockSize);

    unsigned getBlockSize() override { return mBlockSize; }
    unsigned getBlockCount() override { return mBlockCount; }
    void setBlockCount(unsigned n) override;
    void writeBlock(unsigned index, const Buffer& data) override;
    void readBlock(unsigned index, Buffer& into_buffer) override;
    void flush() override;

private:
    // Appends count zero bytes at the stream's current position.
    void appendZeros(uint64_t count);

    ref<IStream> mStream;
    unsigned mBlockSize;
    unsigned mBlockCount;
};

// A least-recently-used cache of cacheBytes / block size blocks in front of
// another device. Blocks that were written are written back to the device
// below when they leave the cache or at flush(); blocks that were only read
// are dropped without a write, so a read-only device stays readable.
class CachedBlockDevice : public IBlockDevice, public SimpleIObject {
public:
    CachedBlockDevice(ref<IBlockDevice> device, unsigned cacheBytes);

    unsigned getBlockSize() override { return mDevice->getBlockSize(); }
    unsigned getBlockCount() override { return mDevice->getBlockCount(); }
    void setBlockCount(unsigned n) override { mDevice->setBlockCount(n); }
    void writeBlock(unsigned index, const Buffer& data) override;
    void readBlock(unsigned index, Buffer& into_buffer) override;
    // Writes every changed block in ascending order, then empties the cache.
    // The device below is not flushed.
    void flush() override;

    // Puts data into the cache as a changed block with the size test only
    // (no range test, no trimming).
    void writeBlockToCache(unsigned index, const Buffer& data);

    unsigned getCapacity() const { return mCapacity; }
    size_t getCachedBlockCount() const { return mBlockMap.size(); }

private:
    struct CachedBlock {
        ref<Buffer> data;
        bool dirty;
    };

    void touch(unsigned index);
    void trim();
    void checkSize(const Buffer& data, const char* message);
    void checkRange(unsigned index);

    ref<IBlockDevice> mDevice;
    unsigned mCapacity;
    std::map<unsigned, CachedBlock> mBlockMap;
    std::map<int32_t, unsigned> mTimeBlockMap;
    std::map<unsigned, int32_t> mBlockTimeMap;
};

// length bytes of a device from the start of firstBlock; byte k is byte
// (k mod block size) of block firstBlock + k / block size.
class SimpleBlockInputStream : public IStream, public SimpleIObject {
public:
    SimpleBlockInputStream(ref<IBlockDevice> device, unsigned length, unsigned firstBlock);

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    void flush() override { IStream::flush(); }
    void seek(int offset, SeekMode::t mode) override;
    int32_t tell() override;
    // Lets the device go; closing again does nothing.
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return true; }

private:
    void checkOpen() const;

    ref<Buffer> mBuffer;
    ref<IBlockDevice> mDevice;
    unsigned mLength;
    unsigned mFirstBlock;
    unsigned mPosition;
    bool mClosed;
};

}  // namespace io
}  // namespace tovak
