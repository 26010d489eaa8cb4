// X protocol errors: reported, never fatal. One handler for the whole
// process (Xlib has no other kind), installed by whoever opens the first
// connection; it hands a line describing the error to the reporter, which
// the engine points at its log (standard error until then).
#pragma once

#include <functional>
#include <string>

namespace platform::window {

typedef std::function<void(const std::string& line)> ErrorReporter;

// Replaces the reporter; an empty function restores standard error.
void setErrorReporter(ErrorReporter reporter);
// Installs the handler; harmless when installed already.
void installXErrorHandler();
// Errors reported since the start of the process.
unsigned long xErrorCount();

}  // namespace platform::window
