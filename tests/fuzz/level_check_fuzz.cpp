// vantrel-board check: the authoring check of a level text, any bytes, line
// by line through the game's parser and then across the whole set. What it
// finds wrong comes back as messages; a set the parser refuses as a whole
// after its lines passed one by one is refused with InvalidArgumentException.
// Seeds are the level text target's (seeds/level_text).
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"
#include "tools/board/level_tools.h"

VANTREL_FUZZ_TARGET(data, size) {
    try {
        const std::vector<tovak::vantrel::board_runner::LevelProblem> problems =
            tovak::vantrel::board_runner::checkLevelText(vantrel_fuzz::textOf(data, size), std::nullopt);
        for (const auto& problem : problems) {
            if (problem.what.empty()) {
                __builtin_trap();  // every problem is told
            }
        }
    } catch (const tovak::InvalidArgumentException&) {
    }
}
