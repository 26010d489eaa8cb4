/*
 * Computes SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512 digests incrementally. ShaComputation::add
 * gathers input into whole blocks and hands them to compressBlocks, which chooses on every call
 * between portable unrolled block functions and versions built on the processor's SHA instructions
 * (SHA-1 and the 256-bit family only). final pads the message, compresses the last one or two
 * blocks and keeps the digest as bytes and as hex text. Both families read and write the state
 * words in standard order, so the choice can change between calls during a running hash. SHAHash
 * wraps one ShaComputation behind IHash and chooses the variant by bit count.
 */
#include "tlib0/cpp/hash_sha.h"

#include <cpuid.h>
#include <immintrin.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak {

namespace {

// --- constants of FIPS 180-2 --------------------------------------------------

constexpr uint32_t SHA1_INIT[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};

// SHA-224 and SHA-384 differ from SHA-256 and SHA-512 only in these starting values and in the
// shorter digest that final copies out.
constexpr uint32_t SHA224_INIT[8] = {0xc1059ed8u, 0x367cd507u, 0x3070dd17u, 0xf70e5939u,
                                     0xffc00b31u, 0x68581511u, 0x64f98fa7u, 0xbefa4fa4u};
constexpr uint32_t SHA256_INIT[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                     0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};

// The 16-byte alignment is required by the aligned _mm_load_si128 that sha256BlocksNi uses to read
// four constants at a time.
alignas(16) constexpr uint32_t K256[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

constexpr uint64_t SHA384_INIT[8] = {
    0xcbbb9d5dc1059ed8ull, 0x629a292a367cd507ull, 0x9159015a3070dd17ull, 0x152fecd8f70e5939ull,
    0x67332667ffc00b31ull, 0x8eb44a8768581511ull, 0xdb0c2e0d64f98fa7ull, 0x47b5481dbefa4fa4ull};
constexpr uint64_t SHA512_INIT[8] = {
    0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
    0x510e527fade682d1ull, 0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};

constexpr uint64_t K512[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull,
};

// --- byte order ---------------------------------------------------------------

inline uint32_t load32be(const uint8_t* p) {
    // memcpy reads from any alignment, and the byte swap turns the big-endian words of the message
    // into host order on the little-endian x86 processors that the intrinsics here target.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline uint64_t load64be(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}
// Writes v so that its most significant byte comes first, the order in which digests and the
// length field are laid out.
inline void store32be(uint8_t* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}
inline void store64be(uint8_t* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}
// n must lie between 1 and 31 (1 and 63 for rotr64), since a shift by the full width is undefined;
// every call here passes a nonzero constant.
inline uint32_t rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// --- portable block functions ---------------------------------------------------

// The rounds are unrolled with the working variables' roles rotating, so
// that no round moves values between variables.

void sha1Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    // Processes blocks consecutive 64-byte blocks, adding each block's result into state before
    // the next one starts.
    while (blocks--) {
        // The message schedule lives in a ring of 16 words, extended as the
        // rounds go.
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = load32be(data + 4 * i);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
// For i from 16 on, word i replaces word i-16 in the ring: the indices (i+13), (i+8) and (i+2)
// modulo 16 are words i-3, i-8 and i-14. For i = 16 this is rotl(w[13] ^ w[8] ^ w[2] ^ w[0], 1),
// stored in w[0].
#define TE_SHA1_W(i)                                                                                   \
    ((i) < 16 ? w[(i) & 15]                                                                            \
              : (w[(i) & 15] = rotl32(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1)))
// Adds the round's sum into e instead of shifting all five variables; the caller then rotates the
// roles, so this e serves as the next round's a.
#define TE_SHA1_ROUND(f, k, a, b, c, d, e, i)            \
    do {                                                  \
        e += rotl32(a, 5) + f(b, c, d) + (k) + TE_SHA1_W(i); \
        b = rotl32(b, 30);                                \
    } while (0)
// F1 is choose, F2 parity and F3 majority, each written with fewer operations than the textbook
// forms and giving the same results.
#define TE_SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define TE_SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
#define TE_SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
// Five rounds bring the roles back to where they started, so every call begins with a in the first
// position.
#define TE_SHA1_FIVE(f, k, i)                    \
    do {                                         \
        TE_SHA1_ROUND(f, k, a, b, c, d, e, i);     \
        TE_SHA1_ROUND(f, k, e, a, b, c, d, i + 1); \
        TE_SHA1_ROUND(f, k, d, e, a, b, c, i + 2); \
        TE_SHA1_ROUND(f, k, c, d, e, a, b, i + 3); \
        TE_SHA1_ROUND(f, k, b, c, d, e, a, i + 4); \
    } while (0)
        TE_SHA1_FIVE(TE_SHA1_F1, 0x5a827999u, 0);
        TE_SHA1_FIVE(TE_SHA1_F1, 0x5a827999u, 5);
        TE_SHA1_FIVE(TE_SHA1_F1, 0x5a827999u, 10);
        TE_SHA1_FIVE(TE_SHA1_F1, 0x5a827999u, 15);
        TE_SHA1_FIVE(TE_SHA1_F2, 0x6ed9eba1u, 20);
        TE_SHA1_FIVE(TE_SHA1_F2, 0x6ed9eba1u, 25);
        TE_SHA1_FIVE(TE_SHA1_F2, 0x6ed9eba1u, 30);
        TE_SHA1_FIVE(TE_SHA1_F2, 0x6ed9eba1u, 35);
        TE_SHA1_FIVE(TE_SHA1_F3, 0x8f1bbcdcu, 40);
        TE_SHA1_FIVE(TE_SHA1_F3, 0x8f1bbcdcu, 45);
        TE_SHA1_FIVE(TE_SHA1_F3, 0x8f1bbcdcu, 50);
        TE_SHA1_FIVE(TE_SHA1_F3, 0x8f1bbcdcu, 55);
        TE_SHA1_FIVE(TE_SHA1_F2, 0xca62c1d6u, 60);
        TE_SHA1_FIVE(TE_SHA1_F2, 0xca62c1d6u, 65);
        TE_SHA1_FIVE(TE_SHA1_F2, 0xca62c1d6u, 70);
        TE_SHA1_FIVE(TE_SHA1_F2, 0xca62c1d6u, 75);
#undef TE_SHA1_FIVE
#undef TE_SHA1_F3
#undef TE_SHA1_F2
#undef TE_SHA1_F1
#undef TE_SHA1_ROUND
#undef TE_SHA1_W
        // After the 80 rounds each variable is back in its own role, so they add straight into the
        // matching state words.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        data += 64;
    }
}

// The SHA-2 rounds share one form for 32- and 64-bit words; the schedule is
// a ring of 16 words extended as the rounds go (s0, s1: the schedule's sigma
// functions).
#define TE_SHA2_W(s0, s1, i)                                                                            \
    ((i) < 16 ? w[(i) & 15]                                                                             \
              : (w[(i) & 15] += s1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + s0(w[((i) + 1) & 15])))
// t1 uses choose on e, f, g and majority on a, b, c. Adding t1 to d makes d the new e, and h
// becomes the new a, so the caller only rotates the argument order.
#define TE_SHA2_ROUND(S0, S1, s0, s1, K, a, b, c, d, e, f, g, h, i)                              \
    do {                                                                                       \
        auto t1 = h + S1(e) + ((g) ^ ((e) & ((f) ^ (g)))) + K[i] + TE_SHA2_W(s0, s1, i);        \
        d += t1;                                                                               \
        h = t1 + S0(a) + (((a) & (b)) | ((c) & ((a) | (b))));                                  \
    } while (0)
// Eight rounds bring the roles full circle; the index i picks both K[i] and the schedule word.
#define TE_SHA2_EIGHT(S0, S1, s0, s1, K, i)                                  \
    do {                                                                     \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, a, b, c, d, e, f, g, h, i);         \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, h, a, b, c, d, e, f, g, i + 1);     \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, g, h, a, b, c, d, e, f, i + 2);     \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, f, g, h, a, b, c, d, e, i + 3);     \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, e, f, g, h, a, b, c, d, i + 4);     \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, d, e, f, g, h, a, b, c, i + 5);     \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, c, d, e, f, g, h, a, b, i + 6);     \
        TE_SHA2_ROUND(S0, S1, s0, s1, K, b, c, d, e, f, g, h, a, i + 7);     \
    } while (0)

