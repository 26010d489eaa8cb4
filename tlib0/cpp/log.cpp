/*
 * Turns each channel's messages into single lines and writes them to the standard error stream and
 * to a log file that is opened on first use, all under one process-wide lock. FileLogger::log
 * formats the text, looks up the level name and moves the calling thread's indentation for
 * ENTERING and EXITING lines, then hands the line to writeLine. writeLine adds the prefix, handles
 * a trailing-comma continuation, and reports a failed file write. The setters take the same lock,
 * so after a rename the next line reopens the file under the new name. TraceScope and failedCheck
 * are built on log; failedCheck also stops in an attached debugger.
 */
#include "tlib0/cpp/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sys/debugger.h"
#include "platform/sys/last_error.h"
#include "platform/sys/thread_id.h"

namespace tovak {

namespace {

// Formatted messages longer than MESSAGE_MAX - 1 characters are cut by vsnprintf; LINE_MAX caps
// the whole line, prefix included.
constexpr size_t MESSAGE_MAX = 16384;
constexpr size_t LINE_MAX = 4096;

struct LevelName {
    int level;
    const char* name;
};

const LevelName LEVEL_NAMES[] = {
    {LogLevel::TRACE, "TRACE"},
    {LogLevel::ENTERING, "ENTERING"},
    {LogLevel::EXITING, "EXITING"},
    {LogLevel::RETURNVALUE, "RETURNVALUE"},
    {LogLevel::DEBUG, "DEBUG"},
    {LogLevel::CONFIG, "CONFIG"},
    {LogLevel::INFO, "INFO"},
    {LogLevel::WARN, "WARN"},
    {LogLevel::ERROR, "ERROR"},
    {LogLevel::ABORT, "ABORT"},
    {LogLevel::BREAK, "BREAK"},
    {LogLevel::PRECONDITION, "PRECONDITION"},
    {LogLevel::POSTCONDITION, "POSTCONDITION"},
    {LogLevel::ASSERT, "ASSERT"},
    {LogLevel::VERIFY, "VERIFY"},
    {LogLevel::NOTIMPLEMENTED, "NOTIMPLEMENTED"},
    {LogLevel::NOTREACHED, "NOTREACHED"},
    {LogLevel::CRITICAL, "CRITICAL"},
};

// The writer's process-wide state. One lock covers the lazy open of the file,
// the continuation flag and the writing itself, so that lines of different
// threads never interleave and a comma continuation is never split.
struct Writer {
    std::mutex lock;
    std::string fileName = "c:/tovak.log";
    FILE* file = nullptr;
    int openError = 0;
    // Whether a failed write to the file under its current name was told
    // on the standard error stream: it is told once, not at every line.
    bool writeFailureTold = false;
    bool continuation = false;
    bool console = true;
};

Writer& writer() {
    // Never destroyed: logging must work during static destruction too.
    static Writer* w = new Writer;
    return *w;
}

thread_local int tIndentation = 0;

// Uses whichever separator comes last, so "a/b\\c.cpp" gives "c.cpp"; a path with no separator, or
// whose last separator is at index 0 such as "/x.cpp", comes back whole.
std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t backslash = path.rfind('\\');
    size_t sep = std::string::npos;
    if (slash != std::string::npos && backslash != std::string::npos) {
        sep = slash > backslash ? slash : backslash;
    } else if (slash != std::string::npos) {
        sep = slash;
    } else {
        sep = backslash;
    }
    if (sep == std::string::npos || sep == 0) {
        return path;
    }
    return path.substr(sep + 1);
}

void writeLine(const char* levelName, const std::string& name, int line, const char* message) {
    // Callers log a failure before they read its error number: writing the
    // line leaves it as it was.
    const int callersError = errno;
    Writer& w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    if (!w.file) {
        // Mode "w" empties the file. On failure the file stays null, so every later line tries to
        // open it again and refreshes openError.
        w.file = std::fopen(w.fileName.c_str(), "w");
        w.openError = w.file ? 0 : errno;
    }
    char text[LINE_MAX + 2];
    int n;
    if (w.continuation) {
        // A continuation gets no prefix, so it joins the text of the previous comma-ended line.
        n = std::snprintf(text, LINE_MAX, "%s", message);
    } else {
        // "%*s" with tIndentation and "" prints that many blanks before the level.
        n = std::snprintf(text, LINE_MAX, "%d %20s:%4d %*s[%s] %s", platform::sys::currentThreadId(),
                          name.c_str(), line, tIndentation, "", levelName, message);
    }
    // snprintf returns the length it wanted, not the length it wrote. A cut line holds LINE_MAX -
    // 1 characters, so n = 5000 gives len 4095; '\n' then goes to text[4095] and the terminator to
    // text[4096], inside the LINE_MAX + 2 buffer. A negative n gives an empty line.
    size_t len = n < 0 ? 0 : (size_t(n) >= LINE_MAX ? LINE_MAX - 1 : size_t(n));
    // The test looks at the line after any cut, so a long message cut just after a comma also
    // continues.
    if (len > 0 && text[len - 1] == ',') {
        text[len - 1] = 0;
        w.continuation = true;
    } else {
        text[len] = '\n';
        text[len + 1] = 0;
        w.continuation = false;
    }
    if (w.console) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    if (w.file) {
        // errno is cleared first, so a failure that sets no errno is reported as "write failed".
        errno = 0;
        const bool written = std::fputs(text, w.file) != EOF;
        const bool flushed = std::fflush(w.file) != EOF;
        if (!written || !flushed) {
            const int error = errno;
            // A full disk may have room again for a later line.
            std::clearerr(w.file);
            if (!w.writeFailureTold) {
                w.writeFailureTold = true;
                const std::string reason = error ? platform::sys::errorText(error) : std::string("write failed");
                std::fprintf(stderr, "cannot write the log file '%s': %s; this is told once\n", w.fileName.c_str(),
                             reason.c_str());
                std::fflush(stderr);
            }
        }
    }
    // Restores errno, which fopen, fputs or fflush may have changed.
    errno = callersError;
}

}  // namespace

