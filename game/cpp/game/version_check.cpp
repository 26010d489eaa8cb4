/*
 * Asks a version service, on a thread of its own, whether a newer game version exists. The service
 * address comes from an environment variable or the registry and is parsed into host and port; an
 * empty one turns the check off. One HTTP GET carries the local version hash, the reply's body is
 * bounded and read, the text after '=' is parsed as a version, and if it is newer the player is
 * asked by a message box whether to open the service's download page. Logging, tracing and opening
 * the page go through an exit gate that holdVersionCheck closes at process exit, after which the
 * thread stops before its next gated step.
 */
#include "game/cpp/game/version_check.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "game/cpp/gir/gir.h"
#include "platform/sys/message_box.h"
#include "platform/sys/registry.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/hash.h"
#include "tlib0/cpp/io/net_http_client.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/tovak_basedir.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::vantrel {

using io::net::SocketAddress;
using io::net::SocketTimeouts;
using io::net::URI;
using io::net::http_client::HttpConnection;
using io::net::http_client::HttpResponse;

const Version GAME_VERSION(1, 0, 0);

const char* const VERSION_HOST_VARIABLE = "VANTREL_VERSION_HOST";
const char* const VERSION_HOST_REGISTRY_KEY = "SOFTWARE\\TovakStudios";
const char* const VERSION_HOST_REGISTRY_VALUE = "vantrel_version_host";
const char* const VERSION_SERVICE_PATH = "/ts-service/TSProductServlet";
const char* const NEW_VERSION_QUESTION =
    "There is a new version of Vantrel available, do you want to go to the download page?";
const char* const NEW_VERSION_TITLE = "Vantrel version check";