inline uint32_t sha256S0(uint32_t a) { return rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22); }
inline uint32_t sha256S1(uint32_t e) { return rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25); }
inline uint32_t sha256s0(uint32_t x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
inline uint32_t sha256s1(uint32_t x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }
inline uint64_t sha512S0(uint64_t a) { return rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39); }
inline uint64_t sha512S1(uint64_t e) { return rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41); }
inline uint64_t sha512s0(uint64_t x) { return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7); }
inline uint64_t sha512s1(uint64_t x) { return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6); }

// Index arithmetic of the SHA-2 schedule: (i+14), (i+9) and (i+1) modulo 16 are words i-2, i-7 and
// i-15, and += builds on word i-16. For i = 16: w[0] += s1(w[14]) + w[9] + s0(w[1]).
void sha256Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    while (blocks--) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = load32be(data + 4 * i);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 0);
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 8);
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 16);
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 24);
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 32);
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 40);
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 48);
        TE_SHA2_EIGHT(sha256S0, sha256S1, sha256s0, sha256s1, K256, 56);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
        data += 64;
    }
}

// Same round form as sha256Blocks, with 64-bit words, 80 rounds and 128-byte blocks.
void sha512Blocks(uint64_t* state, const uint8_t* data, size_t blocks) {
    while (blocks--) {
        uint64_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = load64be(data + 8 * i);
        }
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 0);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 8);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 16);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 24);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 32);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 40);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 48);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 56);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 64);
        TE_SHA2_EIGHT(sha512S0, sha512S1, sha512s0, sha512s1, K512, 72);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
        data += 128;
    }
}

