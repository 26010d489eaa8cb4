/*
 * Gives IStream operations that throw by default, and loops that read a stream until read returns
 * -1. ReadOnlyRandomAccessStreamAdapter appends every byte it takes from its source to one growing
 * cache. mStreamSize counts the cached bytes and mReadPtr is the read position inside them, so
 * seeking anywhere in the cache needs no source access. StreamReader keeps a single window
 * mPos..mEnd of one 256 KiB buffer and refills it only once it is empty. StreamInputProgressTask
 * passes calls to its source and counts the bytes read. It sets the task state under its mutex
 * before each notifyObservers call.
 */
#include "tlib0/cpp/io/streams.h"

#include <algorithm>
#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak {
namespace io {

// --- IStream defaults -------------------------------------------------------

int32_t IStream::available() { throw StreamAccessException(); }
int32_t IStream::read(void*, int) { throw StreamAccessException(); }
int32_t IStream::read() { throw StreamAccessException(); }
void IStream::skip(int) { throw StreamAccessException(); }
void IStream::flush() { throw StreamAccessException(); }
void IStream::write(const void*, int) { throw StreamAccessException(); }
void IStream::write(uint8_t) { throw StreamAccessException(); }
void IStream::seek(int, SeekMode::t) { throw StreamAccessException(); }
int32_t IStream::tell() { throw StreamAccessException(); }
void IStream::close() { throw StreamAccessException(); }

// For a positive request each read returns at least one byte or -1, so every pass moves on. For
// example, length 10 may be filled by reads of 4 and then 6. A length of 0 or below reads nothing.
void IStream::readFully(void* buffer, int length) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < length) {
        int32_t n = read(out + done, length - done);
        if (n < 0) {
            throw EOFException();
        }
        done += n;
    }
}

// --- free helpers -----------------------------------------------------------

namespace {
// Size of the stack buffer that readAllAsString and copyStream read through, one piece at a time.
constexpr int COPY_PIECE = 65536;
constexpr uint32_t READ_ALL_MIN_FREE = 16;
}  // namespace

int32_t readAll(IStream* in, Buffer* buffer, int growBy) {
    // A zero-length read would say nothing about the end; there is always
    // room for at least one more byte before each read.
    uint32_t step = growBy > 0 ? uint32_t(growBy) : 1u;
    uint32_t done = 0;
    for (;;) {
        // Grows only when fewer than 16 bytes are free. A 100-byte buffer holding 90 bytes, with
        // growBy 4096, becomes 4196 bytes. With growBy 1, each pass adds one byte, so reads stay
        // small.
        if (buffer->size - done < READ_ALL_MIN_FREE) {
            buffer->resize(buffer->size + step, true);
        }
        uint32_t room = buffer->size - done;
        // read takes an int, so a free space above 2^31-1 bytes is asked for in part.
        int32_t n = in->read(buffer->data + done, int(std::min<uint32_t>(room, 0x7fffffff)));
        if (n < 0) {
            break;
        }
        done += uint32_t(n);
    }
    return int32_t(done);
}

std::string readAllAsString(IStream* in) {
    std::string result;
    char piece[COPY_PIECE];
    for (;;) {
        int32_t n = in->read(piece, COPY_PIECE);
        if (n < 0) {
            break;
        }
        result.append(piece, size_t(n));
    }
    return result;
}

void copyStream(IStream* in, IStream* out) {
    char piece[COPY_PIECE];
    for (;;) {
        int32_t n = in->read(piece, COPY_PIECE);
        if (n < 0) {
            break;
        }
        out->write(piece, n);
    }
}

// --- ReadOnlyRandomAccessStreamAdapter --------------------------------------

ReadOnlyRandomAccessStreamAdapter::ReadOnlyRandomAccessStreamAdapter(ref<IStream> source)
    : mSource(source), mCache(new Buffer(CACHE_STEP)), mStreamSize(0), mReadPtr(0),
      mClosed(false), mSourceAtEnd(false) {}

void ReadOnlyRandomAccessStreamAdapter::checkOpen() const {
    if (mClosed) {
        throw StreamClosedException();
    }
}

