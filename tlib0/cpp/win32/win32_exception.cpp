/*
 * Turns system error codes, errno values, COM results, console events and hardware faults into the
 * program's exception types, each with a formatted message. It also turns captured return
 * addresses into printable frames. installSETranslator registers translateFault for the calling
 * thread. A fault then either throws Win32SEHException carrying the fault's frames, or logs those
 * frames through lookupFrame and formatFrame and aborts. The names in fault and console messages
 * come from the two tables, searched by nameIn.
 */
#include "tlib0/cpp/win32/win32_exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sys/fault_signals.h"
#include "platform/sys/last_error.h"
#include "platform/sys/stack.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {

namespace {

// The names are string literals, so the pointers nameIn returns stay valid for the whole process.
struct CodeName {
    uint32_t code;
    const char* name;
};

const CodeName SEH_NAMES[] = {
    {0x40010005u, "DBG_CONTROL_C"},
    {0x40010008u, "DBG_CONTROL_BREAK"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
};

const CodeName CONSOLE_NAMES[] = {
    {0, "CTRL_C_EVENT"},
    {1, "CTRL_BREAK_EVENT"},
    {2, "CTRL_CLOSE_EVENT"},
    {5, "CTRL_LOGOFF_EVENT"},
    {6, "CTRL_SHUTDOWN_EVENT"},
};

// Linear search returning the first matching row, e.g. 0xC0000094 gives
// EXCEPTION_INT_DIVIDE_BY_ZERO; a code in no row gives <UNKNOWN>. N comes from the array type, so
// only real arrays are accepted.
template <size_t N>
const char* nameIn(const CodeName (&table)[N], uint32_t code) {
    for (const CodeName& c : table) {
        if (c.code == code) {
            return c.name;
        }
    }
    return "<UNKNOWN>";
}

void translateFault(const platform::sys::FaultInfo& info) {
    // For 0xC0000005 this gives "0xc0000005 EXCEPTION_ACCESS_VIOLATION": %08x pads to eight
    // lowercase hex digits.
    std::string message = formatString("0x%08x %s", info.code, structuredExceptionName(info.code));
    if (info.inInstrumentedCode && !info.stackOverflow) {
        Win32SEHException e(message);
        // The trace comes from the fault record, not a new capture, so it shows the faulting
        // context rather than this handler.
        e.setStackTrace(info.frames, info.frameCount);
        platform::sys::leaveFaultHandler();
        throw e;
    }
    // Unwinding from here would run through code that was not built to be
    // unwound from a fault: report and end the process instead.
    TE_LOG(CRITICAL)("%s", message.c_str());
    // Logs from the last stored frame down to index 0; with frameCount 0 only the message is
    // logged.
    for (int i = info.frameCount; i-- > 0;) {
        TE_LOG(CRITICAL)("    at %s", formatFrame(lookupFrame(info.frames[i])).c_str());
    }
    std::abort();
}

}  // namespace

void clearLastError() { platform::sys::setLastError(0); }

void checkLastError() {
    int code = platform::sys::lastError();
    if (code == 0) {
        return;
    }
    std::string text = platform::sys::errorText(code);
    if (text.empty()) {
        throw Win32Exception(formatString("Win32 exception: %d", code));
    }
    throw Win32Exception(formatString("Win32 exception: %d '%s'", code, text.c_str()));
}

void throwComError(uint32_t result) {
    // Result codes carry no system text on this platform.
    throw Win32COMException(formatString("Win32 COM exception: 0x%08x", result));
}

void throwPosixError(int error) {
    if (error == 0) {
        return;
    }
    throw PosixException(formatString("Posix exception: %d '%s'", error, std::strerror(error)));
}

void checkErrno() { throwPosixError(errno); }

void throwConsoleException(uint32_t event) {
    throw Win32ConsoleException(formatString("0x%08x %s", event, consoleEventName(event)));
}

const char* structuredExceptionName(uint32_t code) { return nameIn(SEH_NAMES, code); }

const char* consoleEventName(uint32_t event) { return nameIn(CONSOLE_NAMES, event); }

// The handler is registered before this thread's fault handling is turned on. Each thread that
// wants translation must call this itself, as runThreadFunction does.
void installSETranslator() {
    platform::sys::setFaultHandler(&translateFault);
    platform::sys::enableFaultHandlingForThisThread();
}

// Zero or negative max stores nothing and skips the platform call; the skip of 1 leaves out this
// function's own frame.
int captureCurrentStack(uintptr_t* out, int max) {
    if (max <= 0) {
        return 0;
    }
    return platform::sys::captureStack(out, max, 1);
}

// The extra 1 leaves out walkStack itself, so skip counts frames above it.
int walkStack(uintptr_t* out, int max, int skip) {
    if (max <= 0) {
        return 0;
    }
    return platform::sys::captureStack(out, max, skip + 1);
}

ResolvedFrame lookupFrame(uintptr_t address) {
    platform::sys::ResolvedAddress r = platform::sys::resolveAddress(address);
    ResolvedFrame f;
    f.module = r.module.substr(0, 255);
    f.offset = r.offset;
    f.file = r.file.substr(0, 255);
    f.line = r.line;
    f.symbol = r.symbol.substr(0, 255);
    return f;
}

std::string formatFrame(const ResolvedFrame& frame) {
    std::string text;
    if (!frame.symbol.empty()) {
        text = formatString("%s ", frame.symbol.c_str());
    }
    if (!frame.file.empty()) {
        text += formatString("(%s:%d)", frame.file.c_str(), frame.line);
    } else if (!frame.module.empty()) {
        text += formatString("(%s+0x%x)", frame.module.c_str(), frame.offset);
    } else {
        text += "(<unknown>)";
    }
    return text;
}

}  // namespace tovak
