// The completion records and the gold records ("completion.bin" once
// decrypted, "completion.dat", "distdata/gc.dat"): one reader, any bytes; the
// records read are merged as a new result is.
#include "game/cpp/io/completion_data.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

using namespace tovak::vantrel;

VANTREL_FUZZ_TARGET(data, size) {
    try {
        CompletionData records = readCompletionData(vantrel_fuzz::streamOf(data, size));
        if (!records.empty()) {
            addCompletionEntry(records, records.begin()->second);
        }
        (void)formatCompletionData(records);
    } catch (const tovak::ParseException&) {
    } catch (const tovak::InvalidArgumentException&) {
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    CompletionData records;
    const char* names[] = {"Ada", "", "abcdefghijklmnopqrstuvwxyz", "O'Brien & <Co>"};
    for (int i = 0; i < 4; ++i) {
        BoardCompletionEntry e(i < 2 ? "meadow.start" : "cave.b2");
        e.move_count = uint32_t(10 + i);
        e.game_frames = uint32_t(400 * (i + 1));
        e.player_name = names[i];
        addCompletionEntry(records, e);
    }
    seeds.add("completion.dat", formatCompletionData(records));
    seeds.add("empty.dat", formatCompletionData(CompletionData()));
}
