/*
 * Implements the two Buffer streams. BufferInputStream reads between a start position and mEnd,
 * counts positions from the buffer's offset 0 and reports the end of data as -1.
 * BufferOutputStream writes at mPosition into its own buffer, grows it in growBy steps and hands
 * out the written bytes through toBuffer. After close, read, skip, seek, tell, write and flush
 * throw StreamClosedException.
 */
#include "tlib0/cpp/io/buffer_streams.h"

#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {
namespace io {

// A null buffer gives mEnd 0, so the first read returns -1.
BufferInputStream::BufferInputStream(ref<Buffer> buffer)
    : mBuffer(buffer), mPosition(0), mEnd(buffer ? buffer->size : 0), mClosed(false) {}

BufferInputStream::BufferInputStream(ref<Buffer> buffer, unsigned start, unsigned end)
    : mBuffer(buffer), mPosition(start), mEnd(end), mClosed(false) {
    uint32_t size = buffer ? buffer->size : 0;
    // For a 10-byte buffer, start 2 and end 8 are accepted and tell then returns 2; end 11, or
    // start 9 with end 8, throws.
    if (start > end || end > size) {
        throw InvalidArgumentException(
            formatString("buffer range %u to %u outside a buffer of %u bytes", start, end, size));
    }
}

void BufferInputStream::checkOpen() const {
    if (mClosed) {
        throw StreamClosedException();
    }
}

int32_t BufferInputStream::available() { return int32_t(mEnd - mPosition); }

int32_t BufferInputStream::read(void* buffer, int length) {
    checkOpen();
    if (mPosition >= mEnd) {
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    uint32_t n = mEnd - mPosition;
    // Copies min(length, bytes left), so fewer than length bytes come back only at the end of the
    // range.
    if (uint32_t(length) < n) {
        n = uint32_t(length);
    }
    std::memcpy(buffer, mBuffer->data + mPosition, n);
    mPosition += n;
    return int32_t(n);
}

int32_t BufferInputStream::read() {
    checkOpen();
    if (mPosition >= mEnd) {
        return -1;
    }
    return mBuffer->data[mPosition++];
}

void BufferInputStream::skip(int count) {
    checkOpen();
    // Unlike seek, skip only moves forward; a count equal to the bytes left is allowed.
    if (count < 0 || uint32_t(count) > mEnd - mPosition) {
        throw EOFException();
    }
    mPosition += uint32_t(count);
}

void BufferInputStream::seek(int offset, SeekMode::t mode) {
    checkOpen();
    int64_t target;
    switch (mode) {
    case SeekMode::BEGIN:
        target = offset;
        break;
    case SeekMode::CURRENT:
        target = int64_t(mPosition) + offset;
        break;
    case SeekMode::END:
        target = int64_t(mEnd) + offset;
        break;
    default:
        TE_NOTREACHED("invalid seekmode");
    }
    if (target < 0) {
        throw IOException("trying to seek past the beginning of the stream");
    }
    // A target equal to mEnd is allowed; reading there returns -1.
    if (target > int64_t(mEnd)) {
        throw EOFException();
    }
    mPosition = uint32_t(target);
}

int32_t BufferInputStream::tell() {
    checkOpen();
    return int32_t(mPosition);
}

void BufferInputStream::close() { mClosed = true; }

// A growBy of 0 becomes 1 so that write never divides by zero.
BufferOutputStream::BufferOutputStream(unsigned initialSize, unsigned growBy)
    : mBuffer(new Buffer(initialSize)), mPosition(0), mGrowBy(growBy ? growBy : 1), mClosed(false) {}

void BufferOutputStream::checkOpen() const {
    if (mClosed) {
        throw StreamClosedException();
    }
}

void BufferOutputStream::flush() { checkOpen(); }

void BufferOutputStream::write(const void* buffer, int length) {
    checkOpen();
    if (length <= 0) {
        return;
    }
    uint64_t needed = uint64_t(mPosition) + uint64_t(length);
    if (needed > mBuffer->size) {
        // Rounds past the next multiple of growBy: with growBy 256, needed 300 gives 512 and
        // needed 512 gives 768, so the new size always exceeds needed.
        uint64_t size = uint64_t(mGrowBy) * (needed / mGrowBy + 1);
        // Buffer sizes are unsigned 32-bit, so anything past 0xffffffff is refused before
        // resizing.
        if (size > 0xffffffffull) {
            throw IOException("buffer stream would exceed 4 GiB");
        }
        mBuffer->resize(unsigned(size), true);
    }
    std::memcpy(mBuffer->data + mPosition, buffer, size_t(length));
    mPosition += uint32_t(length);
}

void BufferOutputStream::write(uint8_t byte) {
    checkOpen();
    // A single byte grows the buffer by growBy only, without the rounding the block write uses.
    if (mBuffer->size <= mPosition) {
        mBuffer->resize(mBuffer->size + mGrowBy, true);
    }
    mBuffer->data[mPosition++] = byte;
}

void BufferOutputStream::close() { mClosed = true; }

ref<Buffer> BufferOutputStream::toBuffer() const {
    // Only the written bytes are copied, so spare capacity from growth stays hidden; with nothing
    // written the copy is empty.
    ref<Buffer> copy(new Buffer(mPosition));
    if (mPosition) {
        std::memcpy(copy->data, mBuffer->data, mPosition);
    }
    return copy;
}

void BufferOutputStream::reserve(unsigned size) {
    if (size < mPosition) {
        throw InvalidArgumentException(
            formatString("cannot reserve %u bytes below the %u bytes written", size, mPosition));
    }
    // May shrink the buffer down to mPosition, dropping spare capacity.
    mBuffer->resize(size, true);
}

}  // namespace io
}  // namespace tovak
