#include "tests/game/version_service.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tlib0/cpp/exception.h"

extern char** environ;

namespace vantrel_test {

namespace fs = std::filesystem;
using namespace tovak::io::net;

namespace {

const char* const REPLY_FILE = "html/ts-service/TSProductServlet";

uint16_t freePort() {
    TcpServerSocket probe(0, 1, InetAddress::getLoopback());
    return probe.getLocalPort();
}

bool answers(uint16_t port) {
    try {
        TcpSocket probe(InetAddress::getLoopback(), port, SocketTimeouts{1000, 1000});
        probe.close();
        return true;
    } catch (const tovak::io::IOException&) {
        return false;
    }
}

}  // namespace

VersionService::VersionService() : mSilent(new TcpServerSocket(0, 64, InetAddress::getLoopback())) {
    fs::create_directories(fs::path(mDir.path()) / "html/ts-service");
    fs::create_directories(fs::path(mDir.path()) / "tmp");
    // Another process may take a probed port before nginx binds it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (start()) {
            return;
        }
    }
    throw tovak::io::IOException("nginx did not start");
}

VersionService::~VersionService() { stop(); }

void VersionService::setReply(const std::string& body) const { mDir.writeFile(REPLY_FILE, body); }

void VersionService::removeReply() const {
    std::error_code ignored;
    fs::remove(fs::path(mDir.path()) / REPLY_FILE, ignored);
}

std::vector<std::string> VersionService::requests(size_t atLeast) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::vector<std::string> lines;
        std::istringstream in(mDir.readFile("access.log"));
        std::string line;
        while (std::getline(in, line)) {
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
    mPort = freePort();
    mStalledPort = freePort();
    const std::string& prefix = mDir.path();
    std::string text;
    if (::geteuid() == 0) {
        // Workers would otherwise run as nobody and could not read the
        // private temporary directory.
        text += "user root;\n";
    }
    text += "worker_processes 1;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  log_format requests '$request';\n"
            "  access_log " + prefix + "/access.log requests;\n"
            "  default_type text/plain;\n"
            "  client_body_temp_path " + prefix + "/tmp/body;\n"
            "  proxy_temp_path " + prefix + "/tmp/proxy;\n"
            "  fastcgi_temp_path " + prefix + "/tmp/fastcgi;\n"
            "  scgi_temp_path " + prefix + "/tmp/scgi;\n"
            "  uwsgi_temp_path " + prefix + "/tmp/uwsgi;\n"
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
            "  }\n"
            "}\n";
    mDir.writeFile("nginx.conf", text);

    std::string globals = "daemon off; master_process on; pid " + prefix + "/nginx.pid; error_log stderr;";
    std::vector<std::string> args = {"nginx", "-e", "stderr", "-c", prefix + "/nginx.conf", "-p", prefix + "/",
                                     "-g", globals};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const char* binary = fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    if (::posix_spawnp(&pid, binary, nullptr, nullptr, argv.data(), environ) != 0) {
        throw tovak::io::IOException("cannot start nginx");
    }
    mPid = pid;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;  // exited: most likely a port was taken
            return false;
        }
        if (answers(mPort) && answers(mStalledPort)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    return false;
}

void VersionService::stop() {
    if (mPid <= 0) {
        return;
    }
    ::kill(mPid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(mPid, SIGKILL);
    ::waitpid(mPid, nullptr, 0);
    mPid = -1;
}

}  // namespace vantrel_test
