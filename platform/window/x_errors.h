// X protocol errors: reported, never fatal. One handler for the whole
// process (Xlib has no other kind), installed by whoever opens the first
// connection; it hands a line describing the error to the reporter, which
// the engine points at its log (standard error until then).
//
// A lost connection (the server ended, the session closed) is fatal for
// Xlib: its handler may not return. Ours hands one line naming the display
// to the connection-lost reporter and ends the process at once with
// X_CONNECTION_LOST_EXIT_STATUS, without running the exit handlers and
// destructors that would go on to use the connections and the threads
// behind them. When several connections fail at once, only the first is
// reported; the others wait for the end.
#pragma once

#include <functional>
#include <string>

namespace platform::window {

typedef std::function<void(const std::string& line)> ErrorReporter;

constexpr int X_CONNECTION_LOST_EXIT_STATUS = 1;

// Replaces the reporter; an empty function restores standard error.
void setErrorReporter(ErrorReporter reporter);
// Replaces the reporter of a lost connection; an empty function restores
// standard error. It must have written its line when it returns.
void setConnectionLostReporter(ErrorReporter reporter);
// Installs both handlers; harmless when installed already.
void installXErrorHandler();
// Errors reported since the start of the process.
unsigned long xErrorCount();

// The line reported when the connection to the display is lost.
std::string connectionLostLine(const char* displayName);

}  // namespace platform::window
