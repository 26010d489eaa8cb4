// The version check: once per start, on a thread of its own, the game asks
// the maker's version service whether a newer version exists and, if so,
// offers the player to open the download page. Its only effects are log
// lines, a yes/no message box and, on the player's consent, the desktop's
// opener; it never touches the game's state.
//
// The service's address is a setting, "host" or "host:port" (port 80 when
// none is given): the environment variable VANTREL_VERSION_HOST when it is
// set, else the string value "vantrel_version_host" under
// [SOFTWARE\TovakStudios] of the user's, then the machine's registry
// settings. Empty (the default) means no check and no network at all.
#pragma once

#include <cstdint>
#include <string>

#include "tlib0/cpp/tlib0_app.h"

namespace tovak::vantrel {

// The game's version: the application's version and the local side of the
// comparison.
extern const Version GAME_VERSION;

extern const char* const VERSION_HOST_VARIABLE;        // "VANTREL_VERSION_HOST"
extern const char* const VERSION_HOST_REGISTRY_KEY;    // "SOFTWARE\TovakStudios"
extern const char* const VERSION_HOST_REGISTRY_VALUE;  // "vantrel_version_host"
extern const char* const VERSION_SERVICE_PATH;         // "/ts-service/TSProductServlet"
extern const char* const NEW_VERSION_QUESTION;
extern const char* const NEW_VERSION_TITLE;  // "Vantrel version check"

// The largest reply body read; a longer one is refused unread.
constexpr int MAX_VERSION_REPLY_BYTES = 4096;
constexpr int VERSION_CONNECT_TIMEOUT_MS = 5000;
constexpr int VERSION_READ_TIMEOUT_MS = 10000;

struct VersionCheckSettings {
    // Empty: no check.
    std::string host;
    uint16_t port = 80;
    int connectTimeoutMs = VERSION_CONNECT_TIMEOUT_MS;
    int readTimeoutMs = VERSION_READ_TIMEOUT_MS;
};

// "host" or "host:port" (blanks around it ignored; empty stays empty). A host
// of other characters than letters, digits, '-' and '.', or a port that is
// not a number from 1 to 65535, throws InvalidArgumentException "bad version
// service address: '%s'".
VersionCheckSettings parseVersionServiceAddress(const std::string& text);
// The address from the environment or the registry settings (see above).
VersionCheckSettings readVersionCheckSettings();

// The service's two addresses: the version request with the hash as 32
// lower-case hexadecimal digits, and the fixed download page.
std::string versionRequestAddress(const VersionCheckSettings& settings, const uint8_t versionHash[16]);
std::string downloadPageAddress(const VersionCheckSettings& settings);

// One check on the calling thread: 0 after a completed comparison (or with
// no service set), -1 after a refused or failed reply. Its outcome ends it in
// one INFO line, "version check: " followed by what came of it (off, up to
// date, a newer version and the player's answer, or why it failed).
int runVersionCheck(const VersionCheckSettings& settings, const Version& localVersion, const uint8_t versionHash[16]);

// The thread function: reads the settings and checks GAME_VERSION with
// g_versionHash. The argument is ignored.
int check_version(void* arg);

// Starts check_version on a thread of its own and has the process's exit
// hold it (holdVersionCheck runs at exit).
void startVersionCheck();

// From now on the check neither logs nor opens anything: a check still
// running stops for good at its next step. The process's exit runs this
// before the static objects built before the check started are destroyed.
void holdVersionCheck();

}  // namespace tovak::vantrel