// A linear search over LEVEL_NAMES. Each caller passes its own buffer for unknown levels, so no
// shared storage is written.
const char* logLevelName(int level, char (&unknown)[16]) {
    for (const LevelName& l : LEVEL_NAMES) {
        if (l.level == level) {
            return l.name;
        }
    }
    // For example, level 42 gives "<42>".
    std::snprintf(unknown, sizeof unknown, "<%d>", level);
    return unknown;
}

// A null path becomes an empty path and an empty name.
FileLogger::FileLogger(const char* path) : mPath(path ? path : ""), mName(baseNameOf(mPath)), mEnabled(true) {}

void FileLogger::log(int level, int line, const char* format, va_list args) {
    char message[MESSAGE_MAX];
    va_list copy;
    va_copy(copy, args);
    // Formats from a copy, so the caller's va_list is not used up.
    int n = std::vsnprintf(message, sizeof message, format, copy);
    va_end(copy);
    if (n < 0) {
        message[0] = 0;
    }
    char unknown[16];
    const char* name = logLevelName(level, unknown);
    // EXITING drops the indentation before its line and ENTERING raises it after its line, so both
    // lines of a scope line up. Entering at 0 prints at 0, inner lines print at 4, and exiting
    // prints at 0 again. The clamp keeps an unmatched EXITING from making the width negative.
    if (level == LogLevel::EXITING) {
        tIndentation -= 4;
        if (tIndentation < 0) {
            tIndentation = 0;
        }
    }
    writeLine(name, mName, line, message);
    if (level == LogLevel::ENTERING) {
        tIndentation += 4;
    }
}

// Each call makes a new channel, even for a path already registered.
FileLogger* registerFileLogger(const char* path) {
    // Every channel stays listed, and so reachable, until the process ends.
    static std::mutex* lock = new std::mutex;
    static std::vector<FileLogger*>* channels = new std::vector<FileLogger*>;
    FileLogger* logger = new FileLogger(path);
    std::lock_guard<std::mutex> guard(*lock);
    channels->push_back(logger);
    return logger;
}

