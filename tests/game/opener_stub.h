// An opener program for the tests that writes the arguments it was started
// with to a file; named by VANTREL_OPENER while the object lives.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/tlib0/net_test_support.h"

namespace vantrel_test {

// Writes its arguments, one a line.
class OpenerStub {
public:
    OpenerStub() {
        mDir.writeFile("opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + mDir.path() + "/opened.tmp\"\nmv \"" +
                                     mDir.path() + "/opened.tmp\" \"" + mDir.path() + "/opened\"\n");
        ::chmod((mDir.path() + "/opener").c_str(), 0755);
        ::setenv("VANTREL_OPENER", (mDir.path() + "/opener").c_str(), 1);
    }
    ~OpenerStub() { ::unsetenv("VANTREL_OPENER"); }

    // What the opener was given, once it has run; empty when it did not run
    // within the time.
    std::string opened(int milliseconds) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (mDir.exists("opened")) {
                return mDir.readFile("opened");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }

private:
    tovak::testing::TempDir mDir;
};

}  // namespace vantrel_test
