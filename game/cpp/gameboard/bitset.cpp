#include "game/cpp/gameboard/bitset.h"

#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

void Bitset::reportBadIndex() {
    ::tovak::detail::failedCheck(g_fileLogger, LogLevel::ASSERT, __LINE__, "%s", "bitIndex<N");
}

int Bitset::count() const {
    int n = 0;
    for (Word w : mWords) {
        n += __builtin_popcountll(w);
    }
    return n;
}

}  // namespace tovak::vantrel
