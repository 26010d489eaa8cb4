/*
 * Implements the shared hex-digest helpers of IHash, a stream wrapper that feeds each byte it
 * reads into a hash, conversion between bytes and hexadecimal text, and loops that pull a stream
 * through a hash in pieces of HASH_PIECE bytes. Both getDigestHex forms come down to getDigest
 * followed by bytesToHex. HashInputStream forwards every call to its source and hashes only the
 * bytes its read methods actually return.
 */
#include "tlib0/cpp/hash.h"

#include <algorithm>
#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak {

namespace {
// Size of the heap buffer that hashStream reads into; each source read asks for at most this many
// bytes.
constexpr unsigned HASH_PIECE = 65536;
constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Value of one hexadecimal digit in either case, or -1 for any other character; hexToBytes uses
// the -1 to reject a pair.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
}  // namespace

// --- IHash ------------------------------------------------------------------

void IHash::getDigestHex(char* out) {
    byte digest[256];
    int size = getDigestSize();
    // The local buffer covers digests of up to 256 bytes; the min below keeps the hex conversion
    // inside that buffer.
    TE_VERIFY(sizeof(digest) >= unsigned(size));
    size = std::min<int>(size, int(sizeof(digest)));
    getDigest(digest);
    bytesToHex(digest, unsigned(size), out);
}

// A digest of up to 127 bytes (254 digits plus the zero) goes through the stack buffer; SHA-512's
// 64 bytes need 129 characters and fit. Larger sizes use a string of 2 * size + 1 characters whose
// trailing zero is then cut off.
std::string IHash::getDigestHex() {
    char buf[256];
    TE_VERIFY(sizeof(buf) > unsigned(getDigestSize() * 2 + 1));
    if (sizeof(buf) <= unsigned(getDigestSize() * 2 + 1)) {
        std::string big(size_t(getDigestSize()) * 2 + 1, '\0');
        getDigestHex(&big[0]);
        big.resize(big.size() - 1);
        return big;
    }
    getDigestHex(buf);
    return std::string(buf);
}

// --- HashInputStream --------------------------------------------------------

HashInputStream::HashInputStream(ref<io::IStream> source, ref<IHash> hash)
    : mSource(source), mHash(hash) {}

int32_t HashInputStream::available() { return mSource->available(); }

int32_t HashInputStream::read(void* buffer, int length) {
    int32_t n = mSource->read(buffer, length);
    // Only a positive count is hashed, so end of stream (-1) and empty reads add nothing.
    if (n > 0) {
        mHash->update(buffer, n);
    }
    return n;
}

int32_t HashInputStream::read() {
    int32_t b = mSource->read();
    // -1 marks the end; any other value is the byte read, hashed as a single byte.
    if (b != -1) {
        byte one = byte(b);
        mHash->update(&one, 1);
    }
    return b;
}

// Skipped bytes and bytes passed over by seek never reach the hash.
void HashInputStream::skip(int count) { mSource->skip(count); }
void HashInputStream::seek(int offset, io::SeekMode::t mode) { mSource->seek(offset, mode); }
int32_t HashInputStream::tell() { return mSource->tell(); }
void HashInputStream::close() { mSource->close(); }

// --- hex text ---------------------------------------------------------------

void bytesToHex(const byte* data, unsigned length, char* out) {
    for (unsigned i = 0; i < length; ++i) {
        out[2 * i] = HEX_DIGITS[data[i] >> 4];
        out[2 * i + 1] = HEX_DIGITS[data[i] & 15];
    }
    out[2 * length] = 0;
}

std::string bytesToHexString(const byte* data, int length) {
    TE_VERIFY(length >= 0 && length <= 513);
    if (length < 0) {
        return std::string();
    }
    // One extra character holds the zero that bytesToHex writes, and resize then drops it; a
    // length of 0 gives an empty string.
    std::string out(size_t(length) * 2 + 1, '\0');
    bytesToHex(data, unsigned(length), &out[0]);
    out.resize(size_t(length) * 2);
    return out;
}

int hexToBytes(const std::string& text, byte* out, int length) {
    // The size check throws before anything is written to out.
    if (length < 0 || text.size() != size_t(length) * 2) {
        throw InvalidArgumentException("digest size / string length mismatch");
    }
    for (int i = 0; i < length; ++i) {
        int hi = hexValue(text[2 * size_t(i)]);
        int lo = hexValue(text[2 * size_t(i) + 1]);
        // Bytes decoded before a bad pair are already in out when ParseException is thrown; e.g.
        // "0aFf" with length 2 gives 0x0a, 0xff.
        if (hi < 0 || lo < 0) {
            throw ParseException();
        }
        out[i] = byte(hi * 16 + lo);
    }
    return length;
}

// --- hashing streams --------------------------------------------------------

void hashStream(IHash& hash, io::IStream& source) {
    ref<Buffer> piece(new Buffer(HASH_PIECE));
    for (;;) {
        int32_t n = source.read(piece->data, int(HASH_PIECE));
        // Only a negative count ends the loop.
        if (n < 0) {
            break;
        }
        hash.update(piece->data, n);
    }
}

void hashStream(IHash& hash, io::IStream& source, unsigned count) {
    ref<Buffer> piece(new Buffer(HASH_PIECE));
    while (count > 0) {
        // A read never asks for more than the bytes still owed, so the stream is not read past
        // count.
        int32_t n = source.read(piece->data, int(std::min(count, HASH_PIECE)));
        if (n < 0) {
            // Bytes hashed before the source ended stay in the hash.
            throw io::EOFException();
        }
        hash.update(piece->data, n);
        count -= unsigned(n);
    }
}

}  // namespace tovak
