/*
 * Implements three block-device layers that stack. StreamBlockDevice maps block i to a byte range
 * of a stream. CachedBlockDevice sits in front of any device and keeps a bounded number of blocks
 * in memory. SimpleBlockInputStream serves a byte range of a device through readBlock. The cache
 * keeps three maps in step: block contents with a changed flag, use stamp to block, and block to
 * use stamp. touch re-stamps a block on every read or write, trim then evicts from the oldest
 * stamp and writes changed blocks below, and flush writes changed blocks and empties all three
 * maps.
 */
#include "tlib0/cpp/io/block_device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sys/clock.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {
namespace io {

namespace {
// Size of the zero buffer on the stack; longer runs of padding are written in pieces of this size.
constexpr unsigned ZERO_PIECE = 4096;

// Milliseconds since start on the performance counter.
int32_t millisecondClock() {
    // Captured on the first call, so stamps count from the first time the clock is read.
    static const int64_t start = platform::sys::performanceCounter();
    const int64_t frequency = platform::sys::performanceFrequency();
    int64_t ticks = platform::sys::performanceCounter() - start;
    // Whole seconds and the remainder are scaled separately so ticks is never multiplied by 1000
    // whole; frequency 1,000,000 and 2,500,000 ticks give 2 * 1000 + 500,000 * 1000 / 1,000,000 =
    // 2500 ms.
    return int32_t(ticks / frequency * 1000 + (ticks % frequency) * 1000 / frequency);
}
}  // namespace

// --- StreamBlockDevice ----------------------------------------------------------

StreamBlockDevice::StreamBlockDevice(ref<IStream> stream, unsigned blockSize)
    : mStream(stream), mBlockSize(blockSize), mBlockCount(0) {
    // A zero size would divide by zero in the length checks below.
    if (blockSize == 0) {
        throw InvalidArgumentException("block size is 0");
    }
    mStream->seek(0, SeekMode::END);
    uint64_t length = uint32_t(mStream->tell());
    // Pads a partial last block: with block size 512 and a 1000-byte stream, 24 zeros are
    // appended, giving 1024 bytes and 2 blocks.
    if (length % mBlockSize != 0) {
        uint64_t pad = mBlockSize - length % mBlockSize;
        appendZeros(pad);
        length += pad;
    }
    mStream->seek(0, SeekMode::END);
    mBlockCount = unsigned(length / mBlockSize);
}

void StreamBlockDevice::appendZeros(uint64_t count) {
    char zeros[ZERO_PIECE];
    std::memset(zeros, 0, sizeof(zeros));
    while (count > 0) {
        unsigned n = unsigned(std::min<uint64_t>(count, ZERO_PIECE));
        mStream->write(zeros, int(n));
        count -= n;
    }
}

void StreamBlockDevice::setBlockCount(unsigned n) {
    uint64_t wanted = uint64_t(n) * mBlockSize;
    // Stream positions are passed to seek as int, so the whole device must fit in 0x7fffffff
    // bytes.
    if (wanted > 0x7fffffffu) {
        throw IOException(formatString("block device too large: %u blocks", n));
    }
    mStream->seek(0, SeekMode::END);
    uint64_t length = uint32_t(mStream->tell());
    // Growing appends zeros; a smaller n only lowers the count and leaves the stream's bytes in
    // place.
    if (wanted > length) {
        appendZeros(wanted - length);
    }
    mBlockCount = n;
}

void StreamBlockDevice::writeBlock(unsigned index, const Buffer& data) {
    if (data.size != mBlockSize) {
        throw InvalidArgumentException("data size != block size");
    }
    if (index >= mBlockCount) {
        throw InvalidArgumentException(formatString("block out of range: %d", int(index)));
    }
    // Block index times block size, taken in 64 bits, is the byte position; exactly one block is
    // replaced there.
    mStream->seek(int(uint64_t(index) * mBlockSize), SeekMode::BEGIN);
    mStream->write(data.data, int(mBlockSize));
}

void StreamBlockDevice::readBlock(unsigned index, Buffer& into_buffer) {
    if (into_buffer.size != mBlockSize) {
        throw InvalidArgumentException("into_buffer size != block size");
    }
    if (index >= mBlockCount) {
        throw InvalidArgumentException(formatString("block out of range: %d", int(index)));
    }
    mStream->seek(int(uint64_t(index) * mBlockSize), SeekMode::BEGIN);
    mStream->readFully(into_buffer.data, int(mBlockSize));
}

void StreamBlockDevice::flush() { mStream->flush(); }

// --- CachedBlockDevice ----------------------------------------------------------

CachedBlockDevice::CachedBlockDevice(ref<IBlockDevice> device, unsigned cacheBytes)
    : mDevice(device), mCapacity(cacheBytes / device->getBlockSize()) {}

void CachedBlockDevice::checkSize(const Buffer& data, const char* message) {
    if (data.size != mDevice->getBlockSize()) {
        throw InvalidArgumentException(message);
    }
}

void CachedBlockDevice::checkRange(unsigned index) {
    if (index >= mDevice->getBlockCount()) {
        throw InvalidArgumentException(formatString("block out of range: %d", int(index)));
    }
}

// Unlike writeBlock, this accepts indexes beyond the device's count and leaves the cache over
// capacity until the next writeBlock or readBlock trims it.
void CachedBlockDevice::writeBlockToCache(unsigned index, const Buffer& data) {
    checkSize(data, "data size != block size");
    auto it = mBlockMap.find(index);
    if (it == mBlockMap.end()) {
        // A new entry gets its own buffer; the bytes are copied in below, so the caller's buffer
        // is not kept.
        it = mBlockMap.emplace(index, CachedBlock{ref<Buffer>(new Buffer(data.size)), true}).first;
    }
    std::memcpy(it->second.data->data, data.data, data.size);
    it->second.dirty = true;
    // Stamped like any use, so that the three maps keep the same blocks.
    touch(index);
}

void CachedBlockDevice::writeBlock(unsigned index, const Buffer& data) {
    checkSize(data, "data size != block size");
    checkRange(index);
    writeBlockToCache(index, data);
    // With a capacity of 0 this evicts the block just written, sending it straight to the device
    // below.
    trim();
}

void CachedBlockDevice::readBlock(unsigned index, Buffer& into_buffer) {
    checkSize(into_buffer, "into_buffer size != block size");
    checkRange(index);
    auto it = mBlockMap.find(index);
    // On a miss the block is read from the device below once and cached as unchanged, so a later
    // eviction drops it without a write.
    if (it == mBlockMap.end()) {
        ref<Buffer> block(new Buffer(into_buffer.size));
        mDevice->readBlock(index, *block);
        it = mBlockMap.emplace(index, CachedBlock{block, false}).first;
    }
    std::memcpy(into_buffer.data, it->second.data->data, into_buffer.size);
    touch(index);
    trim();
}

void CachedBlockDevice::flush() {
    // std::map iterates by ascending index, which gives the write order.
    for (auto& entry : mBlockMap) {
        if (entry.second.dirty) {
            mDevice->writeBlock(entry.first, *entry.second.data);
            entry.second.dirty = false;
        }
    }
    // Clean blocks are dropped too, so the next read of any block goes to the device below.
    mBlockMap.clear();
    mTimeBlockMap.clear();
    mBlockTimeMap.clear();
}

void CachedBlockDevice::touch(unsigned index) {
    // The block's old stamp is removed from both maps first, so each block holds exactly one
    // stamp.
    int32_t now = millisecondClock();
    auto old = mBlockTimeMap.find(index);
    if (old != mBlockTimeMap.end()) {
        mTimeBlockMap.erase(old->second);
        mBlockTimeMap.erase(old);
    }
    // Stamps must be distinct and follow the order of use: a stamp already
    // taken moves the new one past the latest stamp.
    if (!mTimeBlockMap.empty() && mTimeBlockMap.rbegin()->first >= now) {
        // Example: latest stamp 5000 and clock 4998 give stamp 5001, so this block still counts as
        // newest.
        now = mTimeBlockMap.rbegin()->first + 1;
    }
    mTimeBlockMap[now] = index;
    mBlockTimeMap[index] = now;
}

// Capacity is cacheBytes / block size rounded down: 64 KiB with 4096-byte blocks gives 16, and
// less than one block's worth gives 0, which evicts every block after each call.
void CachedBlockDevice::trim() {
    TE_ASSERT(mBlockMap.size() == mTimeBlockMap.size());
    TE_ASSERT(mBlockMap.size() == mBlockTimeMap.size());
    while (mBlockMap.size() > mCapacity && !mTimeBlockMap.empty()) {
        // The smallest stamp marks the least recently used block.
        auto oldest = mTimeBlockMap.begin();
        unsigned index = oldest->second;
        auto block = mBlockMap.find(index);
        if (block != mBlockMap.end()) {
            if (block->second.dirty) {
                mDevice->writeBlock(index, *block->second.data);
            }
            mBlockMap.erase(block);
        }
        mBlockTimeMap.erase(index);
        mTimeBlockMap.erase(oldest);
    }
}

// --- SimpleBlockInputStream -----------------------------------------------------

SimpleBlockInputStream::SimpleBlockInputStream(ref<IBlockDevice> device, unsigned length, unsigned firstBlock)
    : mBuffer(new Buffer(device->getBlockSize())),
      mDevice(device),
      mLength(length),
      mFirstBlock(firstBlock),
      mPosition(0),
      mClosed(false) {}

void SimpleBlockInputStream::checkOpen() const {
    if (mClosed) {
        throw StreamClosedException();
    }
}

int32_t SimpleBlockInputStream::available() {
    checkOpen();
    // Reads, skip and seek keep mPosition at or below mLength, so this never goes negative.
    return int32_t(mLength - mPosition);
}

int32_t SimpleBlockInputStream::read(void* buffer, int length) {
    checkOpen();
    // At the end of the range -1 is returned before a zero length is considered.
    if (mPosition >= mLength) {
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    const unsigned blockSize = mBuffer->size;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    unsigned total = 0;
    // Each pass copies what lies in one block: block size 512, first block 3 and position 700 read
    // block 4 from offset 188, at most 324 bytes.
    while (total < unsigned(length) && mPosition < mLength) {
        unsigned block = mFirstBlock + mPosition / blockSize;
        unsigned offset = mPosition % blockSize;
        unsigned n = std::min({unsigned(length) - total, blockSize - offset, mLength - mPosition});
        // The whole block is fetched even when only n of its bytes are used; nothing is kept
        // between calls.
        mDevice->readBlock(block, *mBuffer);
        std::memcpy(out + total, mBuffer->data + offset, n);
        mPosition += n;
        total += n;
    }
    return int32_t(total);
}

int32_t SimpleBlockInputStream::read() {
    checkOpen();
    if (mPosition >= mLength) {
        return -1;
    }
    const unsigned blockSize = mBuffer->size;
    mDevice->readBlock(mFirstBlock + mPosition / blockSize, *mBuffer);
    int32_t b = mBuffer->data[mPosition % blockSize];
    ++mPosition;
    return b;
}

void SimpleBlockInputStream::skip(int count) {
    checkOpen();
    // Negative counts move back; the target is computed in 64 bits so position plus count cannot
    // wrap.
    int64_t target = int64_t(mPosition) + count;
    if (target < 0 || target > int64_t(mLength)) {
        throw EOFException();
    }
    mPosition = unsigned(target);
}

void SimpleBlockInputStream::seek(int offset, SeekMode::t mode) {
    checkOpen();
    int64_t base = 0;
    switch (mode) {
    case SeekMode::BEGIN:
        base = 0;
        break;
    case SeekMode::CURRENT:
        base = mPosition;
        break;
    case SeekMode::END:
        base = mLength;
        break;
    default:
        TE_NOTREACHED("invalid seekmode");
    }
    int64_t target = base + offset;
    if (target < 0) {
        throw IOException("trying to seek past the beggining of the file");
    }
    // A target equal to mLength is allowed and makes the next read return -1.
    if (target > int64_t(mLength)) {
        throw EOFException();
    }
    mPosition = unsigned(target);
}

int32_t SimpleBlockInputStream::tell() {
    checkOpen();
    return int32_t(mPosition);
}

void SimpleBlockInputStream::close() {
    if (mClosed) {
        return;
    }
    mClosed = true;
    // Releasing the reference lets the device go; any later call except close throws through
    // checkOpen.
    mDevice = ref<IBlockDevice>();
}

}  // namespace io
}  // namespace tovak