#undef TE_SHA2_EIGHT
#undef TE_SHA2_ROUND
#undef TE_SHA2_W

// --- block functions on the processor's SHA instructions -----------------------

#define TE_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

TE_SHA_TARGET void sha1BlocksNi(uint32_t* state, const uint8_t* data, size_t blocks) {
    // The shuffle reverses all 16 bytes of each load, putting each word in host order and the four
    // words in reversed lanes, the layout that the SHA-1 instructions expect.
    const __m128i mask = _mm_set_epi64x(0x0001020304050607ll, 0x08090a0b0c0d0e0fll);
    // Reversing the four state words puts A in the highest lane; E is kept apart in the highest
    // lane of e0.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    while (blocks--) {
        // Saved so that the block's result can be added to the state at the end, as in the
        // portable version.
        const __m128i abcdSave = abcd;
        const __m128i e0Save = e0;
        __m128i w[8];
        __m128i e1;
        // sha1nexte derives each group's E from the abcd value as it stood before the previous
        // group's four rounds, so ePrev trails abcd by one group.
        __m128i ePrev = abcd;
        // Round group g uses the message words 4g to 4g+3, kept in a ring of
        // eight groups. Groups 4 to 7 are derived from the four groups before
        // with the schedule instructions. From group 8 on, the equivalent
        // recurrence W[t] = rol2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]) has no
        // dependence inside a group, so plain vector operations compute it and
        // the slow sha1msg2 stays off the path of the rounds. Words are held
        // in reversed order (W[4g] in the highest lane), so W[t-6..t-3] is the
        // low half of group g-2 above the high half of group g-1.
#define TE_SHA1_NI_GROUP(g, f)                                                                 \
    do {                                                                                       \
        __m128i m;                                                                             \
        if ((g) < 4) {                                                                         \
            m = _mm_shuffle_epi8(                                                              \
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * (g))), mask);     \
        } else if ((g) < 8) {                                                                  \
            m = _mm_sha1msg1_epu32(w[((g) - 4) & 7], w[((g) - 3) & 7]);                        \
            m = _mm_xor_si128(m, w[((g) - 2) & 7]);                                            \
            m = _mm_sha1msg2_epu32(m, w[((g) - 1) & 7]);                                       \
        } else {                                                                               \
            m = _mm_alignr_epi8(w[((g) - 2) & 7], w[((g) - 1) & 7], 8);                        \
            m = _mm_xor_si128(m, w[((g) - 4) & 7]);                                            \
            m = _mm_xor_si128(m, _mm_xor_si128(w[((g) - 7) & 7], w[((g) - 8) & 7]));           \
            m = _mm_or_si128(_mm_slli_epi32(m, 2), _mm_srli_epi32(m, 30));                     \
        }                                                                                      \
        w[(g) & 7] = m;                                                                        \
        e1 = (g) == 0 ? _mm_add_epi32(e0, m) : _mm_sha1nexte_epu32(ePrev, m);                  \
        ePrev = abcd;                                                                          \
        abcd = _mm_sha1rnds4_epu32(abcd, e1, f);                                               \
    } while (0)
        // The last argument selects the round function and constant for groups of four rounds:
        // groups 0-4 are rounds 0-19, 5-9 rounds 20-39, 10-14 rounds 40-59 and 15-19 rounds 60-79.
        TE_SHA1_NI_GROUP(0, 0);
        TE_SHA1_NI_GROUP(1, 0);
        TE_SHA1_NI_GROUP(2, 0);
        TE_SHA1_NI_GROUP(3, 0);
        TE_SHA1_NI_GROUP(4, 0);
        TE_SHA1_NI_GROUP(5, 1);
        TE_SHA1_NI_GROUP(6, 1);
        TE_SHA1_NI_GROUP(7, 1);
        TE_SHA1_NI_GROUP(8, 1);
        TE_SHA1_NI_GROUP(9, 1);
        TE_SHA1_NI_GROUP(10, 2);
        TE_SHA1_NI_GROUP(11, 2);
        TE_SHA1_NI_GROUP(12, 2);
        TE_SHA1_NI_GROUP(13, 2);
        TE_SHA1_NI_GROUP(14, 2);
        TE_SHA1_NI_GROUP(15, 3);
        TE_SHA1_NI_GROUP(16, 3);
        TE_SHA1_NI_GROUP(17, 3);
        TE_SHA1_NI_GROUP(18, 3);
        TE_SHA1_NI_GROUP(19, 3);
