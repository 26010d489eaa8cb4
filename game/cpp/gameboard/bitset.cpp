/*
 * Out-of-line body of the index check's failure report, logging an ASSERT through the file logger.
 */
#include "game/cpp/gameboard/bitset.h"

#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

void Bitset::reportBadIndex() {
    ::tovak::detail::failedCheck(g_fileLogger, LogLevel::ASSERT, __LINE__, "%s", "bitIndex<N");
}

}  // namespace tovak::vantrel