namespace {

// Once the process starts to exit the check must not log or open anything
// any more: every such step runs under the gate's lock, and a closed gate
// stops the calling thread for good (the process's end takes it away).
struct ExitGate {
    std::mutex lock;
    bool closed = false;
};

ExitGate& exitGate() {
    // Allocated once and never destroyed, so the gate stays usable while static objects are torn
    // down at exit.
    static ExitGate* gate = new ExitGate;
    return *gate;
}

[[noreturn]] void stopForGood(std::unique_lock<std::mutex>& lock) {
    // The lock is released first so holdVersionCheck and any other waiter can go on; the thread
    // then sleeps until the process ends.
    lock.unlock();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

template <class F>
void whileRunning(F&& step) {
    // The lock is held for the whole step, so holdVersionCheck waits for a running step to finish
    // before it closes the gate.
    std::unique_lock<std::mutex> lock(exitGate().lock);
    if (exitGate().closed) {
        stopForGood(lock);
    }
    step();
}

// The exception's lines as printStackTrace writes them, escaped: messages of
// network failures may quote what the peer sent.
void logException(const Exception& e) {
    whileRunning([&] {
        for (const std::string& line : e.describe()) {
            TE_LOG(INFO)("%s", escapeForLog(line).c_str());
        }
    });
}

bool isHostCharacter(char c) {
    // Only letters, digits, '-' and '.' are allowed in a host name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::string authority(const VersionCheckSettings& settings) {
    // Port 80 is left out: host "svc" on port 8080 gives "svc:8080", on port 80 just "svc".
    if (settings.port == 80) {
        return settings.host;
    }
    return formatString("%s:%d", settings.host.c_str(), int(settings.port));
}

std::string readSetting() {
    // The environment variable wins even when it is empty, which then turns the check off.
    const char* variable = std::getenv(VERSION_HOST_VARIABLE);
    if (variable) {
        return variable;
    }
    using platform::sys::RegistryScope;
    // The current user's value is looked up before the machine's; only string values count, and
    // nothing found gives an empty address.
    for (RegistryScope::t scope : {RegistryScope::CURRENT_USER, RegistryScope::LOCAL_MACHINE}) {
        platform::sys::RegistryValue value =
            platform::sys::readRegistryValue(scope, VERSION_HOST_REGISTRY_KEY, VERSION_HOST_REGISTRY_VALUE);
        if (value.found && value.isString) {
            return value.text;
        }
    }
    return std::string();
}

// The reply's body: status 2xx, a Content-Length of at most
// MAX_VERSION_REPLY_BYTES, exactly that many bytes. Empty optional when the
// reply is refused (logged, and the reason left in refusal).
std::optional<std::string> readReply(HttpResponse& response, std::string& refusal) {
    const int32_t status = response.getStatusCode();
    // Any status outside 200 to 299 refuses the reply before its length is read.
    if (status < 200 || status > 299) {
        whileRunning([&] { TE_LOG(INFO)("could not get remote version"); });
        refusal = formatString("the service answered '%s'", escapeForLog(response.getStatusLine()).c_str());
        return std::nullopt;
    }
    // The header's value itself is checked by the client: one that is not
    // a plain decimal number fails the reply.
    const int32_t length = response.getContentLength();
    // A missing length (negative) and an oversized one are refused with different reasons.
    if (length < 0 || length > MAX_VERSION_REPLY_BYTES) {
        refusal = length < 0 ? std::string("version reply refused: no Content-Length")
                             : formatString("version reply refused: Content-Length %d is over %d bytes", int(length),
                                            MAX_VERSION_REPLY_BYTES);
        whileRunning([&] { TE_LOG(INFO)("%s", refusal.c_str()); });
        return std::nullopt;
    }
    // The buffer is zeroed and ten bytes longer than the body, so the bytes after the body end the
    // text.
    ref<Buffer> body(new Buffer(uint32_t(length) + 10));
    std::memset(body->data, 0, body->size);
    response.readFully(body->data, length);
    response.close();
    // The text ends at its first zero byte.
    return std::string(reinterpret_cast<const char*>(body->data));
}

// What ended a check, for its closing line.
std::string failureOf(const Exception& e) {
    return escapeForLog(e.describeLine(ExceptionLine::WITH_TYPES));
}

// One check; its outcome in words goes to outcome.
int checkOnce(const VersionCheckSettings& settings, const Version& localVersion, const uint8_t versionHash[16],
              std::string& outcome) {
    try {
        // Every log line goes through the gate, so a check racing process exit stops before it
        // writes.
        whileRunning([&] { TE_LOG(INFO)("local version: %s", localVersion.toString().c_str()); });
        if (settings.host.empty()) {
            whileRunning([&] { TE_LOG(INFO)("no version service set: version check off"); });
            outcome = "off (no version service set)";
            return 0;
        }
        URI uri(versionRequestAddress(settings, versionHash));
        whileRunning([&] { TE_LOG(INFO)("uri: %s", uri.toString().c_str()); });

        // The host comes from the parsed URI; the port from the settings.
        SocketAddress address(uri.getHost(), settings.port);
        ref<HttpConnection> connection(
            new HttpConnection(address, SocketTimeouts{settings.connectTimeoutMs, settings.readTimeoutMs}));
        ref<HttpResponse> response = connection->get(uri);
        std::string refusal;
        std::optional<std::string> body = readReply(*response, refusal);
        // The connection is closed after the reply is read, refused or not; an exception before
        // this leaves through the outer catch instead.
        connection->close();
        if (!body) {
            outcome = "failed: " + refusal;
            return -1;
        }

        std::string text = trim(*body);
        whileRunning([&] { TE_LOG(INFO)("remote version response: '%s'", escapeForLog(text).c_str()); });
        // Only the text after the first '=' is the version: a reply "version=1.2.0" gives "1.2.0";
        // with no '=' the whole trimmed text is used.
        const size_t equals = text.find('=');
        if (equals != std::string::npos) {
            text = text.substr(equals + 1);
        }
        Version remote;
        try {
            remote = Version(text);
        } catch (const InvalidArgumentException&) {
            // The parse error is rethrown with the escaped text, so the outer catch logs it and
            // the check fails with -1.
            throw InvalidArgumentException(formatString("bad version string: %s", escapeForLog(text).c_str()));
        }
        whileRunning([&] { TE_LOG(INFO)("remote version: %s", remote.toString().c_str()); });

        // An equal or older remote version counts as up to date and returns 0.
        if (!remote.isNewerThan(localVersion)) {
            outcome = formatString("%s is up to date (the service names %s)", localVersion.toString().c_str(),
                                   remote.toString().c_str());
            return 0;
        }
        // The box waits for the player: the gate is not held meanwhile.
        whileRunning([] {});
        // Any answer other than yes leaves the page closed; the outcome records the choice either
        // way.
        const bool yes =
            platform::sys::showMessageBox(NEW_VERSION_TITLE, NEW_VERSION_QUESTION, platform::sys::MessageBoxKind::YES_NO);
        if (yes) {
            // The page is always the service's own, never an address the
            // reply named.
            const std::string page = downloadPageAddress(settings);
            whileRunning([&] {
                TE_LOG(INFO)("opening the download page: %s", page.c_str());
                openUrl(page);
            });
        }
        outcome = formatString("%s is available (this is %s); the player %s", remote.toString().c_str(),
                               localVersion.toString().c_str(),
                               yes ? "chose to open the download page" : "chose not to open the download page");
        return 0;
    } catch (const Exception& e) {
        logException(e);
        outcome = "failed: " + failureOf(e);
        // Every failure, network or parse, ends as -1 with an escaped one-line reason.
        return -1;
    }
}

void logOutcome(const std::string& outcome) {
    whileRunning([&] { TE_LOG(INFO)("version check: %s", outcome.c_str()); });
}

}  // namespace

VersionCheckSettings parseVersionServiceAddress(const std::string& text) {
    VersionCheckSettings settings;
    // Surrounding blank space is trimmed; an empty address keeps the default settings, whose empty
    // host turns the check off.
    const std::string address = trim(text);
    if (address.empty()) {
        return settings;
    }
    const auto bad = [&] {
        return InvalidArgumentException(
            formatString("bad version service address: '%s'", escapeForLog(address).c_str()));
    };
    // Everything before the first colon is the host: "svc-1:8080" gives host "svc-1" and port
    // 8080.
    const size_t colon = address.find(':');
    std::string host = address.substr(0, colon);
    if (host.empty() || host.size() > 253) {
        throw bad();
    }
    for (char c : host) {
        if (!isHostCharacter(c)) {
            throw bad();
        }
    }
    if (colon != std::string::npos) {
        const std::string port = address.substr(colon + 1);
        // Up to five digits keep value far from overflow; a second colon lands in the port text
        // and fails as a non-digit.
        if (port.empty() || port.size() > 5) {
            throw bad();
        }
        long value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') {
                throw bad();
            }
            value = value * 10 + (c - '0');
        }
        // "0" and "99999" both pass the digit check but fall outside 1 to 65535.
        if (value < 1 || value > 65535) {
            throw bad();
        }
        // Without a colon the port keeps its default.
        settings.port = uint16_t(value);
    }
    settings.host = host;
    return settings;
}

