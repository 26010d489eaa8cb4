/*
 * Runs an nginx process on two free loopback ports: the first serves a reply file from a temporary
 * document root, and the second proxies every request to a listening socket that never accepts, so
 * those requests hang. The constructor creates the directories and tries start() up to five times.
 * setReply and removeReply write and delete the reply file between checks. requests() polls the
 * access log, which holds only request lines. The destructor stops nginx.
 */
#include "tests/game/version_service.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tlib0/cpp/exception.h"

namespace vantrel_test {

namespace fs = std::filesystem;
using namespace tovak::io::net;

namespace {

// Relative to mDir. nginx's root is mDir/html, so the request path /ts-service/TSProductServlet
// maps onto this file, and nginx's static serving ignores the query string. When the file is
// absent, nginx answers 404.
const char* const REPLY_FILE = "html/ts-service/TSProductServlet";

}  // namespace

// Port 0 binds any free loopback port with a backlog of 64. The socket is made before start() so
// that its port can be written into nginx's proxy_pass line.
VersionService::VersionService() : mSilent(new TcpServerSocket(0, 64, InetAddress::getLoopback())) {
    fs::create_directories(fs::path(mDir.path()) / "html/ts-service");
    fs::create_directories(fs::path(mDir.path()) / "tmp");
    // Another process may take a probed port before nginx binds it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // start() probes fresh ports on every attempt, so a retry can succeed where the previous
        // ports were taken.
        if (start()) {
            return;
        }
    }
    // Reached only after five failed starts.
    throw tovak::io::IOException("nginx did not start");
}

VersionService::~VersionService() { stop(); }

void VersionService::setReply(const std::string& body) const { mDir.writeFile(REPLY_FILE, body); }

// The error_code overload makes removing a file that is already gone a no-op instead of a throw.
void VersionService::removeReply() const {
    std::error_code ignored;
    fs::remove(fs::path(mDir.path()) / REPLY_FILE, ignored);
}

// Re-reads the whole log on each poll rather than tailing it. After 5 s it returns whatever lines
// it has, even if fewer than atLeast, and the caller checks the count. With atLeast 0 it returns
// after the first read.
std::vector<std::string> VersionService::requests(size_t atLeast) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::vector<std::string> lines;
        std::istringstream in(mDir.readFile("access.log"));
        std::string line;
        while (std::getline(in, line)) {
            // Keeps only lines beginning with "GET ", which are the request lines in the format
            // set below.
            if (line.rfind("GET ", 0) == 0) {
                lines.push_back(line);
            }
        }
        if (lines.size() >= atLeast || std::chrono::steady_clock::now() > deadline) {
            return lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool VersionService::start() {
    // Both ports are probed free but not held, which is why the constructor retries.
    mPort = tovak::testing::freeLoopbackPort();
    mStalledPort = tovak::testing::freeLoopbackPort();
    const std::string& prefix = mDir.path();
    // log_format requests '$request' makes each access-log line exactly the request line, for
    // example "GET /ts-service/... HTTP/1.1". That is what requests() filters on. The stalled
    // server's 120 s proxy_read_timeout is far longer than any client read time-out used in the
    // tests.
    std::string http = "  log_format requests '$request';\n"
                       "  access_log " + prefix + "/access.log requests;\n"
                       "  default_type text/plain;\n"
                       "  server {\n"
                       "    listen 127.0.0.1:" + std::to_string(mPort) + ";\n"
                       "    root " + prefix + "/html;\n"
                       "  }\n"
                       "  server {\n"
                       "    listen 127.0.0.1:" + std::to_string(mStalledPort) + ";\n"
                       "    location / {\n"
                       "      proxy_pass http://127.0.0.1:" + std::to_string(mSilent->getLocalPort()) + ";\n"
                       "      proxy_read_timeout 120s;\n"
                       "    }\n"
                       "  }\n";
    // Returns false when nginx fails to come up on these ports, which makes the constructor try
    // again.
    return mNginx.start(prefix, http, {mPort, mStalledPort});
}

void VersionService::stop() { mNginx.stop(); }

}  // namespace vantrel_test
