// Opening documents and addresses with the desktop's handler, and starting
// programs. Arguments are passed as an argument vector, never through a
// shell; children are reaped in the background.
#pragma once

#include <string>
#include <vector>

namespace platform::sys {

// The opener program: $VANTREL_OPENER, else "xdg-open".
std::string desktopOpener();
// Runs the opener with the target as its single argument. False (errno set)
// when it could not be started.
bool openWithDesktop(const std::string& target);
// Starts argv[0] (looked up in PATH) with the arguments in the working
// directory, in a process group of its own. False (errno set) on failure.
bool launchProcess(const std::string& workingDirectory, const std::vector<std::string>& argv);

}  // namespace platform::sys