// Rounds up to a whole multiple of CACHE_STEP, capped at 0xffffffff. A request for 300000 bytes
// grows the cache to 524288.
void ReadOnlyRandomAccessStreamAdapter::growCache(uint32_t n) {
    if (mCache->size >= n) {
        return;
    }
    uint64_t rounded = (uint64_t(n) + CACHE_STEP - 1) / CACHE_STEP * CACHE_STEP;
    mCache->resize(uint32_t(std::min<uint64_t>(rounded, 0xffffffffu)), true);
}

bool ReadOnlyRandomAccessStreamAdapter::readSource(uint32_t n) {
    // Never ask the source for 0 bytes: only a -1 tells the end.
    if (n == 0) {
        n = 1;
    }
    // Makes room for n more bytes after the cached ones before the source writes straight into the
    // cache.
    growCache(mStreamSize + n);
    int32_t got = mSource->read(mCache->data + mStreamSize, int(n));
    if (got < 0) {
        mSourceAtEnd = true;
        return false;
    }
    mStreamSize += uint32_t(got);
    return true;
}

// Reads only what the source reports as available, at most CACHE_STEP bytes. An EOFException is
// thrown when the source ends before giving that much.
void ReadOnlyRandomAccessStreamAdapter::fillAvailable() {
    if (mSourceAtEnd) {
        return;
    }
    int32_t n = mSource->available();
    if (n <= 0) {
        return;
    }
    uint32_t count = std::min<uint32_t>(uint32_t(n), CACHE_STEP);
    growCache(mStreamSize + count);
    // As readFully, but the bytes that did arrive stay counted when the source
    // ends before the promised count.
    while (count > 0) {
        int32_t got = mSource->read(mCache->data + mStreamSize, int(count));
        if (got < 0) {
            mSourceAtEnd = true;
            throw EOFException();
        }
        mStreamSize += uint32_t(got);
        // min keeps count from wrapping below zero if a read gives more than was left.
        count -= std::min(count, uint32_t(got));
    }
}

// Each pass asks for the smallest of what is still wanted, what is available (or 1 when none is
// reported) and CACHE_STEP. With target 1000 and 200 cached, an available 5000 gives one read of
// 800.
void ReadOnlyRandomAccessStreamAdapter::fillTo(uint64_t target) {
    while (!mSourceAtEnd && mStreamSize < target) {
        int32_t avail = mSource->available();
        uint64_t want = target - mStreamSize;
        uint32_t n = uint32_t(std::min<uint64_t>(want, avail > 0 ? uint32_t(avail) : 1u));
        n = std::min(n, CACHE_STEP);
        if (!readSource(n)) {
            return;
        }
    }
}

// Reads the whole source into the cache; when nothing is reported available, it reads in 4096-byte
// pieces.
void ReadOnlyRandomAccessStreamAdapter::fillAll() {
    while (!mSourceAtEnd) {
        int32_t avail = mSource->available();
        uint32_t n = avail > 0 ? std::min<uint32_t>(uint32_t(avail), CACHE_STEP) : 4096u;
        readSource(n);
    }
}

int32_t ReadOnlyRandomAccessStreamAdapter::available() {
    checkOpen();
    // The source is topped up only when fewer than 4096 cached bytes lie ahead.
    if (cachedAhead() < LOW_WATER) {
        fillAvailable();
    }
    return int32_t(cachedAhead());
}

int32_t ReadOnlyRandomAccessStreamAdapter::read(void* buffer, int length) {
    checkOpen();
    if (length <= 0) {
        return 0;
    }
    // With mReadPtr 100 and length 50, the cache is filled to 150 bytes if the source has them.
    // Fewer than 50 bytes may then be returned.
    fillTo(uint64_t(mReadPtr) + uint32_t(length));
    if (cachedAhead() == 0) {
        // fillTo stops only at the target or at the source's end.
        return -1;
    }
    uint32_t n = std::min<uint32_t>(uint32_t(length), cachedAhead());
    std::memcpy(buffer, mCache->data + mReadPtr, n);
    mReadPtr += n;
    return int32_t(n);
}