#undef TE_SHA1_NI_GROUP
        // Derives the E reached after the last rounds and adds E from the start of the block in
        // the same step.
        e0 = _mm_sha1nexte_epu32(ePrev, e0Save);
        abcd = _mm_add_epi32(abcd, abcdSave);
        data += 64;
    }
    // Reverses the words back so state[0] is A again; E comes from the highest lane, as it was
    // loaded.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

TE_SHA_TARGET void sha256BlocksNi(uint32_t* state, const uint8_t* data, size_t blocks) {
    // This mask only byte-swaps each 32-bit word and keeps the lane order, as the SHA-256
    // instructions take message words in ascending lanes.
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    // sha256rnds2 works on the state as two halves, ABEF and CDGH, so the eight standard-order
    // words are regrouped on entry and regrouped back after the last block.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xf0);       // CDGH
    while (blocks--) {
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        __m128i w[4];
// The ring holds four groups: at group g, slots g, g+1, g+2 and g+3 modulo 4 hold groups g-4, g-3,
// g-2 and g-1. msg1 combines the first two, alignr adds words t-7 taken across groups g-2 and g-1,
// and msg2 completes the schedule from group g-1.
#define TE_SHA256_NI_GROUP(g)                                                                  \
    do {                                                                                       \
        __m128i m;                                                                             \
        if ((g) < 4) {                                                                         \
            m = _mm_shuffle_epi8(                                                              \
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * (g))), mask);     \
        } else {                                                                               \
            m = _mm_sha256msg1_epu32(w[(g) & 3], w[((g) + 1) & 3]);                            \
            m = _mm_add_epi32(m, _mm_alignr_epi8(w[((g) + 3) & 3], w[((g) + 2) & 3], 4));      \
            m = _mm_sha256msg2_epu32(m, w[((g) + 3) & 3]);                                     \
        }                                                                                      \
        w[(g) & 3] = m;                                                                        \
        __m128i k = _mm_add_epi32(m, _mm_load_si128(reinterpret_cast<const __m128i*>(K256 + 4 * (g)))); \
        state1 = _mm_sha256rnds2_epu32(state1, state0, k);                                     \
        state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(k, 0x0e));           \
    } while (0)
        // Each group runs four rounds: two with the low lanes of k, then two with the high lanes
        // moved down by the 0x0e shuffle.
        TE_SHA256_NI_GROUP(0);
        TE_SHA256_NI_GROUP(1);
        TE_SHA256_NI_GROUP(2);
        TE_SHA256_NI_GROUP(3);
        TE_SHA256_NI_GROUP(4);
        TE_SHA256_NI_GROUP(5);
        TE_SHA256_NI_GROUP(6);
        TE_SHA256_NI_GROUP(7);
        TE_SHA256_NI_GROUP(8);
        TE_SHA256_NI_GROUP(9);
        TE_SHA256_NI_GROUP(10);
        TE_SHA256_NI_GROUP(11);
        TE_SHA256_NI_GROUP(12);
        TE_SHA256_NI_GROUP(13);
        TE_SHA256_NI_GROUP(14);
        TE_SHA256_NI_GROUP(15);
