// Streams that put a Crypto++ byte filter between a stream and its user:
// CryptoInputStream pulls a source through the filter, CryptoOutputStream
// pushes written bytes through it into a sink. The factories make them with
// AES in CFB mode (128-bit feedback) and with the gzip filters.
#pragma once

#include <cstdint>
#include <memory>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/streams.h"

namespace CryptoPP {
class BufferedTransformation;
}

namespace tovak {
namespace io {

// Errors of the filter (a damaged gzip member, a wrong trailer) are thrown as
// io::IOException with the library's text. After close() the reading
// operations and close() throw io::StreamClosedException; the source stays
// open and is released with the stream.
class CryptoInputStream : public IStream, public SimpleIObject {
public:
    static constexpr unsigned BUFFER_SIZE = 262144;

    // Takes the filter over.
    CryptoInputStream(ref<IStream> source, CryptoPP::BufferedTransformation* filter);
    ~CryptoInputStream() override;

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    void flush() override;
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }

private:
    void checkOpen() const;
    void pull();
    size_t take(void* buffer, size_t length);

    ref<Buffer> mBuffer;
    ref<IStream> mSource;
    std::unique_ptr<CryptoPP::BufferedTransformation> mFilter;
    bool mClosed;
    bool mSourceEnded;
};

// The sink is neither flushed nor closed by the stream; close() completes the
// message and writes the filter's last output.
class CryptoOutputStream : public IStream, public SimpleIObject {
public:
    static constexpr unsigned BUFFER_SIZE = 262144;

    CryptoOutputStream(ref<IStream> sink, CryptoPP::BufferedTransformation* filter);
    ~CryptoOutputStream() override;

    void flush() override;
    void write(const void* buffer, int length) override;
    void write(uint8_t byte) override;
    void close() override;
    bool isReadable() override { return false; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return false; }

private:
    void checkOpen() const;
    void drain();

    ref<Buffer> mBuffer;
    ref<IStream> mSink;
    std::unique_ptr<CryptoPP::BufferedTransformation> mFilter;
    bool mClosed;
};

// AES-CFB128. keyLength below 16 throws InvalidArgumentException "key is too
// small", ivLength below 16 "iv is too small" (a longer vector is used by its
// first 16 bytes); a key length AES does not take fails as io::IOException
// with the library's text.
ref<IStream> createEncryptingInputStream(ref<IStream> source, const uint8_t* key, unsigned keyLength,
                                         const uint8_t* iv, unsigned ivLength);
ref<IStream> createDecryptingInputStream(ref<IStream> source, const uint8_t* key, unsigned keyLength,
                                         const uint8_t* iv, unsigned ivLength);
ref<IStream> createEncryptingOutputStream(ref<IStream> sink, const uint8_t* key, unsigned keyLength,
                                          const uint8_t* iv, unsigned ivLength);
ref<IStream> createDecryptingOutputStream(ref<IStream> sink, const uint8_t* key, unsigned keyLength,
                                          const uint8_t* iv, unsigned ivLength);

// One gzip member (deflate level 6, 2^15-byte window) of the source's bytes.
ref<IStream> createGzipCompressingInputStream(ref<IStream> source);
// The plain bytes of one gzip member, inflated by zlib; the header, CRC-32
// and length are checked, and bytes after the member are ignored.
ref<IStream> createGzipDecompressingInputStream(ref<IStream> source);

}  // namespace io
}  // namespace tovak
