/*
 * Checks the exception library: run-time type names, messages and optional causes, catching
 * through base classes, stack-trace printing into the log, one-line and multi-line chain
 * descriptions, frame formatting, and the helpers that turn errno, POSIX, COM and console codes
 * into typed exceptions. The two noinline functions build a real two-level cause chain, so the
 * printed trace holds frames that can be found by name. LogCapture collects what printStackTrace
 * writes to the log. The test then searches that text for the headers and frame lines and checks
 * their order.
 */
#include <gtest/gtest.h>

#include <boost/function.hpp>

#include "log_capture.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/win32/win32_exception.h"

using namespace tovak;

// Exported (not static) so that the captured frames can name them.
__attribute__((noinline)) void vantrelTestRaiseCause() {
    // The cause is thrown from its own frame, so the captured trace of this exception contains
    // this function's name.
    throw io::FileNotFoundException("no such file");
}

__attribute__((noinline)) void vantrelTestRaiseWrapped() {
    try {
        vantrelTestRaiseCause();
    } catch (const Exception& e) {
        // Rethrows as an IOException that carries the caught exception as its cause; the test
        // below expects frames of both functions under the cause's header.
        throw io::IOException("cannot open tdist", e);
    }
}

TEST(Exception, TypeNameMessageAndMissingCause) {
    io::FileNotFoundException e("missing");
    EXPECT_STREQ(e.getTypeName(), "tovak::io::FileNotFoundException");
    EXPECT_EQ(e.getMessage(), "missing");
    EXPECT_FALSE(e.hasCause());
    try {
        // Without a cause, getCause throws InstantiationException instead of returning an empty
        // value, so callers must check hasCause first.
        e.getCause();
        FAIL();
    } catch (const InstantiationException& ie) {
        EXPECT_EQ(ie.getMessage(), "exception has no cause");
    }
    Exception plain("text");
    EXPECT_STREQ(plain.getTypeName(), "tovak::Exception");
}

TEST(Exception, CaughtByBaseClass) {
    try {
        throw io::net::AddressInUseException("port 80");
    } catch (const io::IOException& e) {
        EXPECT_STREQ(e.getTypeName(), "tovak::io::net::AddressInUseException");
    }
    // BoostException is expected to derive from SystemException, and Win32SEHException from
    // Win32Exception.
    EXPECT_THROW(throw BoostException("x"), SystemException);
    EXPECT_THROW(throw Win32SEHException("x"), Win32Exception);
}

TEST(Exception, PrintsCauseChainWithOwnFrames) {
    LogCapture capture;
    try {
        vantrelTestRaiseWrapped();
        FAIL();
    } catch (const io::IOException& e) {
        ASSERT_TRUE(e.hasCause());
        EXPECT_EQ(e.getCause().getMessage(), "no such file");
        e.printStackTrace();
    }
    std::string text = capture.text();
    // The two headers are found separately, so the slice between them holds only the outer
    // exception's frames.
    size_t header = text.find("[INFO] Exception tovak::io::IOException: cannot open tdist");
    size_t cause = text.find("[INFO] Caused by tovak::io::FileNotFoundException: no such file");
    ASSERT_NE(header, std::string::npos) << text;
    ASSERT_NE(cause, std::string::npos) << text;
    EXPECT_LT(header, cause);
    // Each payload's frames follow its header, outermost first, innermost last.
    std::string own = text.substr(header, cause - header);
    std::string causeFrames = text.substr(cause);
    EXPECT_NE(own.find("    at vantrelTestRaiseWrapped()"), std::string::npos) << own;
    // Within the cause's slice the wrapping function must come before the raising one, because
    // frames are printed outermost first.
    size_t outer = causeFrames.find("    at vantrelTestRaiseWrapped()");
    size_t inner = causeFrames.find("    at vantrelTestRaiseCause()");
    ASSERT_NE(outer, std::string::npos) << causeFrames;
    ASSERT_NE(inner, std::string::npos) << causeFrames;
    EXPECT_LT(outer, inner);
    // Frames of this program carry their source file and line, where the
    // build keeps the line tables (a Release build has none).
    if (VANTREL_LINE_INFO) {
        // The source path is expected to be absolute, hence the opening slash right after the
        // symbol.
        EXPECT_NE(causeFrames.find("    at vantrelTestRaiseCause() (/"), std::string::npos) << causeFrames;
        EXPECT_NE(causeFrames.find("exception_test.cpp:"), std::string::npos) << causeFrames;
    }
}

TEST(Exception, ChainOfThreeAndCopiesShareThePayload) {
    Exception a("first");
    Exception b("second", a);
    KeyException c("third", b);
    // The copy is expected to share the payload, so it describes the whole three-level chain and
    // the same frames as the original.
    Exception copy = c;
    auto lines = copy.describe();
    std::vector<std::string> headers;
    for (const auto& l : lines) {
        // Frame lines start with four spaces and "at"; every other line is a header, one for each
        // exception in the chain.
        if (l.rfind("    at ", 0) != 0) {
            headers.push_back(l);
        }
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"Exception tovak::KeyException: third",
                                                 "Caused by tovak::Exception: second",
                                                 "Caused by tovak::Exception: first"}));
    EXPECT_EQ(copy.describe(), c.describe());
}

