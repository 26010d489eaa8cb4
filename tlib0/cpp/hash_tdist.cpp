/*
 * TdistHash forwards each IHash call to a 160-bit SHAHash, and deriveKeyBytes repeats that hash's
 * digest of a text to fill n bytes.
 */
#include "tlib0/cpp/hash_tdist.h"

#include "tlib0/cpp/log.h"

namespace tovak {

TdistHash::TdistHash() : mHash(new SHAHash(160)) { mHash->reset(); }

int TdistHash::getDigestSize() {
    TE_ASSERT(mHash->getDigestSize() == HASH_SIZE);
    return HASH_SIZE;
}

void deriveKeyBytes(const std::string& text, byte* out, unsigned n) {
    TdistHash hash;
    hash.update(text.data(), int(text.size()));
    hash.finish();
    byte digest[TdistHash::HASH_SIZE];
    hash.getDigest(digest);
    for (unsigned i = 0; i < n; ++i) {
        // With n = 25, out gets digest bytes 0 to 19, then digest bytes 0 to 4 again.
        out[i] = digest[i % TdistHash::HASH_SIZE];
    }
}

}  // namespace tovak
