// A set of 225 bits over board indices: the board's kind sets and every half
// cell of its neighbourhood grid are made of it. A value type.
//
// Loops over a set find the next set index above the current one before they
// visit the current one, so that a visit may clear its own bit, and a bit
// the visit sets above the next one is visited later in the same loop (see
// forEachIndex below).
#pragma once

#include <bit>
#include <cstdint>

namespace tovak::vantrel {

class Bitset {
public:
    static constexpr int N = 225;

    Bitset() { clear(); }

    void clear() {
        for (uint64_t& w : mWords) {
            w = 0;
        }
    }
    // An index above 224 logs the ASSERT "bitIndex<N" and changes nothing.
    void set(int i, bool value) {
        if (i < 0 || i >= N) {
            reportBadIndex();
            return;
        }
        const uint64_t bit = uint64_t(1) << (i % 64);
        if (value) {
            mWords[i / 64] |= bit;
        } else {
            mWords[i / 64] &= ~bit;
        }
    }
    // An index above 224 logs the ASSERT "bitIndex<N" and answers false.
    bool test(int i) const {
        if (i < 0 || i >= N) {
            reportBadIndex();
            return false;
        }
        return (mWords[i / 64] >> (i % 64)) & 1u;
    }
    // This set becomes the word-by-word AND of a and b.
    void intersect(const Bitset& a, const Bitset& b) {
        for (int w = 0; w < WORDS; ++w) {
            mWords[w] = a.mWords[w] & b.mWords[w];
        }
    }
    // The smallest set index >= i; -1 when there is none or i > 224.
    int findNext(int i) const {
        if (i < 0) {
            i = 0;
        }
        for (int w = i / 64; i < N && w < WORDS; ++w, i = w * 64) {
            const uint64_t above = mWords[w] >> (i % 64);
            if (above) {
                const int found = i + std::countr_zero(above);
                return found < N ? found : -1;
            }
        }
        return -1;
    }
    bool any() const {
        for (uint64_t w : mWords) {
            if (w) {
                return true;
            }
        }
        return false;
    }
    int count() const {
        int n = 0;
        for (uint64_t w : mWords) {
            n += std::popcount(w);
        }
        return n;
    }
    bool operator==(const Bitset& other) const = default;

private:
    // Logs the ASSERT "bitIndex<N".
    static void reportBadIndex();

    static constexpr int WORDS = (N + 63) / 64;
    uint64_t mWords[WORDS];
};

// Visits every set index in ascending order; the next index is found before
// the current one is visited.
template <class F>
void forEachIndex(const Bitset& set, F visit) {
    int i = set.findNext(0);
    while (i != -1) {
        const int next = set.findNext(i + 1);
        visit(i);
        i = next;
    }
}

}  // namespace tovak::vantrel
