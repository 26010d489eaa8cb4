#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <thread>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/win32/win32_exception.h"

using namespace tovak;

// The faults below are made on purpose, for the fault signal handler to turn
// into exceptions: the sanitizers must not report them first, so these two
// functions, and nothing else, are built without their checks.
#define VANTREL_DELIBERATE_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

VANTREL_DELIBERATE_FAULT void vantrelTestWriteThroughNull() {
    volatile int* volatile p = nullptr;
    *p = 1;
}

VANTREL_DELIBERATE_FAULT int vantrelTestDivide(int a, int b) {
    volatile int x = a;
    volatile int y = b;
    return x / y;
}

TEST(FaultTranslation, NullWriteArrivesAsAccessViolation) {
    installSETranslator();
    try {
        vantrelTestWriteThroughNull();
        FAIL() << "no fault";
    } catch (const Win32SEHException& e) {
        EXPECT_EQ(e.getMessage(), "0xc0000005 EXCEPTION_ACCESS_VIOLATION");
        ASSERT_FALSE(e.getStackTrace().empty());
        // The innermost frame is the faulting function itself.
        EXPECT_NE(formatFrame(lookupFrame(e.getStackTrace()[0] + 1)).find("vantrelTestWriteThroughNull"),
                  std::string::npos);
    }
    // The translator stays usable after a fault has been thrown from it.
    EXPECT_THROW(vantrelTestWriteThroughNull(), Win32SEHException);
    try {
        vantrelTestDivide(1, 0);
        FAIL();
    } catch (const Win32SEHException& e) {
        EXPECT_EQ(e.getMessage(), "0xc0000094 EXCEPTION_INT_DIVIDE_BY_ZERO");
    }
}

TEST(FaultTranslation, EachThreadInstallsItsOwn) {
    installSETranslator();
    std::string message;
    std::thread t([&] {
        installSETranslator();
        try {
            vantrelTestWriteThroughNull();
        } catch (const Win32SEHException& e) {
            message = e.getMessage();
        }
    });
    t.join();
    EXPECT_EQ(message, "0xc0000005 EXCEPTION_ACCESS_VIOLATION");
}

TEST(FaultTranslationDeathTest, FaultOutsideOwnCodeIsLoggedAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            installSETranslator();
            // strlen lives in the C library, which cannot be unwound from a fault.
            size_t (*volatile length)(const char*) = &strlen;
            volatile size_t n = length(nullptr);
            (void)n;
        },
        "\\[CRITICAL\\] 0xc0000005 EXCEPTION_ACCESS_VIOLATION");
}

TEST(FaultTranslationDeathTest, ThreadWithoutTranslatorKeepsDefaultAction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installSETranslator();
            std::thread t([] { vantrelTestWriteThroughNull(); });
            t.join();
        },
        testing::KilledBySignal(SIGSEGV), "");
}
