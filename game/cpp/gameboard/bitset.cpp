#include "game/cpp/gameboard/bitset.h"

#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

namespace {
void reportBadIndex() { ::tovak::detail::failedCheck(g_fileLogger, LogLevel::ASSERT, __LINE__, "%s", "bitIndex<N"); }
}  // namespace

void Bitset::set(int i, bool value) {
    if (i < 0 || i >= N) {
        reportBadIndex();
        return;
    }
    const uint32_t bit = 1u << (i % 32);
    if (value) {
        mWords[i / 32] |= bit;
    } else {
        mWords[i / 32] &= ~bit;
    }
}

bool Bitset::test(int i) const {
    if (i < 0 || i >= N) {
        reportBadIndex();
        return false;
    }
    return (mWords[i / 32] >> (i % 32)) & 1u;
}

void Bitset::intersect(const Bitset& a, const Bitset& b) {
    for (int w = 0; w < WORDS; ++w) {
        mWords[w] = a.mWords[w] & b.mWords[w];
    }
}

int Bitset::findNext(int i) const {
    if (i < 0) {
        i = 0;
    }
    if (i >= N) {
        return -1;
    }
    int w = i / 32;
    uint32_t word = mWords[w] & (~0u << (i % 32));
    while (true) {
        if (word) {
            const int found = w * 32 + __builtin_ctz(word);
            return found < N ? found : -1;
        }
        if (++w >= WORDS) {
            return -1;
        }
        word = mWords[w];
    }
}

bool Bitset::any() const {
    for (uint32_t w : mWords) {
        if (w) {
            return true;
        }
    }
    return false;
}

int Bitset::count() const {
    int n = 0;
    for (uint32_t w : mWords) {
        n += __builtin_popcount(w);
    }
    return n;
}

}  // namespace tovak::vantrel
