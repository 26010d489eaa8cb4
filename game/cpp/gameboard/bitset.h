// A set of 225 bits over board indices: the board's kind sets and every half
// cell of its neighbourhood grid are made of it. A value type. The tick tests
// and walks these sets thousands of times, so the small operations are
// inline.
//
// Loops over a set find the next set index above the current one before they
// visit the current one, so that a visit may clear its own bit:
//     for (int i = set.findNext(0); i != -1; ) { int next = set.findNext(i + 1); visit(i); i = next; }
// (see forEachIndex below, which does exactly that).
#pragma once

#include <cstdint>

namespace tovak::vantrel {

class Bitset {
public:
    // Held in 64-bit words: a whole set is four loads.
    typedef uint64_t Word;
    static constexpr int N = 225;
    static constexpr int BITS = 64;
    static constexpr int WORDS = 4;
    // The bits of the last word that stand for indices below N.
    static constexpr Word LAST_WORD_MASK = (Word(1) << (N - (WORDS - 1) * BITS)) - 1;

    // The word of index i (0..N-1) and its bit there; as unsigned
    // arithmetic, a shift and a mask.
    static constexpr int wordOf(int i) { return int(unsigned(i) / BITS); }
    static constexpr Word bitOf(int i) { return Word(1) << (unsigned(i) % BITS); }

    Bitset() { clear(); }
    // A set whose words are left as they are, for one that is written whole
    // before it is read (a query's result).
    struct Unset {};
    explicit Bitset(Unset) {}

    void clear() {
        for (Word& w : mWords) {
            w = 0;
        }
    }
    // An index above 224 logs the ASSERT "bitIndex<N" and changes nothing.
    void set(int i, bool value) {
        if (i < 0 || i >= N) {
            reportBadIndex();
            return;
        }
        const Word bit = bitOf(i);
        if (value) {
            mWords[wordOf(i)] |= bit;
        } else {
            mWords[wordOf(i)] &= ~bit;
        }
    }
    // An index above 224 logs the ASSERT "bitIndex<N" and answers false.
    bool test(int i) const {
        if (i < 0 || i >= N) {
            reportBadIndex();
            return false;
        }
        return (mWords[wordOf(i)] >> (i % BITS)) & 1u;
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
        if (i >= N) {
            return -1;
        }
        int w = wordOf(i);
        Word word = mWords[w] & (~Word(0) << (i % BITS));
        while (true) {
            if (word) {
                const int found = w * BITS + __builtin_ctzll(word);
                return found < N ? found : -1;
            }
            if (++w >= WORDS) {
                return -1;
            }
            word = mWords[w];
        }
    }
    bool any() const {
        Word all = 0;
        for (Word w : mWords) {
            all |= w;
        }
        return all != 0;
    }
    int count() const;
    bool operator==(const Bitset& other) const {
        Word differ = 0;
        for (int w = 0; w < WORDS; ++w) {
            differ |= mWords[w] ^ other.mWords[w];
        }
        return differ == 0;
    }

    // The set bits of word w that stand for indices 0..224.
    Word wordBelowN(int w) const { return w == WORDS - 1 ? mWords[w] & LAST_WORD_MASK : mWords[w]; }

    // Visits every set index in ascending order, word by word: for a set that
    // the visits do not change (a copy), the same walk as forEachIndex for
    // fewer instructions. Each word is read when the walk reaches it: a visit
    // that changes the word being walked is not seen in this walk, one that
    // changes a later word is.
    template <class F>
    void forEachSet(F visit) const {
        for (int w = 0; w < WORDS; ++w) {
            for (Word bits = wordBelowN(w); bits; bits &= bits - 1) {
                visit(w * BITS + __builtin_ctzll(bits));
            }
        }
    }

    // Logs the ASSERT "bitIndex<N".
    [[gnu::cold, gnu::noinline]] static void reportBadIndex();

    Word mWords[WORDS];
};

// Visits every set index in ascending order; the next index is found before
// the current one is visited, so the visit may clear its own bit, and a
// higher bit that the visit sets (beyond the next one) is visited later in the
// same walk.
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
