// Streams over a Buffer: one that reads a range of it, one that writes into a
// buffer that grows.
#pragma once

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak {
namespace io {

// Reads the bytes [start, end) of a buffer. Positions (seek, tell) count from
// offset 0 of the buffer, not from start.
class BufferInputStream : public IStream, public SimpleIObject {
public:
    explicit BufferInputStream(ref<Buffer> buffer);
    BufferInputStream(ref<Buffer> buffer, unsigned start, unsigned end);

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    void seek(int offset, SeekMode::t mode) override;
    int32_t tell() override;
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return true; }

private:
    void checkOpen() const;

    ref<Buffer> mBuffer;
    uint32_t mPosition;
    uint32_t mEnd;
    bool mClosed;
};

// Writes into a buffer of its own that grows by growBy bytes at a time.
class BufferOutputStream : public IStream, public SimpleIObject {
public:
    BufferOutputStream(unsigned initialSize, unsigned growBy);

    void flush() override;
    void write(const void* buffer, int length) override;
    void write(uint8_t byte) override;
    void close() override;
    bool isReadable() override { return false; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return false; }

    // A new buffer holding exactly the bytes written so far.
    ref<Buffer> toBuffer() const;
    // Resizes the stream's buffer, keeping its contents; size must not be
    // below the number of bytes written.
    void reserve(unsigned size);
    uint32_t getPosition() const { return mPosition; }
    // The stream's own buffer (it may be larger than what was written).
    ref<Buffer> getBuffer() const { return mBuffer; }

private:
    void checkOpen() const;

    ref<Buffer> mBuffer;
    uint32_t mPosition;
    uint32_t mGrowBy;
    bool mClosed;
};

}  // namespace io
}  // namespace tovak
