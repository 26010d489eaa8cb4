// Debugger presence and breaking into it.
#pragma once

namespace platform::sys {

// True when a tracer (a debugger) is attached to this process.
bool isDebuggerPresent();
// Stops in the attached debugger (SIGTRAP); only call when one is present.
void debugBreak();

}  // namespace platform::sys