TEST(Exception, DescribeLineJoinsTheChainInEitherForm) {
    PosixException disk("28 'No space left on device'");
    // An empty message: in the MESSAGES form this link falls back to its type name, and in
    // WITH_TYPES it shows the type followed by ": " and nothing more.
    io::IOException unnamed(std::string(), disk);
    KeyException outer("no key 'x'", unnamed);
    // Each case pairs one exception with its expected one-line text in both forms; links are
    // joined with "; caused by ", and a message-less EOFException shows only its type in the
    // MESSAGES form.
    const struct Case {
        Exception e;
        const char* messages;
        const char* withTypes;
    } cases[] = {
        {outer, "no key 'x'; caused by tovak::io::IOException; caused by 28 'No space left on device'",
         "tovak::KeyException: no key 'x'; caused by tovak::io::IOException: ; caused by tovak::PosixException: 28 "
         "'No space left on device'"},
        {io::EOFException(), "tovak::io::EOFException", "tovak::io::EOFException: "},
        {disk, "28 'No space left on device'", "tovak::PosixException: 28 'No space left on device'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withTypes);
        EXPECT_EQ(c.e.describeLine(ExceptionLine::MESSAGES), c.messages);
        EXPECT_EQ(c.e.describeLine(ExceptionLine::WITH_TYPES), c.withTypes);
    }
}

TEST(Exception, DefaultIsUninitializedWithoutFrames) {
    Exception e;
    // A default-constructed exception has no type, no message and no captured frames, so describe
    // yields one header with placeholders.
    EXPECT_EQ(e.describe(), std::vector<std::string>{"Exception <uninitialized>: <uninitialized>"});
}

TEST(Exception, SetStackTraceWithNoFramesEmpties) {
    Exception e("x");
    EXPECT_FALSE(e.getStackTrace().empty());
    uintptr_t frames[1] = {0};
    // A count of zero clears the stack trace, and so does a negative count, without throwing.
    e.setStackTrace(frames, 0);
    EXPECT_TRUE(e.getStackTrace().empty());
    e.setStackTrace(frames, -1);
    EXPECT_TRUE(e.getStackTrace().empty());
}

TEST(Exception, FrameFormats) {
    ResolvedFrame f;
    // With no symbol, module or file, formatFrame prints only the placeholder in parentheses; once
    // a file and line are set they replace the module+offset location.
    EXPECT_EQ(formatFrame(f), "(<unknown>)");
    f.module = "vantrel";
    f.offset = 0x1a2b;
    f.symbol = "tovak::f()";
    EXPECT_EQ(formatFrame(f), "tovak::f() (vantrel+0x1a2b)");
    f.file = "f.cpp";
    f.line = 12;
    EXPECT_EQ(formatFrame(f), "tovak::f() (f.cpp:12)");
}

TEST(Exception, EmptyBoostFunctionThrowsBoostException) {
    boost::function<void()> empty;
    try {
        // Calling an empty boost::function is expected to arrive as a BoostException whose message
        // mentions the emptiness.
        empty();
        FAIL();
    } catch (const BoostException& e) {
        EXPECT_STREQ(e.getTypeName(), "tovak::BoostException");
        EXPECT_NE(e.getMessage().find("empty"), std::string::npos) << e.getMessage();
    }
}

TEST(Win32Errors, SystemErrorsAndNameTables) {
    // With the last error cleared checkLastError returns quietly; after errno is set it throws a
    // Win32Exception with the number and its system text.
    clearLastError();
    EXPECT_NO_THROW(checkLastError());
    errno = 2;
    try {
        checkLastError();
        FAIL();
    } catch (const Win32Exception& e) {
        EXPECT_EQ(e.getMessage(), "Win32 exception: 2 'No such file or directory'");
    }
    // throwPosixError returns normally for 0 and throws a PosixException with number and text for
    // a nonzero code.
    EXPECT_NO_THROW(throwPosixError(0));
    try {
        throwPosixError(13);
        FAIL();
    } catch (const PosixException& e) {
        EXPECT_EQ(e.getMessage(), "Posix exception: 13 'Permission denied'");
    }
    try {
        // A COM error's message shows the code as 0x plus eight hex digits.
        throwComError(0x80004005u);
    } catch (const Win32COMException& e) {
        EXPECT_EQ(e.getMessage(), "Win32 COM exception: 0x80004005");
    }
    try {
        throwConsoleException(3);
    } catch (const Win32ConsoleException& e) {
        // A console code without a name is shown as eight hex digits followed by <UNKNOWN>, the
        // same placeholder that structuredExceptionName returns for a code it does not know.
        EXPECT_EQ(e.getMessage(), "0x00000003 <UNKNOWN>");
    }
    EXPECT_STREQ(consoleEventName(0), "CTRL_C_EVENT");
    EXPECT_STREQ(consoleEventName(6), "CTRL_SHUTDOWN_EVENT");
    EXPECT_STREQ(structuredExceptionName(0xC0000005u), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_STREQ(structuredExceptionName(0xC00000FDu), "EXCEPTION_STACK_OVERFLOW");
    EXPECT_STREQ(structuredExceptionName(0xE06D7363u), "<UNKNOWN>");
}
