/*
 * Tests the logging macros and helpers. It covers the line prefix (thread id, file, line, level),
 * scope tracing with per-thread indentation and lines continued by a trailing comma. It also
 * checks the error-stream fallback for an unwritable log file, channel names taken from source
 * paths, and function names from either compiler's pretty-function text. Each test that reads
 * output opens a LogCapture, so its lines land in a fresh file. expectedPrefix rebuilds the exact
 * prefix the tests expect the logger to print.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <thread>

#include "log_capture.h"
#include "platform/sys/thread_id.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

using namespace tovak;

namespace {

// Prints the thread id, the file right-aligned in 20 columns, the line in 4, then indent spaces
// and the bracketed level. For example, indent 4 and INFO give four spaces, then "[INFO] ".
std::string expectedPrefix(const char* file, int line, int indent, const char* level) {
    return formatString("%d %20s:%4d %*s[%s] ", platform::sys::currentThreadId(), file, line, indent, "", level);
}

int gNestedScopeLine = 0;

void nestedScopes() {
    // __LINE__ is read on the same line as TE_TRACE_SCOPE, so the test knows which line the
    // scope's ENTERING and EXITING entries carry.
    gNestedScopeLine = __LINE__; TE_TRACE_SCOPE();
    TE_LOG(INFO)("inside");
}

}  // namespace

TEST(Log, LineFormatAndLevels) {
    LogCapture capture;
    // The TE_LOG call sits on the next line and records that line, so the expected value is one
    // ahead.
    int line = __LINE__ + 1;
    TE_LOG(INFO)("hello %d", 42);
    // A level number with no name prints as that number in angle brackets, and the explicit 7
    // replaces the caller's line.
    logPrintf(g_fileLogger, 4500, 7, "odd level");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], expectedPrefix("log_test.cpp", line, 0, "INFO") + "hello 42");
    EXPECT_EQ(lines[1], expectedPrefix("log_test.cpp", 7, 0, "<4500>") + "odd level");
}

TEST(Log, TraceScopesIndentByFourPerThread) {
    LogCapture capture;
    {
        TE_TRACE_SCOPE();
        nestedScopes();
        std::thread other([] { TE_LOG(INFO)("other thread"); });
        other.join();
    }
    auto lines = capture.lines();
    // Six lines are expected: test body ENTERING at indent 0, nestedScopes ENTERING at 4, its INFO
    // at 8, its EXITING at 4, the other thread's INFO at 0, and test body EXITING at 0. Each
    // indent follows the single separator space after the line field.
    ASSERT_EQ(lines.size(), 6u);
    std::regex entering(R"(^\d+ +log_test.cpp: *\d+ \[ENTERING\] Log_TraceScopesIndentByFourPerThread_Test::TestBody\(\)$)");
    EXPECT_TRUE(std::regex_match(lines[0], entering)) << lines[0];
    EXPECT_NE(lines[1].find(formatString(":%4d", gNestedScopeLine) + "     [ENTERING] {anonymous}::nestedScopes()"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("         [INFO] inside"), std::string::npos) << lines[2];
    // A scope's EXITING line carries the line the scope starts at.
    EXPECT_NE(lines[3].find(formatString(":%4d", gNestedScopeLine) + "     [EXITING] {anonymous}::nestedScopes()"),
              std::string::npos)
        << lines[3];
    // The second thread starts at indentation 0 although this one is at 4.
    EXPECT_NE(lines[4].find(" [INFO] other thread"), std::string::npos) << lines[4];
    // Two spaces before [INFO] would mean the other thread inherited this thread's indentation.
    EXPECT_EQ(lines[4].find("  [INFO]"), std::string::npos) << lines[4];
    // The line fields of the first and last lines are compared, so EXITING must repeat ENTERING's
    // line number.
    EXPECT_EQ(lines[5].substr(lines[5].find(':'), 5), lines[0].substr(lines[0].find(':'), 5)) << lines[5];
    EXPECT_NE(lines[5].find(" [EXITING] Log_TraceScopesIndentByFourPerThread_Test::TestBody()"), std::string::npos)
        << lines[5];
}

TEST(Log, TrailingCommaContinuesTheLine) {
    LogCapture capture;
    int line = __LINE__ + 1;
    // A message ending in a comma leaves the line open. The comma is dropped, and the next output,
    // here from another channel at WARN, is appended without its own prefix, giving "loading
    // adone".
    TE_LOG(INFO)("loading a,");
    logPrintf(registerFileLogger("/some/where\\other.cpp"), LogLevel::WARN, 3, "done");
    TE_LOG(INFO)("next");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], expectedPrefix("log_test.cpp", line, 0, "INFO") + "loading adone");
    EXPECT_NE(lines[1].find("[INFO] next"), std::string::npos);
}

TEST(Log, AFileThatCannotBeWrittenIsToldOnceOnTheErrorStream) {
    const std::string previous = getLogFileName();
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    };
    // On Linux /dev/full opens, but every write fails with ENOSPC, whose text appears in the
    // expected message.
    const std::string told = "cannot write the log file '/dev/full': No space left on device";
    ::testing::internal::CaptureStderr();
    setLogFileName("/dev/full");
    // A caller reads its own error number after it logged the failure.
    errno = EACCES;
    TE_LOG(INFO)("first line");
    EXPECT_EQ(errno, EACCES);
    TE_LOG(INFO)("second line");
    // A new name may be writable again: its failure is told anew.
    setLogFileName("/dev/full");
    TE_LOG(INFO)("third line");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    setLogFileName(previous.c_str());
    // The failure is told once per setLogFileName, and never again for the second line written to
    // the same name.
    EXPECT_EQ(count(errors, told), 2u) << errors;
    EXPECT_LT(errors.find(told), errors.find("second line")) << errors;
    // The lines themselves still reach the error stream.
    EXPECT_EQ(count(errors, "] first line\n"), 1u) << errors;
    EXPECT_EQ(count(errors, "] third line\n"), 1u) << errors;
}

TEST(Log, ChannelNames) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/a/b/file.cpp", "file.cpp"},
        {"c:\\x\\y/z\\last.cpp", "last.cpp"},
        {"c:/x\\y/last2.cpp", "last2.cpp"},
        {"/only.cpp", "/only.cpp"},
        {"plain.cpp", "plain.cpp"},
    };
    // A channel's name is the text after the last slash or backslash, with either separator mixed.
    // A separator that is the first character is kept, so "/only.cpp" stays whole.
    for (const Case& c : cases) {
        FileLogger* logger = registerFileLogger(c.path);
        EXPECT_EQ(logger->mName, c.name) << c.path;
        EXPECT_EQ(logger->mPath, c.path);
        EXPECT_TRUE(logger->mEnabled);
    }
}

TEST(Log, TraceScopeNamesFromEitherCompiler) {
    struct Case {
        const char* pretty;
        const char* name;
    } cases[] = {
        {"void tovak::vantrel::init_media()", "tovak::vantrel::init_media"},
        {"void {anonymous}::nestedScopes()", "{anonymous}::nestedScopes"},
        // clang's spelling of the same function
        {"void (anonymous namespace)::nestedScopes()", "{anonymous}::nestedScopes"},
        {"int a::(anonymous namespace)::B<std::pair<int, int> >::operator()(int) const",
         "a::{anonymous}::B<std::pair<int, int> >::operator()"},
    };
    // The return type and parameter list are cut off, and clang's "(anonymous namespace)" becomes
    // "{anonymous}". Template arguments and operator() are kept.
    for (const Case& c : cases) {
        EXPECT_EQ(qualifiedFunctionName(c.pretty), c.name) << c.pretty;
    }
}

TEST(Log, ThreadsWriteWholeLines) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                TE_LOG(DEBUG)("thread %d line %d", t, i);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    auto lines = capture.lines();
    // Four threads of 200 lines give 800 lines. If output from two threads mixed within one line,
    // the count or the per-line pattern would fail.
    ASSERT_EQ(lines.size(), 800u);
    std::regex whole(R"(^\d+ +log_test.cpp: *\d+ \[DEBUG\] thread \d line \d+$)");
    for (const auto& l : lines) {
        ASSERT_TRUE(std::regex_match(l, whole)) << l;
    }
}

TEST(Log, VerifyLogsAndContinues) {
    LogCapture capture;
    bool reached = false;
    int zero = 0;
    // TE_VERIFY, TE_ASSERT and TE_ERROR each write one line and return, so the code after them
    // still runs.
    TE_VERIFY(zero == 1);
    TE_ASSERT(zero == 2);
    TE_ERROR("bad value %d", 7);
    reached = true;
    EXPECT_TRUE(reached);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[VERIFY] zero == 1"), std::string::npos);
    EXPECT_NE(lines[1].find("[ASSERT] zero == 2"), std::string::npos);
    EXPECT_NE(lines[2].find("[ERROR] bad value 7"), std::string::npos);
}

TEST(LogDeathTest, NotReachedAborts) {
    // The threadsafe style runs the dying statement in a fresh copy of the test binary instead of
    // forking this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TE_NOTREACHED("Invalid chooser game state"), "\\[NOTREACHED\\] Invalid chooser game state");
}

TEST(LogDeathTest, NotReachedAbortsWithoutChannel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // TE_NOTREACHED still aborts when the default channel is disabled and prints nothing; the
    // empty pattern accepts any output.
    EXPECT_DEATH(
        {
            g_fileLogger->mEnabled = false;
            TE_NOTREACHED("silent");
        },
        "");
}

// Adds return types that contain spaces and template arguments, such as std::map<int, int>, and
// paths with more than one anonymous namespace, each rewritten.
TEST(Log, QualifiedFunctionNamesOfBothCompilers) {
    struct Case {
        const char* pretty;
        const char* name;
    } cases[] = {
        {"void tovak::vantrel::init_media()", "tovak::vantrel::init_media"},
        {"void {anonymous}::nestedScopes()", "{anonymous}::nestedScopes"},
        {"void (anonymous namespace)::nestedScopes()", "{anonymous}::nestedScopes"},
        {"int (anonymous namespace)::Outer::(anonymous namespace)::f(int)", "{anonymous}::Outer::{anonymous}::f"},
        {"bool tovak::Less<int>::operator()(int, int) const", "tovak::Less<int>::operator()"},
        {"std::map<int, int> tovak::build(const char*)", "tovak::build"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qualifiedFunctionName(c.pretty), c.name) << c.pretty;
    }
}
