// vantrel-board's script parser: any text, read into frame-ordered events or
// refused with ScriptException naming the line. Seeds are the replay
// solutions of the board tests and the committed ones (seeds/board_script).
#include "tests/fuzz/fuzz_support.h"
#include "tools/board/board_runner.h"

VANTREL_FUZZ_TARGET(data, size) {
    try {
        tovak::vantrel::board_runner::Script script =
            tovak::vantrel::board_runner::parseScript(vantrel_fuzz::textOf(data, size));
        int frame = 0;
        for (const auto& event : script.events) {
            if (event.frame < frame) {
                __builtin_trap();  // the events are in frame order
            }
            frame = event.frame;
        }
    } catch (const tovak::vantrel::board_runner::ScriptException&) {
    }
}