VersionCheckSettings readVersionCheckSettings() { return parseVersionServiceAddress(readSetting()); }

std::string versionRequestAddress(const VersionCheckSettings& settings, const uint8_t versionHash[16]) {
    // The 16 hash bytes go into the query as a hex string.
    return formatString("http://%s%s?Frm_Request=vcheck&game=vantrel&version_hash=%s", authority(settings).c_str(),
                        VERSION_SERVICE_PATH, bytesToHexString(versionHash, 16).c_str());
}

std::string downloadPageAddress(const VersionCheckSettings& settings) {
    return formatString("http://%s%s?Frm_Request=updategame&game=vantrel", authority(settings).c_str(),
                        VERSION_SERVICE_PATH);
}

// Its one outcome line is logged whether the check succeeded, was off or failed.
int runVersionCheck(const VersionCheckSettings& settings, const Version& localVersion, const uint8_t versionHash[16]) {
    std::string outcome;
    const int result = checkOnce(settings, localVersion, versionHash, outcome);
    logOutcome(outcome);
    return result;
}

int check_version(void* /*arg*/) {
    std::optional<TraceScope> scope;
    // The trace scope is created and ended under the gate, like every other logging step.
    whileRunning([&] { scope.emplace(g_fileLogger, "check_version", __LINE__); });
    int result;
    try {
        // An exception from reading or parsing the address settings is caught here, since it is
        // raised before runVersionCheck starts.
        result = runVersionCheck(readVersionCheckSettings(), GAME_VERSION, g_versionHash);
    } catch (const Exception& e) {
        logException(e);
        logOutcome("failed: " + failureOf(e));
        result = -1;
    }
    whileRunning([&] { scope.reset(); });
    return result;
}

void startVersionCheck() {
    // The atexit hook is registered once per process, however many checks are started; each call
    // still starts its own thread.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(&holdVersionCheck);
    }
    thread::startThread(&check_version, nullptr);
}

void holdVersionCheck() {
    std::lock_guard<std::mutex> lock(exitGate().lock);
    // Once set, the next gated step of any check thread parks it for good.
    exitGate().closed = true;
}

}  // namespace tovak::vantrel
