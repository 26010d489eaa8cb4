/*
 * Tests the SHA family hashes against fixed digests, and checks that the processor SHA
 * instructions and the portable block code agree. It also covers the hash state rules, the SHA-1
 * based TdistHash with key derivation, hex conversion, and hashing of streams.
 * forEachImplementation and the explicit switch calls change a process-wide setting, so every test
 * that changes it sets it back to true at the end. shaHex feeds a message whole or in fixed-size
 * pieces, so splitting across update calls must give the same digest.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <random>
#include <stdexcept>
#include <string>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/hash.h"
#include "tlib0/cpp/hash_sha.h"
#include "tlib0/cpp/hash_tdist.h"
#include "tlib0/cpp/io/buffer_streams.h"

using namespace tovak;
using namespace tovak::io;

namespace {

// Runs f and returns the message of an E it throws; any other exception escapes, and no exception
// gives a marker string that no expected message equals.
template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getMessage();
    }
    return "<no exception>";
}

// A piece of 0 hashes the message in one update; otherwise in pieces of that size with a shorter
// last one, so 10 bytes in pieces of 7 go in as 7 then 3.
std::string shaHex(int bits, const std::string& message, size_t piece = 0) {
    SHAHash hash(bits);
    if (piece == 0) {
        hash.update(message.data(), int(message.size()));
    } else {
        for (size_t i = 0; i < message.size(); i += piece) {
            hash.update(message.data() + i, int(std::min(piece, message.size() - i)));
        }
    }
    hash.finish();
    return hash.getDigestHex();
}

ref<Buffer> bufferOf(const std::string& bytes) {
    // Copies the bytes into a new Buffer of exactly the same size.
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), b->data);
    return b;
}

// Runs the body with the processor's SHA instructions, where there are any,
// and with the portable block functions.
void forEachImplementation(const std::function<void()>& body) {
    ShaComputation::setUseProcessorInstructions(true);
    body();
    ShaComputation::setUseProcessorInstructions(false);
    body();
    // Restores the default, so later tests use processor instructions where they exist.
    ShaComputation::setUseProcessorInstructions(true);
}

struct Vector {
    int bits;
    std::string message;
    const char* digest;
};

const std::string ABC = "abc";
const std::string TWO_BLOCK = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string LONG_TWO_BLOCK =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
const std::string MILLION_A(1000000, 'a');

// Each entry gives bit count, message and expected lowercase hex digest. The empty message, one-
// and two-block inputs and a million bytes exercise padding and the multi-block path for every
// size.
const Vector FIPS_VECTORS[] = {
    {160, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {160, ABC, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {160, TWO_BLOCK, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {160, MILLION_A, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {224, ABC, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {224, TWO_BLOCK, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {224, MILLION_A, "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
    {256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {256, ABC, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {256, TWO_BLOCK, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {256, MILLION_A, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {384, ABC,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {384, LONG_TWO_BLOCK,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {384, MILLION_A,
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    {512, ABC,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
    {512, LONG_TWO_BLOCK,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
     "c7d329eeb6dd26545e96e55b874be909"},
    {512, MILLION_A,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31b"
     "eb009c5c2c49aa2e4eadb217ad8cc09b"},
};

}  // namespace

TEST(ShaHash, GivesTheFipsExampleDigests) {
    forEachImplementation([] {
        for (const Vector& v : FIPS_VECTORS) {
            EXPECT_EQ(shaHex(v.bits, v.message), v.digest) << v.bits << " bits, " << v.message.size() << " bytes";
            // The same message in uneven pieces.
            EXPECT_EQ(shaHex(v.bits, v.message, 7), v.digest) << v.bits << " bits in pieces";
        }
    });
}

TEST(ShaHash, ProcessorAndPortableBlockFunctionsAgree) {
    std::mt19937 random(7);
    std::string data(5000, '\0');
    for (char& c : data) {
        c = char(random());
    }
    for (int bits : {160, 224, 256}) {
        // For the 64-byte-block variants, lengths 55, 56, 63, 64 and 65 cover padding that fits in
        // the last block and padding that spills into a new one. The fast path is fed in 13-byte
        // pieces and the portable one whole, so piece handling is compared too.
        for (size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 128, 1000, 5000}) {
            std::string message = data.substr(0, length);
            ShaComputation::setUseProcessorInstructions(true);
            std::string fast = shaHex(bits, message, 13);
            ShaComputation::setUseProcessorInstructions(false);
            std::string portable = shaHex(bits, message);
            EXPECT_EQ(fast, portable) << bits << " bits, length " << length;
        }
    }
    // Restored so the switch does not carry over into other tests.
    ShaComputation::setUseProcessorInstructions(true);
}

TEST(ShaHash, FindsTheProcessorInstructionsTheKernelReports) {
    // The kernel's view of the same CPUID bits: the flags sha_ni, ssse3 and
    // sse4_1 of the first processor.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // Reads until a line starts with "flags"; if the file ends first, the check below skips the
    // test.
    while (std::getline(cpuinfo, line) && line.compare(0, 5, "flags") != 0) {
    }
    if (line.compare(0, 5, "flags") != 0) {
        GTEST_SKIP() << "no processor flags in /proc/cpuinfo";
    }
    // The flags are the words after the colon.
    std::istringstream words(line.substr(line.find(':') + 1));
    bool sha = false, ssse3 = false, sse41 = false;
    for (std::string flag; words >> flag;) {
        sha = sha || flag == "sha_ni";
        ssse3 = ssse3 || flag == "ssse3";
        sse41 = sse41 || flag == "sse4_1";
    }
    // Availability must require all three flags, not sha_ni alone.
    EXPECT_EQ(ShaComputation::processorInstructionsAvailable(), sha && ssse3 && sse41);
}

TEST(ShaHash, DigestSizesAndStates) {
    const std::pair<int, int> sizes[] = {{160, 20}, {224, 28}, {256, 32}, {384, 48}, {512, 64}};
    for (const auto& s : sizes) {
        // Digest size in bytes is bits divided by 8; for example 224 bits gives 28.
        EXPECT_EQ(SHAHash(s.first).getDigestSize(), s.second);
    }
    EXPECT_EQ(messageOf<InvalidArgumentException>([] { SHAHash(100); }),
              "bit_count must be one of: (160,224,256,384,512)");

    SHAHash hash(224);
    byte out[64];
    // Reading the digest before finish throws InvalidStateException, and reset returns a finished
    // hash to that state.
    EXPECT_EQ(messageOf<InvalidStateException>([&] { hash.getDigest(out); }), "hash is not complete");
    // update takes a Buffer as well as a pointer and length, and both give the same digest.
    hash.update(*bufferOf("abc"));
    hash.finish();
    EXPECT_EQ(hash.getDigestHex(), "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7");
    hash.reset();
    EXPECT_EQ(messageOf<InvalidStateException>([&] { hash.getDigest(out); }), "hash is not complete");
    hash.update("abc", 3);
    hash.finish();
    // 57 bytes: 56 hex characters for the 28-byte digest plus the terminating zero that
    // getDigestHex writes.
    char text[57];
    hash.getDigestHex(text);
    EXPECT_STREQ(text, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7");
}

TEST(ShaHash, ComputationClassReportsItsErrors) {
    ShaComputation sha(ShaComputation::SHA256);
    // ShaComputation reports its errors with std::runtime_error, not the library's exception
    // types: asking for a digest before one exists, and an algorithm number it does not accept.
    EXPECT_THROW(sha.getDigestText(), std::runtime_error);
    EXPECT_THROW(sha.getRawDigest(), std::runtime_error);
    EXPECT_THROW(ShaComputation(6), std::runtime_error);
    EXPECT_EQ(ShaComputation::hashBuffer(ShaComputation::SHA1, "abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(TdistHash, IsSha1AndDerivesKeyBytes) {
    TdistHash hash;
    EXPECT_EQ(hash.getDigestSize(), 20);
    hash.update("abc", 3);
    hash.finish();
    EXPECT_EQ(hash.getDigestHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");

    byte key[40];
    // 40 bytes is more than the 20-byte digest, and the test expects the digest repeated to fill
    // the key.
    deriveKeyBytes("abc", key, 40);
    EXPECT_EQ(bytesToHexString(key, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(bytesToHexString(key + 20, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    byte iv[16];
    deriveKeyBytes("~manifest~", iv, 16);
    // A shorter request takes the leading digest bytes: 16 bytes are the first 32 hex characters
    // of the same one-shot hash.
    EXPECT_EQ(bytesToHexString(iv, 16), ShaComputation::hashBuffer(1, "~manifest~", 10).substr(0, 32));
}

TEST(HexText, ConvertsBothWays) {
    const byte two[] = {0x00, 0xab};
    char text[5];
    // Two lowercase characters per byte plus a terminating zero, hence the 5-byte array for 2
    // bytes.
    bytesToHex(two, 2, text);
    EXPECT_STREQ(text, "00ab");
    EXPECT_EQ(bytesToHexString(two, 2), "00ab");

    byte out[16];
    // Either letter case is accepted and the byte count is returned. A length that does not match
    // the requested size throws InvalidArgumentException, and non-hex characters at the right
    // length throw ParseException.
    EXPECT_EQ(hexToBytes("00AbfF", out, 3), 3);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xab);
    EXPECT_EQ(out[2], 0xff);
    EXPECT_EQ(hexToBytes("", out, 0), 0);
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { hexToBytes(std::string(31, '0'), out, 16); }),
              "digest size / string length mismatch");
    EXPECT_THROW(hexToBytes(std::string(30, '0') + "zz", out, 16), ParseException);
}

TEST(HashInputStream, HashesWhatItDeliversButNotWhatItSkips) {
    std::string data;
    for (int i = 0; i < 100; ++i) {
        data += char('a' + i % 26);
    }
    // The hash is shared: the stream updates it as data passes through, and the test finishes it
    // afterwards.
    ref<TdistHash> hash(new TdistHash());
    HashInputStream in(ref<IStream>(new BufferInputStream(bufferOf(data))), hash);
    char piece[40];
    ASSERT_EQ(in.read(piece, 40), 40);
    // The skipped bytes 40 to 49 are not hashed, so the expected digest covers bytes 0 to 39 and
    // 50 to 99, 90 in all.
    in.skip(10);
    ASSERT_EQ(in.read(), int(data[50]));
    ASSERT_EQ(in.read(piece, 40), 40);
    // After 40 + 10 + 1 + 40 = 91 bytes, only 9 remain before the end.
    ASSERT_EQ(in.read(piece, 40), 9);
    EXPECT_EQ(in.read(piece, 40), -1);
    EXPECT_FALSE(in.isWritable());
    hash->finish();
    EXPECT_EQ(hash->getDigestHex(), ShaComputation::hashBuffer(1, (data.substr(0, 40) + data.substr(50)).data(), 90));
}

TEST(HashStream, HashesToTheEndOrExactlyACount) {
    // A 1 MiB input with a byte changed every 997 positions, so a chunk read out of place would
    // change the digest.
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 997) {
        big[i] = char(i);
    }
    TdistHash all;
    BufferInputStream whole(bufferOf(big));
    hashStream(all, whole);
    all.finish();
    EXPECT_EQ(all.getDigestHex(), ShaComputation::hashBuffer(1, big.data(), big.size()));

    TdistHash first;
    BufferInputStream source(bufferOf(big));
    // With a count exactly that many bytes are hashed; a source shorter than the count throws
    // EOFException.
    hashStream(first, source, 100);
    first.finish();
    EXPECT_EQ(first.getDigestHex(), ShaComputation::hashBuffer(1, big.data(), 100));

    TdistHash shortHash;
    BufferInputStream shortSource(bufferOf(std::string(50, 'y')));
    EXPECT_THROW(hashStream(shortHash, shortSource, 100), EOFException);
}
