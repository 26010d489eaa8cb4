/*
 * Tests the stream wrappers over Crypto++: AES in CFB mode as encrypting and decrypting input and
 * output streams, and gzip compression and decompression as input streams. The factories check key
 * and vector lengths. Round trips confirm that decrypting undoes encrypting in either stream
 * direction. The gunzip tests damage one valid member at known places and compare the IOException
 * message each kind of damage produces. They also read large members in small pieces so that reads
 * cross internal buffer edges.
 */
#include <gtest/gtest.h>

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/modes.h>

#include <functional>
#include <random>
#include <string>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/cryptopp_streams.h"

using namespace tovak;
using namespace tovak::io;

namespace {

// Returns the message of a thrown E, or "<no exception>" if f returns normally.
template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getMessage();
    }
    return "<no exception>";
}

ref<Buffer> bufferOf(const std::string& bytes) {
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), b->data);
    return b;
}

ref<IStream> source(const std::string& bytes) { return ref<IStream>(new BufferInputStream(bufferOf(bytes))); }

std::string asString(const ref<Buffer>& b) { return std::string(reinterpret_cast<char*>(b->data), b->size); }

// Seeded pseudo-random bytes: the same n and seed always give the same string, so any failure can
// be reproduced.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) {
        c = char(random());
    }
    return s;
}

const uint8_t KEY[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
// IV is 24 bytes long, so a call can pass a vector longer than 16 bytes.
const uint8_t IV[24] = {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};

}  // namespace

TEST(CryptoStreams, FactoriesCheckKeyAndVectorLengths) {
    // Ten bytes is below the minimum key size and is rejected with its own message.
    EXPECT_EQ(messageOf<InvalidArgumentException>([] { createDecryptingInputStream(source(""), KEY, 10, IV, 16); }),
              "key is too small");
    // A 15-byte vector is one byte short of the AES block size.
    EXPECT_EQ(messageOf<InvalidArgumentException>([] { createEncryptingOutputStream(source(""), KEY, 16, IV, 15); }),
              "iv is too small");
    // 20 bytes is not an AES key length (16, 24 or 32), so setting up the cipher fails as an
    // IOException.
    EXPECT_THROW(createEncryptingInputStream(source(""), KEY, 20, IV, 16), IOException);
    // A longer vector is used by its first 16 bytes.
    ref<IStream> a = createEncryptingInputStream(source("same text"), KEY, 16, IV, 24);
    ref<IStream> b = createEncryptingInputStream(source("same text"), KEY, 16, IV, 16);
    EXPECT_EQ(readAllAsString(a.get()), readAllAsString(b.get()));
}

TEST(CryptoStreams, CfbMatchesTheNistExample) {
    // SP 800-38A F.3.13, CFB128-AES128 encryption, first two segments.
    const uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    uint8_t iv[16];
    for (int i = 0; i < 16; ++i) {
        iv[i] = uint8_t(i);
    }
    const std::string plain("\x6b\xc1\xbe\xe2\x2e\x40\x9f\x96\xe9\x3d\x7e\x11\x73\x93\x17\x2a"
                            "\xae\x2d\x8a\x57\x1e\x03\xac\x9c\x9e\xb7\x6f\xac\x45\xaf\x8e\x51",
                            32);
    const std::string cipher("\x3b\x3f\xd9\x2e\xb7\x2d\xad\x20\x33\x34\x49\xf8\xe8\x3c\xfb\x4a"
                             "\xc8\xa6\x45\x37\xa0\xb3\xa9\x3f\xcd\xe3\xcd\xad\x9f\x1c\xe5\x8b",
                             32);
    // Encrypting the given plaintext must give the reference ciphertext byte for byte, and
    // decrypting it must give the plaintext back.
    EXPECT_EQ(readAllAsString(createEncryptingInputStream(source(plain), key, 16, iv, 16).get()), cipher);
    EXPECT_EQ(readAllAsString(createDecryptingInputStream(source(cipher), key, 16, iv, 16).get()), plain);
}

