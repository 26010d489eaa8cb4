#include "platform/window/x_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::window {

namespace {

std::mutex gReporterMutex;
ErrorReporter gReporter;
std::atomic<unsigned long> gErrorCount{0};
std::once_flag gInstalled;

int onXError(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof(text));
    char line[512];
    std::snprintf(line, sizeof(line), "X error %d (%s) of request %d.%d on resource 0x%lx", int(error->error_code),
                  text, int(error->request_code), int(error->minor_code), error->resourceid);
    ++gErrorCount;
    ErrorReporter reporter;
    {
        std::lock_guard<std::mutex> lock(gReporterMutex);
        reporter = gReporter;
    }
    if (reporter) {
        reporter(line);
    } else {
        std::fprintf(stderr, "%s\n", line);
    }
    return 0;
}

}  // namespace

void setErrorReporter(ErrorReporter reporter) {
    std::lock_guard<std::mutex> lock(gReporterMutex);
    gReporter = reporter;
}

void installXErrorHandler() {
    std::call_once(gInstalled, [] { XSetErrorHandler(&onXError); });
}

unsigned long xErrorCount() { return gErrorCount.load(); }

}  // namespace platform::window
