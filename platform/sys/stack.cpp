#include "platform/sys/stack.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <vector>

namespace platform::sys {

int captureStack(uintptr_t* out, int max, int skip) {
    if (max <= 0) {
        return 0;
    }
    if (skip < 0) {
        skip = 0;
    }
    const int want = max + skip + 1;
    std::vector<void*> frames(static_cast<size_t>(want));
    int n = backtrace(frames.data(), want);
    int stored = 0;
    for (int i = skip + 1; i < n && stored < max; ++i) {
        out[stored++] = reinterpret_cast<uintptr_t>(frames[size_t(i)]);
    }
    return stored;
}

namespace {

std::string baseName(const char* path) {
    if (!path) {
        return std::string();
    }
    const char* slash = std::strrchr(path, '/');
    return std::string(slash ? slash + 1 : path);
}

std::string demangle(const char* name) {
    if (!name) {
        return std::string();
    }
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !text) {
        return std::string(name);
    }
    std::string result(text);
    std::free(text);
    return result;
}

}  // namespace

ResolvedAddress resolveAddress(uintptr_t address) {
    ResolvedAddress r;
    if (address == 0) {
        return r;
    }
    Dl_info info;
    std::memset(&info, 0, sizeof info);
    // A return address points after the call; look up the call itself.
    void* probe = reinterpret_cast<void*>(address - 1);
    if (dladdr(probe, &info) == 0) {
        return r;
    }
    r.module = baseName(info.dli_fname);
    r.offset = uint32_t(address - reinterpret_cast<uintptr_t>(info.dli_fbase));
    r.symbol = demangle(info.dli_sname);
    return r;
}

}  // namespace platform::sys
