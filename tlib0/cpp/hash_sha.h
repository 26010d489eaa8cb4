// The SHA family of FIPS 180-2 (SHA-1, SHA-224, SHA-256, SHA-384, SHA-512):
// ShaComputation does the arithmetic, SHAHash offers it as an IHash chosen by
// bit count.
#pragma once

#include <cstdint>
#include <string>

#include "tlib0/cpp/hash.h"

namespace tovak {

// One SHA computation. Type codes: 1 SHA-1, 2 SHA-224, 3 SHA-256, 4 SHA-384,
// 5 SHA-512; another code throws std::runtime_error "Invalid SHA_TYPE type!".
// The digest getters throw std::runtime_error "Unfinished execution!" before
// final().
class ShaComputation {
public:
    enum Type { SHA1 = 1, SHA224 = 2, SHA256 = 3, SHA384 = 4, SHA512 = 5 };

    ShaComputation();
    explicit ShaComputation(int type);

    void reset(int type);
    void add(const void* data, size_t length);
    void final();

    const std::string& getDigestText() const;
    const uint8_t* getRawDigest() const;
    int getDigestSize() const;

    // The lower-case hexadecimal digest of one buffer.
    static std::string hashBuffer(int type, const void* data, size_t length);

    // Selects the portable block functions even where the processor has SHA
    // instructions; for tests that compare both.
    static void setUseProcessorInstructions(bool use);
    static bool processorInstructionsAvailable();

private:
    void compressBlocks(const uint8_t* data, size_t blocks);

    int mType;
    bool mFinished;
    unsigned mBlockBytes;
    unsigned mDigestBytes;
    uint64_t mLengthLow;   // message length in bytes
    uint64_t mLengthHigh;  // bytes beyond 2^64 (SHA-384/512 only)
    uint32_t mState32[8];
    uint64_t mState64[8];
    uint8_t mPending[128];
    unsigned mPendingBytes;
    uint8_t mDigest[64];
    std::string mDigestText;
};

class SHAHash : public IHash, public SimpleIObject {
public:
    // 160, 224, 256, 384 or 512; another count throws
    // InvalidArgumentException "bit_count must be one of: (160,224,256,384,512)".
    explicit SHAHash(int bitCount);

    int getDigestSize() override { return mBitCount / 8; }
    // Throws InvalidStateException "hash is not complete" before finish().
    void getDigest(byte* out) override;
    void reset() override;
    void update(const Buffer& data) override;
    void update(const void* data, int length) override;
    void finish() override;

private:
    int mBitCount;
    bool mComplete;
    ShaComputation mSha;
};

}  // namespace tovak
