// What every fuzz target shares. A target is one source file:
//
//     #include "tests/fuzz/fuzz_support.h"
//
//     VANTREL_FUZZ_TARGET(data, size) {
//         try {
//             readTheThing(vantrel_fuzz::streamOf(data, size));
//         } catch (const tovak::Exception&) {
//             // the reader's documented answer to bad input
//         }
//     }
//
//     // Optional: the seed corpus, made with the project's own writers.
//     VANTREL_FUZZ_SEEDS(seeds) {
//         seeds.add("small", writeTheThing(...));
//     }
//
// and one line in tests/fuzz/CMakeLists.txt. Exceptions a reader does not
// promise (std::bad_alloc, std::length_error, anything else) are left to
// escape: they end the run and the fuzzer reports them, as it reports
// crashes, leaks, timeouts and allocations above its limit.
//
// The build runs each target once as `fuzz_NAME -write_seeds=DIR` to write
// its seeds; committed seeds in tests/fuzz/seeds/NAME are used as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/iobject.h"

namespace vantrel_fuzz {

// The seed files of one target, by file name.
class Seeds {
public:
    void add(const std::string& name, const std::string& bytes) { mFiles.emplace_back(name, bytes); }
    void add(const std::string& name, const std::vector<uint8_t>& bytes) {
        mFiles.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    }
    const std::vector<std::pair<std::string, std::string>>& files() const { return mFiles; }

private:
    std::vector<std::pair<std::string, std::string>> mFiles;
};

// Defined by a target that has seeds of its own (see VANTREL_FUZZ_SEEDS).
void writeSeeds(Seeds& seeds);

// A readable stream over a copy of the input.
inline tovak::ref<tovak::io::IStream> streamOf(const uint8_t* data, size_t size) {
    tovak::ref<tovak::Buffer> buffer(new tovak::Buffer(unsigned(size)));
    if (size) {
        std::copy(data, data + size, buffer->data);
    }
    return tovak::ref<tovak::io::IStream>(new tovak::io::BufferInputStream(buffer));
}

inline std::string textOf(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace vantrel_fuzz

#define VANTREL_FUZZ_TARGET(data, size)                                                  \
    static void vantrelFuzzOneInput(const uint8_t* data, size_t size);                   \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {            \
        vantrelFuzzOneInput(data, size);                                                 \
        return 0;                                                                        \
    }                                                                                    \
    static void vantrelFuzzOneInput(const uint8_t* data, size_t size)

#define VANTREL_FUZZ_SEEDS(seeds) void vantrel_fuzz::writeSeeds(vantrel_fuzz::Seeds& seeds)
