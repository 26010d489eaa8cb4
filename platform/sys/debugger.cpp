/*
 * Detects a tracer by reading TracerPid from /proc/self/status, and breaks into it by raising
 * SIGTRAP.
 */
#include "platform/sys/debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::sys {

bool isDebuggerPresent() {
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f) {
        return false;
    }
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // A nonzero pid means another process traces this one; a missing file or field counts
            // as untraced.
            traced = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(f);
    return traced;
}

void debugBreak() {
    std::raise(SIGTRAP);
}

}  // namespace platform::sys
