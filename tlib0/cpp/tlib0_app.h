// The frame around an application's real main function: fault translation,
// the base directory, numbered log files and the report of whatever escapes.
#pragma once

#include <cstdint>
#include <string>

namespace tovak {

struct Version {
    Version() : major(0), minor(0), patch(0) {}
    Version(uint8_t ma, uint8_t mi, uint8_t pa) : major(ma), minor(mi), patch(pa) {}
    // "major.minor.patch": three decimal numbers from 0 to 255 separated by
    // full stops, each after optional white space; what follows the patch
    // number is not read. A sign, a number above 255 or anything else in a
    // part throws InvalidArgumentException "bad version string: %s".
    explicit Version(const std::string& text);

    std::string toString() const;
    bool isNewerThan(const Version& other) const;

    uint8_t major;
    uint8_t minor;
    uint8_t patch;
};

struct AppInfo {
    std::string name;
    Version version;
};

struct AppArgs {
    int argc;
    char** argv;
};

typedef int (*RealMainFunction)(AppArgs* args);

// 0 after the real main function returned (its result is not passed on), -1
// after an escaping Exception, -2 after a std::exception, -3 otherwise.
int runApplication(int argc, char** argv, const AppInfo* info, RealMainFunction realMain);

// Names the log file "<name>.<n>.log" with the next free number and removes
// the oldest of the application's own numbered logs while more than ten are
// left.
void initApplication(const AppInfo* info, const std::string& baseDir);

// The most numbered logs of one application kept in the working directory.
constexpr int MAX_LOG_FILES = 10;

}  // namespace tovak
