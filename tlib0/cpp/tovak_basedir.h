// The base directory of the maker's software, and opening documents,
// addresses and programs with the system's handlers.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/registry.h"
#include "tlib0/cpp/io/tepath.h"

namespace tovak {

extern std::string g_tovak_basedir;

// The value "tovak_basedir" under "SOFTWARE\TovakStudios" of a scope; empty
// when missing or not a string.
std::string readBaseDirFromRegistry(platform::sys::RegistryScope::t root);

// Looks the base directory up (user settings, machine settings, then the
// directory of the running program), stores it with forward slashes, creates
// its last level when missing and returns it. programPath is argv[0]; it is
// used only when the running program's own file cannot be found.
const std::string& initBaseDir(const char* programPath);
const std::string& getBaseDir();

// Opens an address with the desktop's handler; a failure is logged only.
void openUrl(const std::string& url);
// Opens a file, made absolute against the working directory, with the
// desktop's handler; a failure to start the handler throws Win32Exception.
void openDocument(const io::tepath& path);
// The absolute, normalised form of a path against the working directory.
std::string absoluteDocumentPath(const io::tepath& path);
// Starts a program from its argument vector in a working directory, in a
// process group of its own; a failure throws Win32Exception.
void launchProgram(const std::string& workingDirectory, const std::vector<std::string>& argv);

}  // namespace tovak