#undef TE_SHA256_NI_GROUP
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
        data += 64;
    }
    // Regroups ABEF and CDGH into ABCD and EFGH in standard order, so the portable function can
    // take over on the next call.
    tmp = _mm_shuffle_epi32(state0, 0x1b);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xb1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xf0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}

// Reads the feature bits with CPUID itself: leaf 1 gives SSSE3 (ECX bit 9)
// and SSE4.1 (ECX bit 19), leaf 7 sub-leaf 0 the SHA extensions (EBX bit 29).
bool detectShaInstructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 7 exists only when the highest basic leaf is at least 7; without it no SHA extension is
    // reported.
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    const bool sha = (ebx & (1u << 29)) != 0;
    // All three are required, because the target attribute lets the instruction paths use SSSE3
    // and SSE4.1 alongside the SHA instructions.
    return ssse3 && sse41 && sha;
}

// Detected once, during static initialization, for the whole process.
const bool g_haveShaInstructions = detectShaInstructions();
// A process-wide switch shared by every ShaComputation; a relaxed load is enough because it only
// chooses between two paths that give the same result.
std::atomic<bool> g_useShaInstructions{true};

inline bool useShaInstructions() {
    return g_haveShaInstructions && g_useShaInstructions.load(std::memory_order_relaxed);
}

}  // namespace

// --- ShaComputation -------------------------------------------------------------

ShaComputation::ShaComputation() { reset(SHA1); }

// Any type other than the five constants makes reset throw std::runtime_error, so construction
// fails as well.
ShaComputation::ShaComputation(int type) { reset(type); }

// Takes effect on the next block compression of every instance, including hashes already running;
// it is ignored where the instructions are missing.
void ShaComputation::setUseProcessorInstructions(bool use) { g_useShaInstructions = use; }

bool ShaComputation::processorInstructionsAvailable() { return g_haveShaInstructions; }