int32_t ReadOnlyRandomAccessStreamAdapter::read() {
    checkOpen();
    if (cachedAhead() < LOW_WATER) {
        fillAvailable();
    }
    if (cachedAhead() == 0) {
        // The source had nothing available: read it once more to learn
        // whether it has ended.
        fillTo(uint64_t(mReadPtr) + 1);
        if (cachedAhead() == 0) {
            return -1;
        }
    }
    return mCache->data[mReadPtr++];
}

void ReadOnlyRandomAccessStreamAdapter::skip(int count) { seek(count, SeekMode::CURRENT); }

void ReadOnlyRandomAccessStreamAdapter::flush() { checkOpen(); }

void ReadOnlyRandomAccessStreamAdapter::seek(int offset, SeekMode::t mode) {
    checkOpen();
    int64_t target;
    switch (mode) {
        case SeekMode::BEGIN:
            target = offset;
            break;
        case SeekMode::CURRENT:
            // mReadPtr 50 with offset -60 gives -10 and throws below.
            target = int64_t(mReadPtr) + offset;
            break;
        case SeekMode::END:
            // The source's length is known only once it is fully cached. With 1000 bytes,
            // seek(-10, END) moves to 990.
            fillAll();
            target = int64_t(mStreamSize) + offset;
            if (target < 0) {
                throw InvalidArgumentException("seeking past end of stream");
            }
            break;
        // An unknown mode leaves the position unchanged and throws nothing.
        default:
            return;
    }
    if (target < 0) {
        throw InvalidArgumentException("seeking past beginning of stream");
    }
    if (uint64_t(target) > mStreamSize) {
        fillTo(uint64_t(target));
        if (uint64_t(target) > mStreamSize) {
            throw InvalidArgumentException("seeking past end of stream");
        }
    }
    mReadPtr = uint32_t(target);
}

int32_t ReadOnlyRandomAccessStreamAdapter::tell() {
    checkOpen();
    return int32_t(mReadPtr);
}

void ReadOnlyRandomAccessStreamAdapter::close() {
    // The adapter counts as closed even if closing the source throws.
    mClosed = true;
    mSource->close();
}

// --- StreamReader -----------------------------------------------------------

StreamReader::StreamReader(ref<IStream> source)
    : mSource(source), mBuffer(new Buffer(BUFFER_SIZE)), mPos(0), mEnd(0), mClosed(false) {}

void StreamReader::checkOpen() const {
    if (mClosed) {
        throw StreamClosedException();
    }
}

bool StreamReader::refill() {
    // The window is emptied first, so at the source's end buffered() is 0.
    mPos = 0;
    mEnd = 0;
    int32_t n = mSource->read(mBuffer->data, int(mBuffer->size));
    if (n < 0) {
        return false;
    }
    mEnd = uint32_t(n);
    return true;
}

int32_t StreamReader::available() {
    checkOpen();
    if (buffered() > 0) {
        return int32_t(buffered());
    }
    return mSource->available();
}

// Makes at most one source read and returns only buffered bytes, so fewer than length may come
// back.
int32_t StreamReader::read(void* buffer, int length) {
    checkOpen();
    if (length <= 0) {
        return 0;
    }
    // One source read at most: a source with nothing to give yet gives 0.
    if (buffered() == 0 && !refill()) {
        return -1;
    }
    uint32_t n = std::min<uint32_t>(uint32_t(length), buffered());
    std::memcpy(buffer, mBuffer->data + mPos, n);
    mPos += n;
    return int32_t(n);
}

int32_t StreamReader::read() {
    checkOpen();
    // A refill may bring 0 bytes, so it is retried until one byte or the end arrives.
    while (buffered() == 0) {
        if (!refill()) {
            return -1;
        }
    }
    return mBuffer->data[mPos++];
}

// Reads and drops bytes instead of seeking, so it also works on a source that cannot seek. A count
// of 0 or below skips nothing.
void StreamReader::skip(int count) {
    checkOpen();
    uint32_t remaining = count > 0 ? uint32_t(count) : 0u;
    while (remaining > 0) {
        if (buffered() == 0 && !refill()) {
            throw EOFException();
        }
        uint32_t n = std::min(remaining, buffered());
        mPos += n;
        remaining -= n;
    }
}

