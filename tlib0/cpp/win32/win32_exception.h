// System errors as exceptions, the translation of hardware faults into
// Win32SEHException, and the stack capture and symbol lookup behind every
// exception's stack.
#pragma once

#include <cstdint>
#include <string>

#include "tlib0/cpp/exception.h"

namespace tovak {

// Reads the thread's last system error (errno); 0 returns, anything else
// throws Win32Exception "Win32 exception: %d '%s'" (or "Win32 exception: %d"
// when the system has no text). Callers clear the error before the call.
void checkLastError();
void clearLastError();
[[noreturn]] void throwComError(uint32_t result);
// 0 returns; otherwise PosixException "Posix exception: %d '%s'".
void throwPosixError(int error);
void checkErrno();
[[noreturn]] void throwConsoleException(uint32_t event);

// "EXCEPTION_ACCESS_VIOLATION" for 0xC0000005 and so on; "<UNKNOWN>" else.
const char* structuredExceptionName(uint32_t code);
// "CTRL_C_EVENT" for 0 and so on; "<UNKNOWN>" else.
const char* consoleEventName(uint32_t event);

// Lets the calling thread's hardware faults arrive as Win32SEHException with
// the message "0x%08x %s" and the faulting context's stack. A fault in this
// program's own code is thrown from the point of the fault (the code is built
// for it); a fault elsewhere (in a library, or a stack overflow) cannot be
// unwound safely, so it is logged with its stack and the process aborts.
void installSETranslator();

struct ResolvedFrame {
    std::string module;
    uint32_t offset = 0;
    std::string file;
    int line = 0;
    std::string symbol;
};

// The calling thread's return addresses, innermost first, without the
// capture's own frame; the number stored (0 when max is 0).
int captureCurrentStack(uintptr_t* out, int max);
int walkStack(uintptr_t* out, int max, int skip);
ResolvedFrame lookupFrame(uintptr_t address);
// "symbol (file:line)", "symbol (module+0xoffset)" or "(<unknown>)".
std::string formatFrame(const ResolvedFrame& frame);

}  // namespace tovak