// mState32 and mState64 are separate members, so a SHA-1 or SHA-2/256 reset fills only the 32-bit
// words and a 384/512 reset only the 64-bit words.
void ShaComputation::reset(int type) {
    switch (type) {
    case SHA1:
        std::memcpy(mState32, SHA1_INIT, sizeof(SHA1_INIT));
        mBlockBytes = 64;
        mDigestBytes = 20;
        break;
    case SHA224:
        std::memcpy(mState32, SHA224_INIT, sizeof(SHA224_INIT));
        mBlockBytes = 64;
        mDigestBytes = 28;
        break;
    case SHA256:
        std::memcpy(mState32, SHA256_INIT, sizeof(SHA256_INIT));
        mBlockBytes = 64;
        mDigestBytes = 32;
        break;
    case SHA384:
        std::memcpy(mState64, SHA384_INIT, sizeof(SHA384_INIT));
        mBlockBytes = 128;
        mDigestBytes = 48;
        break;
    case SHA512:
        std::memcpy(mState64, SHA512_INIT, sizeof(SHA512_INIT));
        mBlockBytes = 128;
        mDigestBytes = 64;
        break;
    default:
        throw std::runtime_error("Invalid SHA_TYPE type!");
    }
    // Also drops any earlier digest, so getDigestText and getRawDigest throw until the next final.
    mType = type;
    mFinished = false;
    mLengthLow = 0;
    mLengthHigh = 0;
    mPendingBytes = 0;
    mDigestText.clear();
}

// SHA-384 and SHA-512 always use the portable 64-bit function; the instruction paths cover only
// the 64-byte block types.
void ShaComputation::compressBlocks(const uint8_t* data, size_t blocks) {
    switch (mType) {
    case SHA1:
        if (useShaInstructions()) {
            sha1BlocksNi(mState32, data, blocks);
        } else {
            sha1Blocks(mState32, data, blocks);
        }
        break;
    case SHA224:
    case SHA256:
        if (useShaInstructions()) {
            sha256BlocksNi(mState32, data, blocks);
        } else {
            sha256Blocks(mState32, data, blocks);
        }
        break;
    default:
        sha512Blocks(mState64, data, blocks);
        break;
    }
}

void ShaComputation::add(const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The byte count is kept in 128 bits as two 64-bit halves; a wrap of the low half shows as a
    // smaller value, which carries into the high half.
    uint64_t before = mLengthLow;
    mLengthLow += length;
    if (mLengthLow < before) {
        ++mLengthHigh;
    }
    // Tops up a partial block first. E.g. with 64-byte blocks, 10 bytes pending and 100 added: 54
    // complete and compress the pending block, the remaining 46 give no whole block and become the
    // new pending bytes.
    if (mPendingBytes > 0) {
        size_t take = std::min<size_t>(mBlockBytes - mPendingBytes, length);
        std::memcpy(mPending + mPendingBytes, p, take);
        mPendingBytes += unsigned(take);
        p += take;
        length -= take;
        // Input too short to complete the block returns with the bytes held and nothing
        // compressed.
        if (mPendingBytes < mBlockBytes) {
            return;
        }
        compressBlocks(mPending, 1);
        mPendingBytes = 0;
    }
    // Whole blocks are compressed straight from the caller's memory without copying.
    size_t blocks = length / mBlockBytes;
    if (blocks > 0) {
        compressBlocks(p, blocks);
        p += blocks * mBlockBytes;
        length -= blocks * mBlockBytes;
    }
    if (length > 0) {
        std::memcpy(mPending, p, length);
        mPendingBytes = unsigned(length);
    }
}

