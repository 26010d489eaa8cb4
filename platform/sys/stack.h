// Capturing the calling thread's return addresses and resolving an address
// to its module, offset, symbol and (where the build has them) file and line.
#pragma once

#include <cstdint>
#include <string>

namespace platform::sys {

// Stores at most `max` return addresses of the calling thread, innermost
// first, after skipping `skip` frames besides this function's own. Returns the
// number stored.
int captureStack(uintptr_t* out, int max, int skip);

struct ResolvedAddress {
    std::string module;    // file name of the module holding the address
    uint32_t offset = 0;   // address minus the module's load address
    std::string file;      // source file, empty when unknown
    int line = 0;          // source line, 0 when unknown
    std::string symbol;    // demangled symbol name, empty when unknown
};

// Resolves a return address (the address itself or the call just before it).
ResolvedAddress resolveAddress(uintptr_t address);

}  // namespace platform::sys
