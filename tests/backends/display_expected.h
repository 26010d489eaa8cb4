// Whether the test command started an X server for these tests: then a
// display that cannot be opened is a failure, not a reason to skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vantrel_test {

inline bool displayExpected() {
    const char* v = std::getenv("VANTREL_DISPLAY_EXPECTED");
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace vantrel_test

// In SetUp or a test body: fails when a display is expected, skips
// otherwise (a run by hand without X).
#define VANTREL_NO_DISPLAY(why)                                                             \
    do {                                                                                    \
        if (::vantrel_test::displayExpected()) {                                            \
            FAIL() << "a display is expected (VANTREL_DISPLAY_EXPECTED=1) but: " << (why); \
        }                                                                                   \
        GTEST_SKIP() << "no display: " << (why);                                            \
    } while (0)
