// Per-file logging.
//
// Every translation unit that includes this header gets its own channel,
// g_fileLogger, registered during static initialisation under the name of its
// main source file. A line reads
//     "%d %20s:%4d %*s[%s] %s"
// (thread id, file base name, line, trace-scope indentation, level, text) and
// is written to the standard error stream and to the log file, flushed at
// once. A message ending in ',' is written without the comma and without a
// line end; the next message continues the line without a prefix. A log file
// that cannot be written to (a full disk) is told once on the standard error
// stream, with the system's reason.
//
// Call sites:
//     TE_LOG(INFO)("loaded %d textures", n);
//     TE_TRACE_SCOPE();
//     TE_ASSERT(count == 0);  TE_VERIFY(ok);  TE_ERROR("bad %d", x);
//     TE_NOTIMPLEMENTED("...");  TE_NOTREACHED("...");   // the last aborts
#pragma once

#include <cstdarg>
#include <string>

#include "tlib0/cpp/util.h"  // TE_CONCAT

namespace tovak {

struct LogLevel {
    enum t {
        TRACE = 1000,
        ENTERING = 1001,
        EXITING = 1002,
        RETURNVALUE = 1003,
        DEBUG = 2000,
        CONFIG = 3000,
        INFO = 4000,
        WARN = 5000,
        ERROR = 6000,
        ABORT = 6001,
        BREAK = 6002,
        PRECONDITION = 6003,
        POSTCONDITION = 6004,
        ASSERT = 6005,
        VERIFY = 6006,
        NOTIMPLEMENTED = 6007,
        NOTREACHED = 6008,
        CRITICAL = 7000,
    };
};

// The printed name of a level; an unknown level is formatted as "<%d>" into
// the caller's buffer.
const char* logLevelName(int level, char (&unknown)[16]);

class FileLogger {
public:
    explicit FileLogger(const char* path);

    void log(int level, int line, const char* format, va_list args);
    void log(int level, const char* format, va_list args) { log(level, 0, format, args); }

    std::string mPath;
    std::string mName;
    bool mEnabled;
};

// Creates the channel of one source file; never destroyed.
FileLogger* registerFileLogger(const char* path);

void logPrintf(FileLogger* logger, int level, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void logPrintfNoLine(FileLogger* logger, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The log file's name; lines go to "c:/tovak.log" until it is set. Setting it
// closes the open file; the next line opens (and empties) the new one.
// Returns whether a file was open.
bool setLogFileName(const char* name);
std::string getLogFileName();
// Whether lines also go to the standard error stream (on from the start). A
// tool that reports its errors itself turns it off; the game never does.
void setLogToConsole(bool on);

// The error number of the last failed attempt to open the log file under its
// current name; 0 while it is open or before any line tried it.
int logFileError();

// The calling thread's trace-scope indentation.
int currentLogIndentation();

// Logs ENTERING "%s()" when made and EXITING when left, both under the line
// the scope starts at.
class TraceScope {
public:
    TraceScope(FileLogger* logger, const char* prettyFunction, int line);
    ~TraceScope();
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::string mFunction;
    FileLogger* mLogger;
    int mLine;
};

// The qualified function name out of __PRETTY_FUNCTION__ (no return type, no
// parameters): "void tovak::vantrel::init_media()" -> "tovak::vantrel::init_media".
std::string qualifiedFunctionName(const char* prettyFunction);

namespace detail {

struct LogCall {
    FileLogger* logger;
    int level;
    int line;
    void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

void failedCheck(FileLogger* logger, int level, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace detail
}  // namespace tovak

namespace {
// This translation unit's channel; null until its static initialiser ran.
[[maybe_unused]] ::tovak::FileLogger* g_fileLogger = ::tovak::registerFileLogger(__BASE_FILE__);
}  // namespace

#define TE_LOG(level)                                  \
    !(g_fileLogger && g_fileLogger->mEnabled)          \
        ? (void)0                                      \
        : ::tovak::detail::LogCall{g_fileLogger, ::tovak::LogLevel::level, __LINE__}

#define TE_TRACE_SCOPE() \
    ::tovak::TraceScope TE_CONCAT(te_trace_scope_, __LINE__)(g_fileLogger, __PRETTY_FUNCTION__, __LINE__)

#define TE_ASSERT(cond)                                                                        \
    do {                                                                                       \
        if (!(cond))                                                                           \
            ::tovak::detail::failedCheck(g_fileLogger, ::tovak::LogLevel::ASSERT, __LINE__, "%s", \
                                         #cond);                                               \
    } while (0)

#define TE_VERIFY(cond)                                                                        \
    do {                                                                                       \
        if (!(cond))                                                                           \
            ::tovak::detail::failedCheck(g_fileLogger, ::tovak::LogLevel::VERIFY, __LINE__, "%s", \
                                         #cond);                                               \
    } while (0)

#define TE_ERROR(...) \
    ::tovak::detail::failedCheck(g_fileLogger, ::tovak::LogLevel::ERROR, __LINE__, __VA_ARGS__)

#define TE_NOTIMPLEMENTED(...) \
    ::tovak::detail::failedCheck(g_fileLogger, ::tovak::LogLevel::NOTIMPLEMENTED, __LINE__, __VA_ARGS__)

#define TE_NOTREACHED(...)                                                                    \
    do {                                                                                      \
        ::tovak::detail::failedCheck(g_fileLogger, ::tovak::LogLevel::NOTREACHED, __LINE__,   \
                                     __VA_ARGS__);                                            \
        ::abort();                                                                            \
    } while (0)

#include <cstdlib>
