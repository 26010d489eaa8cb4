// IHash, the small interface every digest of the base library implements,
// with a stream that hashes what passes through it, hexadecimal text of byte
// strings and helpers that hash a whole stream.
#pragma once

#include <cstdint>
#include <string>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak {

typedef uint8_t byte;

class IHash : public virtual IObject {
public:
    virtual int getDigestSize() = 0;
    // Copies getDigestSize() bytes to out; valid from finish() to the next
    // reset().
    virtual void getDigest(byte* out) = 0;
    virtual void reset() = 0;
    virtual void update(const Buffer& data) = 0;
    virtual void update(const void* data, int length) = 0;
    virtual void finish() = 0;

    // The digest as lower-case hexadecimal text with a terminating zero; out
    // holds 2 * getDigestSize() + 1 characters.
    void getDigestHex(char* out);
    std::string getDigestHex();
};

// A read-only pass-through that adds every byte it delivers to the hash.
// Skipped bytes are not hashed; the user finishes the hash.
class HashInputStream : public io::IStream, public SimpleIObject {
public:
    HashInputStream(ref<io::IStream> source, ref<IHash> hash);

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    void seek(int offset, io::SeekMode::t mode) override;
    int32_t tell() override;
    void close() override;
    bool isReadable() override { return mSource->isReadable(); }
    bool isWritable() override { return false; }
    bool isSeekable() override { return mSource->isSeekable(); }

private:
    ref<io::IStream> mSource;
    ref<IHash> mHash;
};

// Two lower-case hexadecimal digits per byte and a terminating zero; out
// holds 2 * length + 1 characters.
void bytesToHex(const byte* data, unsigned length, char* out);
// length is at most 513.
std::string bytesToHexString(const byte* data, int length);
// Reads 2 * length hexadecimal digits (either case) into out; returns length.
// A text of another length throws InvalidArgumentException "digest size /
// string length mismatch", a pair that is not hexadecimal ParseException.
int hexToBytes(const std::string& text, byte* out, int length);

// Adds the source's bytes up to its end to the hash (no reset, no finish).
void hashStream(IHash& hash, io::IStream& source);
// Adds exactly count bytes; a source that ends first throws io::EOFException.
void hashStream(IHash& hash, io::IStream& source, unsigned count);

}  // namespace tovak