TEST(CryptoStreams, OutputThenInputGivesTheBytesBack) {
    const std::string plain = randomBytes(1000, 1);
    ref<BufferOutputStream> sink(new BufferOutputStream(16, 256));
    ref<IStream> out = createEncryptingOutputStream(sink, KEY, 16, IV, 16);
    // Writes 999 bytes as a block and the last byte through the single-byte overload, so both
    // paths feed the cipher.
    out->write(plain.data(), 999);
    out->write(uint8_t(plain[999]));
    out->close();
    EXPECT_THROW(out->write(uint8_t(1)), StreamClosedException);
    std::string encrypted = asString(sink->toBuffer());
    // CFB adds no padding, so the ciphertext has the same length as the plaintext.
    ASSERT_EQ(encrypted.size(), 1000u);
    EXPECT_NE(encrypted, plain);
    EXPECT_EQ(readAllAsString(createDecryptingInputStream(source(encrypted), KEY, 16, IV, 16).get()), plain);

    ref<BufferOutputStream> back(new BufferOutputStream(16, 256));
    // Decrypting as an output stream, with the same key and vector, undoes the encryption just as
    // the input stream does.
    ref<IStream> decrypting = createDecryptingOutputStream(back, KEY, 16, IV, 16);
    decrypting->write(encrypted.data(), int(encrypted.size()));
    decrypting->close();
    EXPECT_EQ(asString(back->toBuffer()), plain);
}

TEST(CryptoStreams, InputStreamReadsInPullSizedPieces) {
    const std::string plain = randomBytes(300000, 2);
    ref<IStream> in = createDecryptingInputStream(source(plain), KEY, 16, IV, 16);
    std::string out(300000, '\0');
    // One read returns at most BUFFER_SIZE bytes even when more is asked for; the test expects the
    // second read to deliver all the rest.
    int32_t first = in->read(&out[0], 300000);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, int32_t(CryptoInputStream::BUFFER_SIZE));
    int32_t second = in->read(&out[first], 300000 - first);
    EXPECT_EQ(first + second, 300000);
    EXPECT_EQ(in->read(&out[0], 10), -1);

    ref<IStream> empty = createDecryptingInputStream(source(""), KEY, 16, IV, 16);
    // An empty source ends the stream at the first read.
    EXPECT_EQ(empty->read(), -1);
}

TEST(CryptoStreams, SkipAndCloseOfTheInputStream) {
    ref<BufferInputStream> raw(new BufferInputStream(bufferOf(randomBytes(100, 3))));
    ref<IStream> in = createEncryptingInputStream(raw, KEY, 16, IV, 16);
    EXPECT_GE(in->read(), 0);
    // Only 99 bytes remain, so skipping 1000 stops at the end instead of failing.
    in->skip(1000);
    EXPECT_EQ(in->read(), -1);
    in->close();
    EXPECT_THROW(in->read(), StreamClosedException);
    // Unlike SimpleBlockInputStream, this stream throws on a second close.
    EXPECT_THROW(in->close(), StreamClosedException);
    // The source is still open.
    raw->seek(0, SeekMode::BEGIN);
    EXPECT_GE(raw->read(), 0);
    EXPECT_FALSE(in->isSeekable());
}

TEST(CryptoStreams, GzipRoundTripAndDamagedMember) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i % 97) + " of the level text\n";
    }
    std::string packed = readAllAsString(createGzipCompressingInputStream(source(text)).get());
    // The repeated lines compress to less than a quarter of their size.
    EXPECT_LT(packed.size(), text.size() / 4);
    // The first two bytes are the gzip identification bytes.
    EXPECT_EQ(uint8_t(packed[0]), 0x1f);
    EXPECT_EQ(uint8_t(packed[1]), 0x8b);
    EXPECT_EQ(readAllAsString(createGzipDecompressingInputStream(source(packed)).get()), text);

    // A wrong trailer and random bytes both fail as io::IOException.
    std::string badTrailer = packed;
    // A member ends with its CRC-32 and then its length, four bytes each, so the sixth byte from
    // the end lies in the CRC.
    badTrailer[badTrailer.size() - 6] ^= 0x55;
    EXPECT_THROW(readAllAsString(createGzipDecompressingInputStream(source(badTrailer)).get()), IOException);
    EXPECT_THROW(readAllAsString(createGzipDecompressingInputStream(source(randomBytes(5000, 4))).get()), IOException);
}

namespace {

std::string levelText(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i % 97) + " of the level text\n";
    }
    return text;
}

std::string gzipOf(const std::string& plain) {
    return readAllAsString(createGzipCompressingInputStream(source(plain)).get());
}

// The message of the io::IOException that decompressing bytes ends in, or
// "<no exception>" with the plain text compared against expected.
std::string gunzipFailure(const std::string& bytes, const std::string& expected) {
    return messageOf<IOException>([&] {
        // The content check runs inside the lambda, so a wrong result fails the test even when
        // nothing is thrown.
        EXPECT_EQ(readAllAsString(createGzipDecompressingInputStream(source(bytes)).get()), expected);
    });
}

}  // namespace

