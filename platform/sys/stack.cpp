/*
 * Captures the calling thread's return addresses and turns one address into module, offset, symbol
 * and, where the line tables allow, source file and line. captureStack asks backtrace for enough
 * frames to drop its own frame and the requested skip, then copies the rest. resolveAddress asks
 * dladdr for the module and symbol, demangles the name, and then asks one process-wide LineTables
 * for the file and line. LineTables keeps a single libdwfl session over this process's modules
 * behind a mutex. It rebuilds that session when an address lies in no module it knows.
 */
#include "platform/sys/stack.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform::sys {

int captureStack(uintptr_t* out, int max, int skip) {
    if (max <= 0) {
        return 0;
    }
    if (skip < 0) {
        skip = 0;
    }
    // The extra frame is captureStack's own; e.g. max 4 and skip 2 ask for 7 frames and copy from
    // index 3 on, at most 4 of them.
    const int want = max + skip + 1;
    std::vector<void*> frames(static_cast<size_t>(want));
    int n = backtrace(frames.data(), want);
    int stored = 0;
    // When backtrace returns no more than skip + 1 frames, nothing is stored and 0 is returned.
    for (int i = skip + 1; i < n && stored < max; ++i) {
        out[stored++] = reinterpret_cast<uintptr_t>(frames[size_t(i)]);
    }
    return stored;
}

namespace {

// Keeps what follows the last slash, or the whole path when there is none, e.g.
// "/usr/lib/libm.so.6" gives "libm.so.6"; null gives an empty string.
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
    // With a null buffer the result is allocated by the library; a nonzero status (a plain C name
    // such as "main") falls back to the name unchanged.
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !text) {
        return std::string(name);
    }
    std::string result(text);
    std::free(text);
    return result;
}

// Source files and lines come from the DWARF line tables of the loaded
// modules. The module list is read again when an address falls outside every
// module seen so far (a library loaded later).
int noSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word,
                        char**) {
    // Returning -1 reports that no separate debug file was found, so only the module file itself
    // is read.
    return -1;
}

// Owns at most one Dwfl session (mDwfl), ended by report() before it builds the next one.
class LineTables {
public:
    bool lookup(uintptr_t address, std::string& file, int& line) {
        std::lock_guard<std::mutex> guard(mLock);
        // Attempt 0 uses the current session, or builds one if there is none; attempt 1 rebuilds
        // the module list when the address lay in no module, e.g. a library opened after the first
        // report; if it still lies in none, the loop ends with false.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!mDwfl || attempt == 1) {
                report();
            }
            if (!mDwfl) {
                return false;
            }
            Dwfl_Module* module = dwfl_addrmodule(mDwfl, Dwarf_Addr(address));
            if (!module) {
                continue;
            }
            // A known module without a line record for the address gives false at once; a rebuild
            // would not change that.
            Dwfl_Line* l = dwfl_module_getsrc(module, Dwarf_Addr(address));
            if (!l) {
                return false;
            }
            int lineNumber = 0;
            const char* name = dwfl_lineinfo(l, nullptr, &lineNumber, nullptr, nullptr, nullptr);
            if (!name) {
                return false;
            }
            // The name is copied because it belongs to the session, which a later report() ends.
            file = name;
            line = lineNumber;
            return true;
        }
        return false;
    }

private:
    // On any failure mDwfl stays null, so the next lookup tries the whole report again.
    void report() {
        if (mDwfl) {
            dwfl_end(mDwfl);
            mDwfl = nullptr;
        }
        // Only the line tables inside the modules themselves are read: no
        // separate debug files and never a download.
        static char* debuginfoPath = nullptr;
        static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, &noSeparateDebugInfo, nullptr,
                                                 &debuginfoPath};
        Dwfl* dwfl = dwfl_begin(&callbacks);
        if (!dwfl) {
            return;
        }
        if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
            dwfl_end(dwfl);
            return;
        }
        mDwfl = dwfl;
    }

    // Serialises lookups, since one thread may end and rebuild the session that another is using.
    std::mutex mLock;
    Dwfl* mDwfl = nullptr;
};

LineTables& lineTables() {
    // Allocated once and never deleted, so lookups made while the program is exiting still find
    // it.
    static LineTables* tables = new LineTables;
    return *tables;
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
    // Measured from the return address itself, truncated to 32 bits; e.g. base 0x7f0000000000 and
    // address 0x7f0000001234 give 0x1234.
    r.offset = uint32_t(address - reinterpret_cast<uintptr_t>(info.dli_fbase));
    r.symbol = demangle(info.dli_sname);
    lineTables().lookup(address - 1, r.file, r.line);
    return r;
}

}  // namespace platform::sys
