#include "game/cpp/gameboard/bitset.h"

#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

void Bitset::reportBadIndex() {
    ::tovak::detail::failedCheck(g_fileLogger, LogLevel::ASSERT, __LINE__, "%s", "bitIndex<N");
}

// The build targets plain x86-64, without the popcount instruction, where
// the builtin is a library call a word: the bits are summed in the lanes of
// the words instead, the four words' byte sums (at most 32 a byte) added
// before one multiplication adds the bytes.
int Bitset::count() const {
    constexpr Word ONES = ~Word(0) / 3;        // 0x5555...
    constexpr Word TWOS = ~Word(0) / 5;        // 0x3333...
    constexpr Word NIBBLES = ~Word(0) / 17;    // 0x0f0f...
    constexpr Word BYTES = ~Word(0) / 255;     // 0x0101...
    Word bytes = 0;
    for (Word w : mWords) {
        w -= (w >> 1) & ONES;
        w = (w & TWOS) + ((w >> 2) & TWOS);
        bytes += (w + (w >> 4)) & NIBBLES;
    }
    return int((bytes * BYTES) >> 56);
}

}  // namespace tovak::vantrel