void StreamReader::seek(int offset, SeekMode::t mode) {
    // The source's position is ahead of ours by the buffered bytes.
    if (mode == SeekMode::CURRENT) {
        // If the source is at 1000 with 300 bytes buffered, the reader is at 700. seek(50,
        // CURRENT) asks the source for -250, which lands on 750.
        int64_t target = int64_t(offset) - int64_t(buffered());
        mSource->seek(int(target), mode);
    } else {
        mSource->seek(offset, mode);
    }
    mPos = 0;
    mEnd = 0;
}

// With the source at 1000 and 300 bytes buffered, this returns 700.
int32_t StreamReader::tell() { return mSource->tell() - int32_t(buffered()); }

void StreamReader::close() { mClosed = true; }

// A line spanning several buffer fills is built up piece by piece. EOFException is thrown only
// when no byte at all is left.
std::string StreamReader::readLine() {
    checkOpen();
    std::string line;
    for (;;) {
        while (buffered() == 0) {
            if (!refill()) {
                if (line.empty()) {
                    throw EOFException();
                }
                return line;
            }
        }
        const uint8_t* start = mBuffer->data + mPos;
        const void* lf = std::memchr(start, 10, buffered());
        if (lf) {
            // n includes the line feed. From "ab\ncd" at mPos 0, the line feed is at 2, so n is 3,
            // the line is "ab\n" and mPos becomes 3.
            uint32_t n = uint32_t(static_cast<const uint8_t*>(lf) - start) + 1;
            line.append(reinterpret_cast<const char*>(start), n);
            mPos += n;
            return line;
        }
        line.append(reinterpret_cast<const char*>(start), buffered());
        mPos = mEnd;
    }
}

// --- StreamInputProgressTask ------------------------------------------------

StreamInputProgressTask::StreamInputProgressTask(ref<IStream> source, unsigned total)
    : mSource(source), mTotal(total), mBytesRead(0) {
    {
        // The running state is set under the lock before observers hear of it. After that, a first
        // progress of 0 is published.
        thread::ScopedLock lock(getState().mutex);
        getState().running = true;
    }
    notifyObservers();
    publishProgress();
}

void StreamInputProgressTask::publishProgress() {
    {
        thread::ScopedLock lock(getState().mutex);
        // No total means nothing to measure against: report no progress
        // rather than dividing by zero.
        getState().progress = mTotal == 0 ? 0.0f : float(mBytesRead) / float(mTotal);
    }
    notifyObservers();
}

int32_t StreamInputProgressTask::available() {
    int32_t n = mSource->available();
    // Unsigned: once more bytes than expected have passed, the source decides.
    uint32_t left = mTotal - mBytesRead;
    if (n < 0) {
        return n;
    }
    // With total 1000, 900 bytes read and 500 available in the source, this returns 100.
    return int32_t(std::min<uint32_t>(uint32_t(n), left));
}

int32_t StreamInputProgressTask::read(void* buffer, int length) {
    int32_t n = mSource->read(buffer, length);
    // Only -1 means the end; a 0-byte read adds nothing but is still published.
    if (n != -1) {
        mBytesRead += uint32_t(n);
        publishProgress();
    }
    return n;
}

int32_t StreamInputProgressTask::read() {
    int32_t b = mSource->read();
    if (b != -1) {
        mBytesRead += 1;
        publishProgress();
    }
    return b;
}

void StreamInputProgressTask::skip(int count) {
    mSource->skip(count);
    // count is added as read whether or not the source had that many bytes.
    mBytesRead += uint32_t(count);
    publishProgress();
}

void StreamInputProgressTask::close() {
    // finished is set only after the source closes without throwing.
    mSource->close();
    {
        thread::ScopedLock lock(getState().mutex);
        getState().finished = true;
    }
    notifyObservers();
}

}  // namespace io
}  // namespace tovak
