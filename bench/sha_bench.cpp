// Hashes the file named by VANTREL_BENCH_SHA_FILE (read into memory first)
// with SHAHash, in 64 KiB updates. VANTREL_BENCH_SHA_PORTABLE=1 measures the
// portable block functions instead of the processor's SHA instructions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tlib0/cpp/hash_sha.h"
#include "tlib0/cpp/log.h"

using namespace tovak;

namespace {

const std::string& data() {
    static const std::string bytes = [] {
        const char* path = std::getenv("VANTREL_BENCH_SHA_FILE");
        std::string s;
        if (path) {
            std::ifstream in(path, std::ios::binary);
            s.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return s;
    }();
    return bytes;
}

void hashAll(benchmark::State& state, int bits) {
    const std::string& bytes = data();
    if (bytes.empty()) {
        state.SkipWithError("VANTREL_BENCH_SHA_FILE is not set or empty");
        return;
    }
    byte digest[64];
    for (auto _ : state) {
        SHAHash hash(bits);
        for (size_t i = 0; i < bytes.size(); i += 65536) {
            hash.update(bytes.data() + i, int(std::min<size_t>(65536, bytes.size() - i)));
        }
        hash.finish();
        hash.getDigest(digest);
        benchmark::DoNotOptimize(digest);
    }
}

void BM_Sha1(benchmark::State& state) { hashAll(state, 160); }
void BM_Sha256(benchmark::State& state) { hashAll(state, 256); }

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
