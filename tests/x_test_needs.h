// What the tests that drive programs under X need before they start: a
// display that opens, and the X tools they drive the programs with. Each
// check fails under the test command (which starts an X server) and skips
// in a run by hand without one.
#pragma once

#include <X11/Xlib.h>

#include <cstdlib>

#include "tests/backends/display_expected.h"
#include "tests/run_program.h"

namespace vantrel_test {

// Whether the display DISPLAY names can be opened.
inline bool displayOpens() {
    const char* name = std::getenv("DISPLAY");
    Display* d = name && *name ? XOpenDisplay(name) : nullptr;
    if (d) {
        XCloseDisplay(d);
    }
    return d != nullptr;
}

// Whether xdotool runs and, with screenshots, whether xwd is there (its
// -help ends with a failure status).
inline bool xToolsPresent(bool screenshots) {
    ProgramRun quiet;
    quiet.stdoutFile = "/dev/null";
    quiet.stderrFile = "/dev/null";
    return runProgram({"xdotool", "version"}, quiet) == 0 &&
           (!screenshots || runProgram({"xwd", "-help"}, quiet) != -1000);
}

}  // namespace vantrel_test

// In SetUp or a test body.
#define VANTREL_NEED_DISPLAY()                                 \
    do {                                                       \
        if (!::vantrel_test::displayOpens()) {                 \
            VANTREL_NO_DISPLAY("cannot open DISPLAY");         \
        }                                                      \
    } while (0)

#define VANTREL_NEED_X_TOOLS(screenshots)                                                          \
    do {                                                                                           \
        if (!::vantrel_test::xToolsPresent(screenshots)) {                                         \
            if (::vantrel_test::displayExpected()) FAIL() << "xdotool and xwd are needed (scripts/install-deps)"; \
            GTEST_SKIP() << "no xdotool or xwd";                                                   \
        }                                                                                          \
    } while (0)
