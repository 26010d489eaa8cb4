// The signals that ask a program to end (SIGTERM from kill or a session's
// log-out, SIGINT from Ctrl-C, SIGHUP from a closed terminal) turned into a
// flag that the program's main loop reads, so that it ends the way a quit
// does, on its own thread, instead of in the middle of whatever it was
// doing. The handler only records the first such signal; everything else
// happens when the flag is read.
#pragma once

namespace platform::sys {

// Installs the handler for SIGTERM, SIGINT and SIGHUP (harmless when
// installed already).
void installQuitSignalHandlers();
// The number of the first quit signal received, 0 while none was.
int quitSignal();
// "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other number.
const char* quitSignalName(int signal);
// The exit status of a program that a signal asked to end: 128 + its number.
inline int quitSignalExitStatus(int signal) { return 128 + signal; }
// Forgets the signal received (for tests).
void clearQuitSignal();

}  // namespace platform::sys
