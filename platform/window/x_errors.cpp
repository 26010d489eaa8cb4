/*
 * Routes Xlib's process-wide error callbacks to replaceable reporters. installXErrorHandler
 * registers both callbacks once. A protocol error is counted, formatted into one line and
 * reported, and Xlib then carries on. A lost connection is reported and then ends the process
 * through _exit. Both reporters share one mutex, and report copies the chosen one under it,
 * falling back to standard error.
 */
#include "platform/window/x_errors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::window {

namespace {

std::mutex gReporterMutex;
ErrorReporter gReporter;
ErrorReporter gConnectionLostReporter;
std::atomic<unsigned long> gErrorCount{0};
std::atomic<bool> gConnectionLost{false};
std::once_flag gInstalled;

// Hands the line to the reporter set in which (read under the lock), or to
// standard error when none is set or the reporter throws.
void report(const ErrorReporter& which, const std::string& line) {
    ErrorReporter reporter;
    {
        std::lock_guard<std::mutex> lock(gReporterMutex);
        // Copied so that the reporter runs without the mutex held: a reporter that calls a setter
        // does not deadlock, and a setter on another thread cannot destroy the function while it
        // runs.
        reporter = which;
    }
    if (reporter) {
        try {
            reporter(line);
            return;
        } catch (...) {
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

int onXError(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof(text));
    char line[512];
    std::snprintf(line, sizeof(line), "X error %d (%s) of request %d.%d on resource 0x%lx", int(error->error_code),
                  text, int(error->request_code), int(error->minor_code), error->resourceid);
    ++gErrorCount;
    report(gReporter, line);
    return 0;
}

[[noreturn]] void onXIOError(Display* display) {
    // exchange returns the old flag, so only the first failing connection sees false and reports.
    if (gConnectionLost.exchange(true)) {
        // Another connection of this process failed first: its thread
        // reports and ends the process.
        for (;;) {
            pause();
        }
    }
    report(gConnectionLostReporter, connectionLostLine(display ? DisplayString(display) : nullptr));
    // _exit skips stdio flushing, so a fallback line still buffered for standard error is pushed
    // out here.
    std::fflush(stderr);
    _exit(X_CONNECTION_LOST_EXIT_STATUS);
}

int onXIOErrorHandler(Display* display) { onXIOError(display); }

}  // namespace

std::string connectionLostLine(const char* displayName) {
    return std::string("lost the connection to the X server of display '") + (displayName ? displayName : "") +
           "' (the server ended or the session closed): the program ends";
}

void setErrorReporter(ErrorReporter reporter) {
    std::lock_guard<std::mutex> lock(gReporterMutex);
    gReporter = reporter;
}

void setConnectionLostReporter(ErrorReporter reporter) {
    std::lock_guard<std::mutex> lock(gReporterMutex);
    gConnectionLostReporter = reporter;
}

void installXErrorHandler() {
    std::call_once(gInstalled, [] {
        XSetErrorHandler(&onXError);
        XSetIOErrorHandler(&onXIOErrorHandler);
    });
}

unsigned long xErrorCount() { return gErrorCount.load(); }

}  // namespace platform::window
