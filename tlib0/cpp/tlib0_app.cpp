/*
 * Parses and compares three-part versions, and wraps an application's real main function.
 * runApplication finds the base directory, then initApplication picks the next free numbered log
 * file "<name>.<n>.log", opens it and trims the application's numbered logs to the newest ten by
 * modification time. Anything thrown on that path is caught in runApplication and turned into a
 * return code.
 */
#include "tlib0/cpp/tlib0_app.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/last_error.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/tovak_basedir.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_exception.h"

namespace tovak {

Version::Version(const std::string& text) : major(0), minor(0), patch(0) {
    const auto bad = [&] { return InvalidArgumentException(formatString("bad version string: %s", text.c_str())); };
    uint8_t* parts[3] = {&major, &minor, &patch};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        const size_t start = at;
        unsigned value = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = value * 10 + unsigned(text[at] - '0');
            // Checked after each digit, so "256" throws at its third digit and a long digit string
            // cannot overflow value.
            if (value > 255) {
                throw bad();
            }
        }
        // An empty part, as in "1..2" or "-1.0.0", has no digit here.
        if (at == start) {
            throw bad();
        }
        // Only the first two parts need a following full stop, so "1.2.3beta" gives 1.2.3.
        if (i < 2) {
            if (at == text.size() || text[at] != '.') {
                throw bad();
            }
            ++at;
        }
        *parts[i] = uint8_t(value);
    }
}

std::string Version::toString() const { return formatString("%u.%u.%u", major, minor, patch); }

// Compared part by part, not as text: 1.10.0 is newer than 1.9.9.
bool Version::isNewerThan(const Version& other) const {
    if (major != other.major) {
        return major > other.major;
    }
    if (minor != other.minor) {
        return minor > other.minor;
    }
    return patch > other.patch;
}

namespace {

// The files of the working directory with the extension ".log". Names that a
// path cannot hold (a "notes (1).log", say) are none of this application's and
// are passed over. A directory that cannot be listed throws Win32Exception.
std::vector<io::tepath> logFiles(io::IFileSystem* fs) {
    std::vector<std::string> names;
    std::vector<io::tepath> logs;
    // Cleared first so that checkLastError sees only the listing's error; if it returns, the
    // Win32Exception follows.
    clearLastError();
    if (!platform::sys::listDirectory(".", names)) {
        checkLastError();
        throw Win32Exception("Win32 exception: cannot list the working directory");
    }
    for (const std::string& name : names) {
        if (!io::isValidPathName(name)) {
            continue;
        }
        io::tepath path(name);
        if (path.getExtension() != ".log") {
            continue;
        }
        if (fs->exists(path) && fs->isFile(path)) {
            logs.push_back(path);
        }
    }
    return logs;
}

// The number n of "<appName>.<n>.log", or -1 when the name is not of that form.
int logNumber(const std::string& name, const std::string& appName) {
    size_t last = name.rfind('.');
    // A full stop at index 0 would make last - 1 wrap round in the next search.
    if (last == std::string::npos || last == 0) {
        return -1;
    }
    // For "game.3.log", last is 6 and before is 4; the name before is "game" and the part between
    // is "3", giving 3.
    size_t before = name.rfind('.', last - 1);
    if (before == std::string::npos) {
        return -1;
    }
    if (name.substr(0, before) != appName) {
        return -1;
    }
    int n;
    // %d reads a leading sign and digits, so "game.-2.log" gives -2, which rotateLogs treats as
    // not its own.
    if (std::sscanf(name.substr(before + 1, last - before - 1).c_str(), "%d", &n) != 1) {
        return -1;
    }
    return n;
}

void rotateLogs(io::IFileSystem* fs, const std::string& appName) {
    std::vector<io::tepath> own;
    for (const io::tepath& p : logFiles(fs)) {
        if (logNumber(p.getName(), appName) >= 0) {
            own.push_back(p);
        }
    }
    try {
        // Each pass removes the single oldest file, so twelve own logs lose the two with the
        // earliest modification times.
        while (own.size() > size_t(MAX_LOG_FILES)) {
            size_t oldest = 0;
            int64_t oldestTime = fs->getModificationTime(own[0]);
            for (size_t i = 1; i < own.size(); ++i) {
                int64_t t = fs->getModificationTime(own[i]);
                if (t < oldestTime) {
                    oldest = i;
                    oldestTime = t;
                }
            }
            fs->remove(own[oldest]);
            // Kept in step with the file system so the next pass does not look at the removed
            // file.
            own.erase(own.begin() + long(oldest));
        }
    } catch (const Exception&) {
        // A log that cannot be removed stops the rotation; the program runs on.
    }
}

}  // namespace

void initApplication(const AppInfo* info, const std::string& baseDir) {
    if (!info || info->name.empty()) {
        TE_NOTREACHED("invalid appInfo");
    }
    ref<io::IFileSystem> fs(new io::StdFileSystem);
    {
        io::tepath base(baseDir);
        if (!fs->exists(base) || !fs->isDirectory(base)) {
            TE_LOG(WARN)("no tvec base dir found at: '%s'", baseDir.c_str());
        }
    }

    // Starts at 0, so with no numbered logs the first name tried is "<name>.0.log".
    int highest = 0;
    for (const io::tepath& p : logFiles(fs.get())) {
        int n = logNumber(p.getName(), info->name);
        if (n > highest) {
            highest = n;
        }
    }
    int number = highest;
    std::string name = formatString("%s.%d.log", info->name.c_str(), number);
    // The search starts at the highest number found: with game.3.log and game.7.log present,
    // game.7.log exists and game.8.log is taken.
    while (fs->exists(io::tepath(name))) {
        ++number;
        name = formatString("%s.%d.log", info->name.c_str(), number);
    }
    // Caps the name at 255 characters.
    name = name.substr(0, 255);

    std::string oldName = getLogFileName();
    if (setLogFileName(name.c_str())) {
        TE_LOG(WARN)("some logging has already occured, to filename: '%s'", oldName.c_str());
    }
    TE_LOG(INFO)("start logging to: '%s'", name.c_str());
    // That line opened the file; a log that cannot be written ends the start.
    if (int error = logFileError()) {
        throw io::IOException(formatString("cannot write the log file '%s': %s", name.c_str(),
                                           platform::sys::errorText(error).c_str()));
    }

    // Runs after the new log is open, so the new file is one of the ten kept.
    rotateLogs(fs.get(), info->name);
}

int runApplication(int argc, char** argv, const AppInfo* info, RealMainFunction realMain) {
    // Installed before the try block so that it covers everything run inside it.
    installSETranslator();
    try {
        // argv[0] is passed only when the argument vector has one.
        const std::string& baseDir = initBaseDir(argc > 0 && argv ? argv[0] : nullptr);
        initApplication(info, baseDir);
        AppArgs args{argc, argv};
        realMain(&args);
        TE_LOG(INFO)("normal process termination");
        return 0;
    } catch (const Exception& e) {
        e.printStackTrace();
        return -1;
    } catch (const std::exception& e) {
        TE_LOG(INFO)("std::exception during execution: '%s'", e.what());
        return -2;
    } catch (...) {
        TE_LOG(INFO)("unknown error during execution");
        return -3;
    }
}

}  // namespace tovak
