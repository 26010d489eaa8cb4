// TdistHash, the archive's hash (SHA-1, 20-byte digest), and the derivation
// of key bytes from a text with it.
#pragma once

#include <string>

#include "tlib0/cpp/hash.h"
#include "tlib0/cpp/hash_sha.h"

namespace tovak {

class TdistHash : public IHash, public SimpleIObject {
public:
    static constexpr int HASH_SIZE = 20;

    TdistHash();

    int getDigestSize() override;
    void getDigest(byte* out) override { mHash->getDigest(out); }
    void reset() override { mHash->reset(); }
    void update(const Buffer& data) override { mHash->update(data); }
    void update(const void* data, int length) override { mHash->update(data, length); }
    void finish() override { mHash->finish(); }

private:
    ref<SHAHash> mHash;
};

// n bytes from the TdistHash of the text's characters: byte i is digest byte
// i mod 20.
void deriveKeyBytes(const std::string& text, byte* out, unsigned n);

}  // namespace tovak
