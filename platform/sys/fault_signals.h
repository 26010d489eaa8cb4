// Hardware faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) delivered on an alternate
// signal stack and described with the structured-exception code that names
// them, so that the base library can turn them into exceptions.
#pragma once

#include <cstdint>

namespace platform::sys {

constexpr int FAULT_MAX_FRAMES = 1024;

struct FaultInfo {
    uint32_t code = 0;              // structured-exception code, e.g. 0xC0000005
    uintptr_t pc = 0;               // faulting instruction
    uintptr_t address = 0;          // faulting data address, when there is one
    bool inInstrumentedCode = false;  // pc lies in this program's own code
    bool stackOverflow = false;     // the fault hit the end of the thread's stack
    int frameCount = 0;             // frames of the faulting context, faulting pc first
    uintptr_t frames[FAULT_MAX_FRAMES];
};

// Called on the faulting thread, on its alternate stack. It may throw (only
// when inInstrumentedCode and not stackOverflow: the program is built with
// -fnon-call-exceptions) after calling leaveFaultHandler(), or end the process.
// When it returns, the fault takes its default action.
using FaultHandler = void (*)(const FaultInfo& info);

// Sets the process-wide handler and installs the signal actions (once).
void setFaultHandler(FaultHandler handler);
// Gives the calling thread an alternate signal stack and lets its faults reach
// the handler; threads that did not call it keep the default action.
void enableFaultHandlingForThisThread();
bool faultHandlingEnabledForThisThread();
// Marks the calling thread as no longer inside the fault handler; called just
// before the handler throws.
void leaveFaultHandler();

}  // namespace platform::sys
