// IStream, the byte-stream interface, with its free helpers and the wrapping
// streams: a random-access adapter over a forward-only stream, a buffered
// reader with line reading, and a stream that reports read progress as a task.
//
// Operations a class does not override throw io::StreamAccessException; after
// close() a stream's operations throw io::StreamClosedException. A read of a
// positive length returns at least one byte, or -1 at the end; a read of
// length 0 returns 0 and says nothing about the end.
#pragma once

#include <cstdint>
#include <string>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/task.h"

namespace tovak {
namespace io {

struct SeekMode {
    enum t {
        BEGIN = 1,
        CURRENT = 2,
        END = 3,
    };
};

class IStream : public virtual IObject {
public:
    // Bytes that can be read now without waiting.
    virtual int32_t available();
    // At most length bytes into buffer; the count, or -1 at the end.
    virtual int32_t read(void* buffer, int length);
    // One byte 0 to 255, or -1 at the end.
    virtual int32_t read();
    virtual void skip(int count);
    virtual void flush();
    // Writes all length bytes.
    virtual void write(const void* buffer, int length);
    virtual void write(uint8_t byte);
    virtual void seek(int offset, SeekMode::t mode);
    virtual int32_t tell();
    virtual void close();
    virtual bool isReadable() = 0;
    virtual bool isWritable() = 0;
    virtual bool isSeekable() = 0;

    // Reads exactly length bytes; the end of the stream first throws
    // io::EOFException (the bytes read so far stay in buffer).
    void readFully(void* buffer, int length);
};

// Reads in to its end into buffer from offset 0, growing buffer by growBy
// (keeping its contents) whenever fewer than 16 bytes are free. Returns the
// number of bytes read; buffer may be larger. A growBy below 1 grows by 1.
int32_t readAll(IStream* in, Buffer* buffer, int growBy);
// Reads in to its end and returns every byte.
std::string readAllAsString(IStream* in);
// Copies in to its end into out; out is neither flushed nor closed.
void copyStream(IStream* in, IStream* out);

// Makes a forward-only source seekable by caching every byte read from it.
// Read-only. Seeking before the start throws InvalidArgumentException
// "seeking past beginning of stream", beyond the source's end "seeking past
// end of stream"; the position is then unchanged.
class ReadOnlyRandomAccessStreamAdapter : public IStream, public SimpleIObject {
public:
    static constexpr uint32_t CACHE_STEP = 262144;
    static constexpr uint32_t LOW_WATER = 4096;

    explicit ReadOnlyRandomAccessStreamAdapter(ref<IStream> source);

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    void flush() override;
    void seek(int offset, SeekMode::t mode) override;
    int32_t tell() override;
    // Closes the source too.
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return true; }

    uint32_t getStreamSize() const { return mStreamSize; }

private:
    void checkOpen() const;
    void growCache(uint32_t n);
    uint32_t cachedAhead() const { return mStreamSize - mReadPtr; }
    // Reads up to n bytes of the source onto the cache's end; false at the
    // source's end.
    bool readSource(uint32_t n);
    void fillAvailable();
    void fillTo(uint64_t target);
    void fillAll();

    ref<IStream> mSource;
    ref<Buffer> mCache;
    uint32_t mStreamSize;
    uint32_t mReadPtr;
    bool mClosed;
    bool mSourceAtEnd;
};

// Reads its source in pieces of 256 KiB and reads lines out of them.
// seek() drops the buffered bytes and tell() counts them, so the reader's
// position is always the position of the next byte it returns.
class StreamReader : public IStream, public SimpleIObject {
public:
    static constexpr uint32_t BUFFER_SIZE = 262144;

    explicit StreamReader(ref<IStream> source);

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    // Throws io::EOFException when the source ends first.
    void skip(int count) override;
    void seek(int offset, SeekMode::t mode) override;
    int32_t tell() override;
    // The source stays open.
    void close() override;
    bool isReadable() override { return mSource->isReadable(); }
    bool isWritable() override { return false; }
    bool isSeekable() override { return mSource->isSeekable(); }

    // The next line, its line feed (byte 10) included; the last line of the
    // stream may lack it. At the end throws io::EOFException.
    std::string readLine();

private:
    void checkOpen() const;
    // False at the source's end.
    bool refill();
    uint32_t buffered() const { return mEnd - mPos; }

    ref<IStream> mSource;
    ref<Buffer> mBuffer;
    uint32_t mPos;
    uint32_t mEnd;
    bool mClosed;
};

// Passes a source through and reports bytesRead / total as its progress. The
// task is running from construction and finished when the stream is closed.
class StreamInputProgressTask : public IStream, public task::TaskImplMixin, public SimpleIObject {
public:
    StreamInputProgressTask(ref<IStream> source, unsigned total);

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    void close() override;
    bool isReadable() override { return mSource->isReadable(); }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }

    uint32_t getBytesRead() const { return mBytesRead; }

private:
    void publishProgress();

    ref<IStream> mSource;
    uint32_t mTotal;
    uint32_t mBytesRead;
};

}  // namespace io
}  // namespace tovak