// Padding leaves the object finished; more add calls would go on from the padded state, so reset
// must come before a new message.
void ShaComputation::final() {
    // The message, a one bit, zeros, and the length in bits as a big-endian
    // integer of 64 bits (128 for the 128-byte block functions).
    const unsigned lengthBytes = mBlockBytes == 64 ? 8 : 16;
    uint8_t tail[256];
    std::memset(tail, 0, sizeof(tail));
    std::memcpy(tail, mPending, mPendingBytes);
    tail[mPendingBytes] = 0x80;
    // One block is enough if the pending bytes, the 0x80 byte and the length fit. With SHA-256, 55
    // pending bytes give 55 + 1 + 8 = 64 and one block, while 56 need two (128 bytes); with
    // SHA-512, 111 bytes give 111 + 1 + 16 = 128 and still fit.
    unsigned total = mPendingBytes + 1 + lengthBytes <= mBlockBytes ? mBlockBytes : 2 * mBlockBytes;
    uint64_t bitsLow = mLengthLow << 3;
    // Multiplying by 8 moves the top three bits of the low byte count into the high half of the
    // bit count.
    uint64_t bitsHigh = (mLengthHigh << 3) | (mLengthLow >> 61);
    // The length ends the last block, with the high half just before it in the 16-byte field; the
    // bytes in between stay zero from the memset.
    store64be(tail + total - 8, bitsLow);
    if (lengthBytes == 16) {
        store64be(tail + total - 16, bitsHigh);
    }
    compressBlocks(tail, total / mBlockBytes);
    mPendingBytes = 0;
    // Only the first mDigestBytes / 4 or / 8 state words are written out, which truncates SHA-224
    // to 7 words and SHA-384 to 6.
    if (mBlockBytes == 64) {
        for (unsigned i = 0; i < mDigestBytes / 4; ++i) {
            store32be(mDigest + 4 * i, mState32[i]);
        }
    } else {
        for (unsigned i = 0; i < mDigestBytes / 8; ++i) {
            store64be(mDigest + 8 * i, mState64[i]);
        }
    }
    // 129 characters hold the longest digest, SHA-512's 64 bytes, as hex plus the terminating
    // zero.
    char text[129];
    bytesToHex(mDigest, mDigestBytes, text);
    mDigestText = text;
    mFinished = true;
}

// Like the two getters below, this throws until final has run since the last reset.
const std::string& ShaComputation::getDigestText() const {
    if (!mFinished) {
        throw std::runtime_error("Unfinished execution!");
    }
    return mDigestText;
}

const uint8_t* ShaComputation::getRawDigest() const {
    if (!mFinished) {
        throw std::runtime_error("Unfinished execution!");
    }
    return mDigest;
}

int ShaComputation::getDigestSize() const {
    if (!mFinished) {
        throw std::runtime_error("Unfinished execution!");
    }
    return int(mDigestBytes);
}

// Hashes a single buffer in one call and returns lower-case hex text; an invalid type throws from
// the constructor.
std::string ShaComputation::hashBuffer(int type, const void* data, size_t length) {
    ShaComputation sha(type);
    sha.add(data, length);
    sha.final();
    return sha.getDigestText();
}

// --- SHAHash --------------------------------------------------------------------

namespace {
// Maps a digest length in bits to a ShaComputation type; any other count throws
// InvalidArgumentException.
int shaTypeOfBits(int bitCount) {
    switch (bitCount) {
    case 160:
        return ShaComputation::SHA1;
    case 224:
        return ShaComputation::SHA224;
    case 256:
        return ShaComputation::SHA256;
    case 384:
        return ShaComputation::SHA384;
    case 512:
        return ShaComputation::SHA512;
    default:
        throw InvalidArgumentException("bit_count must be one of: (160,224,256,384,512)");
    }
}
}  // namespace

// An invalid bit count throws during member initialization, before the object exists.
SHAHash::SHAHash(int bitCount) : mBitCount(bitCount), mComplete(false), mSha(shaTypeOfBits(bitCount)) {}

// mComplete is checked first so that a digest before finish gives InvalidStateException rather
// than the std::runtime_error thrown by ShaComputation.
void SHAHash::getDigest(byte* out) {
    if (!mComplete) {
        throw InvalidStateException("hash is not complete");
    }
    std::memcpy(out, mSha.getRawDigest(), size_t(getDigestSize()));
}

// Keeps the bit count chosen at construction, starting a fresh message of the same variant.
void SHAHash::reset() {
    mComplete = false;
    mSha.reset(shaTypeOfBits(mBitCount));
}

void SHAHash::update(const Buffer& data) { mSha.add(data.data, data.size); }

// Lengths of zero or less add nothing; the Buffer overload passes its size on unchecked.
void SHAHash::update(const void* data, int length) {
    if (length > 0) {
        mSha.add(data, size_t(length));
    }
}

// Calling update after finish without a reset feeds bytes into a state that already holds the
// padding.
void SHAHash::finish() {
    mSha.final();
    mComplete = true;
}

}  // namespace tovak