TEST(CryptoStreams, GunzipReportsEachKindOfDamage) {
    const std::string text = levelText(5000);
    const std::string packed = gzipOf(text);
    // flipped XORs one byte counted from the end; withByte overwrites one byte counted from the
    // start.
    auto flipped = [&](size_t fromEnd, uint8_t mask) {
        std::string s = packed;
        s[s.size() - fromEnd] = char(s[s.size() - fromEnd] ^ mask);
        return s;
    };
    auto withByte = [&](size_t at, uint8_t value) {
        std::string s = packed;
        s[at] = char(value);
        return s;
    };
    // The cases are ordered by where the damage lies: header (byte 0 is the first identification
    // byte, byte 2 the method), deflate data, then trailer. Cutting 3 bytes leaves the trailer
    // short. Flipping the byte 6 from the end hits the CRC-32, and the byte 2 from the end hits
    // the length.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "Gunzip: header decoding error"},
        {"half a header", packed.substr(0, 5), "Gunzip: header decoding error"},
        {"wrong magic", withByte(0, 0x1e), "Gunzip: header decoding error"},
        {"not deflate", withByte(2, 7), "Gunzip: header decoding error"},
        {"cut in the data", packed.substr(0, packed.size() / 2), "Inflator: unexpected end of compressed block"},
        {"cut in the trailer", packed.substr(0, packed.size() - 3), "Gunzip: tail too short"},
        {"wrong CRC-32", flipped(6, 0x55), "Gunzip: CRC check error"},
        {"wrong length", flipped(2, 0x55), "Gunzip: length check error"},
        {"random bytes after a header", packed.substr(0, 10) + randomBytes(5000, 4),
         "Inflator: error in compressed block"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(messageOf<IOException>([&] {
                      readAllAsString(createGzipDecompressingInputStream(source(c.bytes)).get());
                  }),
                  c.message);
    }
}

TEST(CryptoStreams, GunzipReadsOneMemberWithAnyHeaderFields) {
    const std::string text = levelText(3000);
    const std::string packed = gzipOf(text);
    // Bytes after the member are not part of it.
    EXPECT_EQ(gunzipFailure(packed + "trailing bytes", text), "<no exception>");
    EXPECT_EQ(gunzipFailure(packed + gzipOf("a second member"), text), "<no exception>");

    // The same member with extra data, a file name and a comment in its
    // header (flags 4, 8 and 16 after the method byte).
    std::string fields = packed.substr(0, 10);
    // Byte 3 is the flag byte. The optional fields follow the 10-byte header in this order, and
    // the trailer covers only the data, so the rest of the member is reused unchanged.
    fields[3] = char(4 | 8 | 16);
    // The extra field is a two-byte little-endian length, here 3, followed by that many bytes; the
    // name and the comment each end in a zero byte.
    fields += std::string("\x03\x00xyz", 5) + std::string("level.txt\0", 10) + std::string("a comment\0", 10);
    EXPECT_EQ(gunzipFailure(fields + packed.substr(10), text), "<no exception>");

    // An empty message has a member too.
    EXPECT_EQ(gunzipFailure(gzipOf(""), ""), "<no exception>");
}

TEST(CryptoStreams, GunzipDeliversLargeMembersPieceByPiece) {
    // Text that compresses well and bytes that do not, each several pulls
    // and output pieces long, read in small and odd-sized reads.
    const std::string plain = levelText(60000) + randomBytes(700000, 5);
    ref<IStream> in = createGzipDecompressingInputStream(source(gzipOf(plain)));
    std::string out;
    char piece[777];
    // Each read must return a positive count until the end, where -1 ends the loop.
    for (int32_t n; (n = in->read(piece, int(sizeof(piece)))) >= 0;) {
        EXPECT_GT(n, 0);
        out.append(piece, size_t(n));
    }
    EXPECT_EQ(out.size(), plain.size());
    // EXPECT_TRUE is used instead of EXPECT_EQ so that a failure does not print both
    // multi-megabyte strings.
    EXPECT_TRUE(out == plain);

    // Skipping works through the same output.
    ref<IStream> skipping = createGzipDecompressingInputStream(source(gzipOf(plain)));
    // Skipping passes over the first 1000000 decompressed bytes, so what remains must match the
    // plain text from that offset.
    skipping->skip(1000000);
    std::string rest = readAllAsString(skipping.get());
    EXPECT_TRUE(rest == plain.substr(1000000));
}
