// Hashes the file named by VANTREL_BENCH_SHA_FILE with SHAHash, read from the
// page cache through StdioFileStream in the 64 KiB pieces of hashStream, as
// the baseline tools read it. VANTREL_BENCH_SHA_PORTABLE=1 measures the
// portable block functions instead of the processor's SHA instructions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tlib0/cpp/hash_sha.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/log.h"

using namespace tovak;
using namespace tovak::io;

namespace {

void hashFile(benchmark::State& state, int bits) {
    const char* path = std::getenv("VANTREL_BENCH_SHA_FILE");
    if (!path) {
        state.SkipWithError("VANTREL_BENCH_SHA_FILE is not set");
        return;
    }
    byte digest[64];
    for (auto _ : state) {
        StdioFileStream in(path, OpenMode::READ);
        SHAHash hash(bits);
        hashStream(hash, in);
        hash.finish();
        hash.getDigest(digest);
        benchmark::DoNotOptimize(digest);
        in.close();
    }
}

void BM_Sha1(benchmark::State& state) { hashFile(state, 160); }
void BM_Sha256(benchmark::State& state) { hashFile(state, 256); }

}  // namespace

BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
    tovak::setLogFileName("/dev/null");
    const char* portable = std::getenv("VANTREL_BENCH_SHA_PORTABLE");
    if (portable && std::string(portable) == "1") {
        ShaComputation::setUseProcessorInstructions(false);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
