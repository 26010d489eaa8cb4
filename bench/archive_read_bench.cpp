// Reads every entry of the archive named by VANTREL_BENCH_ARCHIVE through
// TdistFileSystem, as the game reads its data.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"

using namespace tovak;
using namespace tovak::io;

static void BM_ArchiveRead(benchmark::State& state) {
    const char* path = std::getenv("VANTREL_BENCH_ARCHIVE");
    if (!path) {
        state.SkipWithError("VANTREL_BENCH_ARCHIVE is not set");
        return;
    }
    // A 262144-byte (1 << 18) buffer, reused for every read of every entry.
    std::vector<char> piece(1 << 18);
    uint64_t plain = 0;
    for (auto _ : state) {
        // The archive is reopened in each iteration, so opening it and reading its entry list are
        // timed along with the reads.
        ref<TdistFileSystem> fs = openTdistFileSystem(ref<IStream>(new StdioFileStream(path, OpenMode::READ)), 0);
        plain = 0;
        for (const auto& item : fs->getEntries()) {
            ref<IStream> in = fs->open(tepath(item.first, &acceptAnyName), OpenMode::READ);
            for (;;) {
                int32_t n = in->read(piece.data(), int(piece.size()));
                // Only a negative count ends an entry; each non-negative count is added to the
                // total.
                if (n < 0) {
                    break;
                }
                plain += uint64_t(n);
            }
            in->close();
        }
        // Keeps the byte total from being optimised away.
        benchmark::DoNotOptimize(plain);
    }
    // With one iteration per repetition, this is the total bytes read in one full pass.
    state.counters["plain_bytes"] = double(plain);
}
// Five repetitions of one timed pass each, measured in wall-clock time.
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
    tovak::setLogFileName("/dev/null");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
