/*
 * Finds the base directory once per process and stores it in a global, and opens addresses,
 * documents and programs through the platform layer. initBaseDir tries the user's registry value,
 * then the machine's, then the running program's directory, turns backslashes into slashes and
 * creates the directory. getBaseDir throws until initBaseDir has succeeded. Failures of the
 * platform calls go through the last-error helpers or a warning in the log.
 */
#include "tlib0/cpp/tovak_basedir.h"

#include "platform/sys/files.h"
#include "platform/sys/last_error.h"
#include "platform/sys/shell.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_exception.h"

namespace tovak {

std::string g_tovak_basedir;

namespace {

// "C:\Tovak\" becomes "C:/Tovak/".
std::string slashes(std::string s) {
    for (char& c : s) {
        if (c == '\\') {
            c = '/';
        }
    }
    return s;
}

}  // namespace

std::string readBaseDirFromRegistry(platform::sys::RegistryScope::t root) {
    platform::sys::RegistryValue v = platform::sys::readRegistryValue(root, "SOFTWARE\\TovakStudios", "tovak_basedir");
    if (!v.found || !v.isString) {
        return std::string();
    }
    // Longer values are cut to 1023 characters.
    return v.text.substr(0, 1023);
}

const std::string& initBaseDir(const char* programPath) {
    // After a successful call the global is never empty, so a second call always throws.
    if (!g_tovak_basedir.empty()) {
        throw InitializationException("g_tovak_basedir already initialized");
    }
    std::string dir = readBaseDirFromRegistry(platform::sys::RegistryScope::CURRENT_USER);
    if (dir.empty()) {
        dir = readBaseDirFromRegistry(platform::sys::RegistryScope::LOCAL_MACHINE);
    }
    g_tovak_basedir = slashes(dir);
    if (g_tovak_basedir.empty()) {
        // The program's own file, not argv[0], which may be a bare name
        // looked up in PATH or anything the caller chose.
        std::string program = platform::sys::executablePath();
        if (program.empty() && programPath) {
            program = programPath;
        }
        if (!program.empty()) {
            program = slashes(program);
            // The slash is kept: "C:/Games/app.exe" gives "C:/Games/".
            size_t slash = program.rfind('/');
            if (slash != std::string::npos) {
                program.erase(slash + 1);
            }
            g_tovak_basedir = program;
            TE_LOG(WARN)("Could not find tovak_basedir, using '%s'", g_tovak_basedir.c_str());
        }
    }
    if (g_tovak_basedir.empty()) {
        throw InitializationException("could not determine tovak base dir");
    }
    ref<io::IFileSystem> fs(new io::StdFileSystem);
    // Cleared so that lastError below shows what mkdir set, not an earlier error.
    clearLastError();
    try {
        fs->mkdir(io::tepath(g_tovak_basedir));
    } catch (const Exception& e) {
        // Said at ERROR, which also reaches the error stream, with the path
        // and the system's reason; the runner then reports the exception.
        const int code = platform::sys::lastError();
        // With no system error code, the exception's own message is the reason.
        const std::string reason = code ? platform::sys::errorText(code) : e.getMessage();
        TE_LOG(ERROR)("cannot create the base directory '%s': %s", g_tovak_basedir.c_str(), reason.c_str());
        throw;
    }
    return g_tovak_basedir;
}

const std::string& getBaseDir() {
    if (g_tovak_basedir.empty()) {
        throw InitializationException("g_tovak_basedir not initialized");
    }
    return g_tovak_basedir;
}

void openUrl(const std::string& url) {
    if (!platform::sys::openWithDesktop(url)) {
        TE_LOG(WARN)("could not open '%s' with %s", url.c_str(), platform::sys::desktopOpener().c_str());
    }
}

std::string absoluteDocumentPath(const io::tepath& path) {
    io::tepath p = path;
    p.normalize();
    // An absolute path is returned in its normalised form without reading the working directory.
    if (p.isAbsolute()) {
        return p.str();
    }
    clearLastError();
    std::string cwd = platform::sys::currentDirectory();
    // An empty result is taken as a failure of the call; the error is checked only then.
    if (cwd.empty()) {
        checkLastError();
    }
    // acceptAnyName lets a working directory with any characters be joined.
    io::tepath joined = io::tepath::join(io::tepath(cwd, io::acceptAnyName), p);
    joined.normalize();
    return joined.str();
}

void openDocument(const io::tepath& path) {
    std::string absolute = absoluteDocumentPath(path);
    clearLastError();
    if (!platform::sys::openWithDesktop(absolute)) {
        TE_LOG(WARN)("could not open '%s' with %s", absolute.c_str(), platform::sys::desktopOpener().c_str());
        // The warning is logged before checkLastError, so it appears even when checkLastError
        // throws.
        checkLastError();
    }
}

void launchProgram(const std::string& workingDirectory, const std::vector<std::string>& argv) {
    clearLastError();
    if (!platform::sys::launchProcess(workingDirectory, argv)) {
        checkLastError();
        throw Win32Exception("Win32 exception: could not start the program");
    }
}

}  // namespace tovak
