// The part of every fuzz target that is not its reader: the process set-up
// before the first input, and writing the target's seeds on request.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/log.h"

// A target without seeds of its own has only the committed ones.
__attribute__((weak)) void vantrel_fuzz::writeSeeds(vantrel_fuzz::Seeds&) {}

namespace {

int writeSeedsTo(const std::string& dir) {
    vantrel_fuzz::Seeds seeds;
    vantrel_fuzz::writeSeeds(seeds);
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot create '%s': %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    for (const auto& file : seeds.files()) {
        const std::string path = dir + "/" + file.first;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(file.second.data(), 1, file.second.size(), out) != file.second.size() ||
            std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Readers log what they reject; at thousands of inputs a second that is
    // only noise, and the fuzzer's own report goes to the error stream.
    tovak::setLogFileName("/dev/null");
    tovak::setLogToConsole(false);
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        const char* flag = "-write_seeds=";
        if (std::strncmp(arg, flag, std::strlen(flag)) == 0) {
            std::exit(writeSeedsTo(arg + std::strlen(flag)));
        }
    }
    return 0;
}
