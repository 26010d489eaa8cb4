// The level data text ("distdata/leveldata.txt"): any bytes, parsed into a
// level set or refused with InvalidArgumentException; the set's statistics
// are made as the menu makes them. Seeds are committed (seeds/level_text).
#include "game/cpp/io/level_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

VANTREL_FUZZ_TARGET(data, size) {
    try {
        tovak::ref<tovak::vantrel::LevelData> levels = tovak::vantrel::parseLevelDataText(vantrel_fuzz::textOf(data, size));
        (void)levels->makeStatistics(tovak::vantrel::CompletionData(), tovak::vantrel::CompletionData());
    } catch (const tovak::InvalidArgumentException&) {
    }
}
