/*
 * Turns hardware fault signals into FaultInfo records for one process-wide FaultHandler.
 * setFaultHandler stores the handler and installs onFault for the four signals, once. Each thread
 * then opts in through enableFaultHandlingForThisThread, which gives it its own alternate stack.
 * onFault fills the thread's FaultInfo with a code, addresses, a stack-overflow guess and a
 * backtrace, then calls the handler. It falls back to the default action when the thread is not
 * enabled, no handler is set, or the fault recurs inside the handler.
 */
#include "platform/sys/fault_signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform::sys {

namespace {

constexpr size_t ALT_STACK_SIZE = 256 * 1024;
const int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Atomic because onFault reads it on any thread while setFaultHandler may replace it.
std::atomic<FaultHandler> gHandler{nullptr};
std::once_flag gInstallOnce;
// Load base of the object holding this code, found once in installActions and compared with each
// fault's pc.
uintptr_t gProgramBase = 0;

thread_local bool tEnabled = false;
// Set while the handler runs on this thread, so a second fault there takes the default action
// instead of recursing. leaveFaultHandler clears it before a throw leaves the handler.
thread_local bool tInHandler = false;
// The thread's alternate signal stack, unmapped when the thread ends.
struct AltStack {
    void* memory = nullptr;
    // Disables the alternate stack before unmapping it, so a signal arriving later on this thread
    // cannot land on freed memory.
    ~AltStack() {
        if (memory) {
            stack_t ss;
            std::memset(&ss, 0, sizeof ss);
            ss.ss_flags = SS_DISABLE;
            sigaltstack(&ss, nullptr);
            munmap(memory, ALT_STACK_SIZE);
        }
    }
};
thread_local AltStack tAltStack;
// Filled by onFault and passed to the handler by reference; each fault on a thread overwrites the
// previous record.
thread_local FaultInfo tInfo;

// Maps a signal and its si_code to the code stored in FaultInfo. SIGFPE codes not listed share one
// default value, and signals other than the four give 0.
uint32_t codeFor(int sig, int siCode) {
    switch (sig) {
    case SIGSEGV:
        return 0xC0000005u;
    case SIGBUS:
        return siCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;
        }
    default:
        return 0;
    }
}

// Uses dladdr to find the load base of the object containing pc; returns 0 when no loaded object
// contains it.
uintptr_t moduleBase(uintptr_t pc) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(pc), &info) == 0) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// Resets the action to SIG_DFL for the whole process.
void restoreDefault(int sig) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigaction(sig, &sa, nullptr);
}

// Runs on the alternate stack (SA_ONSTACK). SA_NODEFER lets a fault inside the handler be
// delivered at once, where tInHandler sends it to the default action.
void onFault(int sig, siginfo_t* si, void* ucv) {
    FaultHandler handler = gHandler.load();
    if (!tEnabled || !handler || tInHandler) {
        // Returning re-executes the faulting instruction under the default
        // action, which ends the process with the right signal.
        restoreDefault(sig);
        return;
    }
    tInHandler = true;
    auto* uc = static_cast<ucontext_t*>(ucv);
    FaultInfo& info = tInfo;
    info.code = codeFor(sig, si->si_code);
    info.pc = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    info.address = reinterpret_cast<uintptr_t>(si->si_addr);
    const uintptr_t sp = uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
    // A SIGSEGV counts as overflow when its data address lies within 64 KiB either side of the
    // stack pointer; sp 0x7000 and address 0x6ff8 qualify. A null address never does.
    info.stackOverflow = sig == SIGSEGV && info.address != 0 &&
                         info.address + 65536 > sp && info.address < sp + 65536;
    if (info.stackOverflow) {
        info.code = 0xC00000FDu;
    }
    // True only when pc lies in the same loaded object as this code.
    info.inInstrumentedCode = gProgramBase != 0 && moduleBase(info.pc) == gProgramBase;

    // Walk through the signal frame; keep the frames from the faulting pc on.
    void* raw[FAULT_MAX_FRAMES];
    // On a suspected overflow no backtrace is taken, so frames then hold only the pc.
    int n = info.stackOverflow ? 0 : backtrace(raw, FAULT_MAX_FRAMES);
    int first = -1;
    // Frames before the one matching pc belong to the handler and the signal frame and are
    // skipped.
    for (int i = 0; i < n; ++i) {
        if (reinterpret_cast<uintptr_t>(raw[i]) == info.pc) {
            first = i;
            break;
        }
    }
    info.frameCount = 0;
    if (first < 0) {
        info.frames[info.frameCount++] = info.pc;
    } else {
        for (int i = first; i < n; ++i) {
            info.frames[info.frameCount++] = reinterpret_cast<uintptr_t>(raw[i]);
        }
    }
    handler(info);
    // The handler chose not to throw: take the default action.
    tInHandler = false;
    // The reset is process-wide, so the re-executed instruction ends the process with this signal.
    restoreDefault(sig);
}

void installActions() {
    // backtrace() loads the unwinder on first use; do that outside a handler.
    void* warm[4];
    backtrace(warm, 4);
    // Taking the address of a function in this file locates this program's own module.
    gProgramBase = moduleBase(reinterpret_cast<uintptr_t>(&installActions));
    for (int sig : FAULT_SIGNALS) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = &onFault;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

// The handler may be replaced at any time; the actions are installed only on the first call.
void setFaultHandler(FaultHandler handler) {
    gHandler.store(handler);
    std::call_once(gInstallOnce, installActions);
}

// Returns without enabling when the stack cannot be mapped or installed, which
// faultHandlingEnabledForThisThread then reports. A stack mapped by an earlier call is reused.
void enableFaultHandlingForThisThread() {
    if (tEnabled) {
        return;
    }
    if (!tAltStack.memory) {
        void* mem = mmap(nullptr, ALT_STACK_SIZE, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) {
            return;
        }
        tAltStack.memory = mem;
    }
    stack_t ss;
    std::memset(&ss, 0, sizeof ss);
    ss.ss_sp = tAltStack.memory;
    ss.ss_size = ALT_STACK_SIZE;
    if (sigaltstack(&ss, nullptr) != 0) {
        return;
    }
    tEnabled = true;
}

bool faultHandlingEnabledForThisThread() { return tEnabled; }

void leaveFaultHandler() { tInHandler = false; }

}  // namespace platform::sys