// Skips only a null logger and does not look at mEnabled; TE_LOG makes that test at the call site.
void logPrintf(FileLogger* logger, int level, int line, const char* format, ...) {
    if (!logger) {
        return;
    }
    va_list args;
    va_start(args, format);
    logger->log(level, line, format, args);
    va_end(args);
}

void logPrintfNoLine(FileLogger* logger, int level, const char* format, ...) {
    if (!logger) {
        return;
    }
    va_list args;
    va_start(args, format);
    logger->log(level, 0, format, args);
    va_end(args);
}

// Clears openError and writeFailureTold, so the new name gets its own failure report. Nothing is
// opened until the next line.
bool setLogFileName(const char* name) {
    Writer& w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    bool wasOpen = w.file != nullptr;
    if (w.file) {
        std::fclose(w.file);
        w.file = nullptr;
    }
    w.fileName = name ? name : "";
    w.openError = 0;
    w.writeFailureTold = false;
    return wasOpen;
}

void setLogToConsole(bool on) {
    Writer& w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    w.console = on;
}

int logFileError() {
    Writer& w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.openError;
}

std::string getLogFileName() {
    Writer& w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.fileName;
}

int currentLogIndentation() { return tIndentation; }

std::string qualifiedFunctionName(const char* pretty) {
    std::string s = pretty ? pretty : "";
    // clang spells an unnamed namespace "(anonymous namespace)", g++
    // "{anonymous}"; the log uses the second, which has no parenthesis.
    static const std::string CLANG_ANONYMOUS = "(anonymous namespace)";
    // Loops because a name can hold several unnamed namespaces.
    for (size_t at; (at = s.find(CLANG_ANONYMOUS)) != std::string::npos;) {
        s.replace(at, CLANG_ANONYMOUS.size(), "{anonymous}");
    }
    // Cut the parameter list: the first '(' at template depth 0 that is not
    // part of an "operator()" name.
    int depth = 0;
    size_t paren = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (c == '(' && depth == 0) {
            // Passes over the "()" of "operator()", so "void A::operator()(int)" is cut at its
            // second '('.
            if (i >= 8 && s.compare(i - 8, 8, "operator") == 0 && i + 1 < s.size() && s[i + 1] == ')') {
                ++i;
                continue;
            }
            paren = i;
            break;
        }
    }
    std::string head = paren == std::string::npos ? s : s.substr(0, paren);
    // Drop the return type: the text before the last blank at depth 0.
    depth = 0;
    size_t blank = std::string::npos;
    // Keeps the last blank at template depth 0. "static void tovak::X::run" gives "tovak::X::run",
    // while the blank in "std::map<int, int>" is inside the brackets and is ignored.
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (c == ' ' && depth == 0) {
            blank = i;
        }
    }
    return blank == std::string::npos ? head : head.substr(blank + 1);
}

// The name is worked out once and mLine is kept, so the EXITING line repeats the ENTERING line's
// name and line.
TraceScope::TraceScope(FileLogger* logger, const char* prettyFunction, int line)
    : mFunction(qualifiedFunctionName(prettyFunction)), mLogger(logger), mLine(line) {
    if (mLogger) {
        logPrintf(mLogger, LogLevel::ENTERING, line, "%s()", mFunction.c_str());
    }
}

TraceScope::~TraceScope() {
    if (mLogger) {
        logPrintf(mLogger, LogLevel::EXITING, mLine, "%s()", mFunction.c_str());
    }
}

namespace detail {

// Does no null check; TE_LOG only builds a LogCall after testing g_fileLogger.
void LogCall::operator()(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    logger->log(level, line, format, args);
    va_end(args);
}

void failedCheck(FileLogger* logger, int level, int line, const char* format, ...) {
    // A disabled channel returns here, so it also never stops in the debugger.
    if (!logger || !logger->mEnabled) {
        return;
    }
    va_list args;
    va_start(args, format);
    logger->log(level, line, format, args);
    va_end(args);
    if (platform::sys::isDebuggerPresent()) {
        platform::sys::debugBreak();
    }
}

}  // namespace detail
}  // namespace tovak
