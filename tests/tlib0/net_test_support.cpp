/*
 * Helpers shared by the network tests. acceptWithin polls a non-blocking accept until a deadline,
 * and TempDir makes a private directory under the system temporary path and removes it on
 * destruction. NginxProcess writes a configuration and runs nginx in the foreground until every
 * given port answers; NginxServer uses both to serve static files from that directory.
 * ScriptedServer runs a thread that accepts connections, reads header blocks and passes each to a
 * caller-supplied script. Ports come from binding port 0 and releasing it, which is why nginx
 * start-up is retried.
 */
#include "tests/tlib0/net_test_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tlib0/cpp/util.h"

extern char** environ;

namespace tovak::testing {

namespace fs = std::filesystem;
using namespace tovak::io::net;

ref<TcpSocket> acceptWithin(const ref<TcpServerSocket>& server, int milliseconds) {
    // Polls every 2 ms. The deadline is checked only after an accept attempt, so even 0 ms makes
    // one attempt before IOException is thrown.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        ref<TcpSocket> socket = server->accept();
        if (socket) {
            return socket;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw io::IOException("no connection arrived");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// ---- TempDir -----------------------------------------------------------

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-test-XXXXXX").string();
    // mkdtemp writes the unique name into its argument, so the pattern is copied into a writable,
    // null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        throw io::IOException("mkdtemp failed");
    }
    mPath = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload reports failure instead of throwing, so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
}

void TempDir::writeFile(const std::string& relative, const std::string& content) const {
    fs::path p = fs::path(mPath) / relative;
    // Missing parent directories are created, so relative may name subdirectories.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
}

std::string TempDir::readFile(const std::string& relative) const {
    std::ifstream in(fs::path(mPath) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempDir::exists(const std::string& relative) const { return fs::exists(fs::path(mPath) / relative); }

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    // Names come in directory order, which is unspecified.
    for (const auto& entry : fs::directory_iterator(mPath)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// ---- NginxServer -------------------------------------------------------

NginxServer::NginxServer() {
    // html becomes the server root; tmp holds nginx's temporary paths.
    fs::create_directories(fs::path(mDir.path()) / "html");
    fs::create_directories(fs::path(mDir.path()) / "tmp");
    // The free port is found by binding port 0; another process may take it
    // before nginx does, so a failed start tries a new port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (start()) {
            return;
        }
    }
    throw io::IOException("nginx did not start");
}

NginxServer::~NginxServer() { mNginx.stop(); }

std::string NginxServer::url(const std::string& path) const {
    return formatString("http://127.0.0.1:%d%s", int(mPort), path.c_str());
}

void NginxServer::put(const std::string& relative, const std::string& content) const {
    mDir.writeFile("html/" + relative, content);
}

bool NginxServer::start() {
    // Each attempt takes a new port.
    mPort = freeLoopbackPort();
    const std::string& prefix = mDir.path();
    // Listens only on the loopback port, serves files from html, and turns off the access log.
    std::string http = "  access_log off;\n"
                       "  default_type application/octet-stream;\n"
                       "  server {\n"
                       "    listen 127.0.0.1:" + std::to_string(mPort) + ";\n"
                       "    root " + prefix + "/html;\n"
                       "  }\n";
    return mNginx.start(prefix, http, {mPort});
}

// ---- NginxProcess ------------------------------------------------------

uint16_t freeLoopbackPort() {
    TcpServerSocket probe(0, 1, InetAddress::getLoopback());
    return probe.getLocalPort();
}

bool answersOnLoopback(uint16_t port) {
    try {
        TcpSocket probe(InetAddress::getLoopback(), port, SocketTimeouts{1000, 1000});
        probe.close();
        return true;
    } catch (const io::IOException&) {
        return false;
    }
}

NginxProcess::~NginxProcess() { stop(); }

bool NginxProcess::start(const std::string& prefix, const std::string& httpDirectives,
                         const std::vector<uint16_t>& ports) {
    // Stopping a running instance first lets start be called again.
    stop();
    fs::create_directories(fs::path(prefix) / "tmp");
    std::string text;
    if (::geteuid() == 0) {
        // Workers would otherwise run as nobody and could not read the
        // private temporary directory.
        text += "user root;\n";
    }
    text += "worker_processes 1;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  client_body_temp_path " + prefix + "/tmp/body;\n"
            "  proxy_temp_path " + prefix + "/tmp/proxy;\n"
            "  fastcgi_temp_path " + prefix + "/tmp/fastcgi;\n"
            "  scgi_temp_path " + prefix + "/tmp/scgi;\n"
            "  uwsgi_temp_path " + prefix + "/tmp/uwsgi;\n" +
            httpDirectives +
            "}\n";
    std::string conf = prefix + "/nginx.conf";
    {
        std::ofstream out(conf, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // daemon off keeps nginx as this process's child, so waitpid and kill reach it. The pid file
    // goes under the prefix and errors go to stderr.
    std::string globals = "daemon off; master_process on; pid " + prefix + "/nginx.pid; error_log stderr;";
    std::vector<std::string> args = {"nginx", "-e", "stderr", "-c", conf, "-p", prefix + "/", "-g", globals};
    std::vector<char*> argv;
    // argv points into the strings in args, so args must stay alive until the spawn call.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // /usr/sbin/nginx is used if present; otherwise posix_spawnp searches PATH.
    const char* binary = fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    if (::posix_spawnp(&pid, binary, nullptr, nullptr, argv.data(), environ) != 0) {
        throw io::IOException("cannot start nginx");
    }
    mPid = pid;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns at once while the child runs. A match means it already exited, so
        // nothing is left to stop.
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;  // ended: most likely a port was taken
            return false;
        }
        bool all = true;
        for (uint16_t port : ports) {
            // && short-circuits: after the first port that does not answer, the rest are not
            // probed this round.
            all = all && answersOnLoopback(port);
        }
        if (all) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After 10 s without every port answering, the child is stopped and start reports failure.
    stop();
    return false;
}

void NginxProcess::stop() {
    if (mPid <= 0) {
        return;
    }
    ::kill(mPid, SIGTERM);
    // SIGTERM is followed by up to 500 polls 10 ms apart (about 5 s). After that comes SIGKILL and
    // a blocking wait, so the child is reaped and mPid reset either way.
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

// ---- ScriptedServer ----------------------------------------------------

ScriptedServer::ScriptedServer(Script script)
    : mScript(std::move(script)), mServer(new TcpServerSocket(0, 10, InetAddress::getLoopback())) {
    mPort = mServer->getLocalPort();
    // The thread starts only after mServer and mPort are set, since run uses the server.
    mThread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer() {
    // run polls mStopping between accepts and serve checks it on each 50 ms receive limit, so join
    // waits only until the running loop notices.
    mStopping = true;
    mThread.join();
}

std::string ScriptedServer::url(const std::string& path) const {
    return formatString("http://127.0.0.1:%d%s", int(mPort), path.c_str());
}

std::vector<std::string> ScriptedServer::requests() const {
    // mRequests is filled on the server thread, so it is read under mMutex and returned as a copy.
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

void ScriptedServer::send(TcpSocket& peer, const std::string& text) {
    peer.write(text.data(), int(text.size()));
}

void ScriptedServer::waitForStop(const std::atomic<bool>& stopping) {
    // Sleeps in 10 ms steps, up to 3000 (about 30 s), and returns early once stopping is set. This
    // lets a script hold a connection open until the server is destroyed.
    for (int i = 0; i < 3000 && !stopping; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ScriptedServer::run() {
    while (!mStopping) {
        ref<TcpSocket> peer;
        try {
            // An exception from accept is treated like no connection waiting.
            peer = mServer->accept();
        } catch (const Exception&) {
        }
        if (!peer) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        ++mConnections;
        try {
            serve(peer);
        } catch (const Exception&) {
            // The client went away or the script ended the connection.
        }
    }
}

void ScriptedServer::serve(const ref<TcpSocket>& peer) {
    // The 50 ms receive limit makes the read loop wake regularly to check mStopping.
    peer->setTimeouts(SocketTimeouts{0, 50});
    for (;;) {
        std::string request;
        // Reads byte by byte until a blank line ends with LF LF or CR LF CR LF, or until 65536
        // bytes. For example, "GET / HTTP/1.1\r\nHost: x\r\n\r\n" stops after the final four
        // bytes; any body after them is left for the script to read.
        while (request.size() < 65536) {
            int c;
            try {
                c = peer->read();
            } catch (const SocketException&) {
                if (mStopping) {
                    return;
                }
                continue;  // receive limit: look at the stop flag, wait on
            }
            // -1 means the client closed; the partial request is not recorded.
            if (c < 0) {
                return;
            }
            request += char(c);
            if (request.size() >= 2 && request.compare(request.size() - 2, 2, "\n\n") == 0) {
                break;
            }
            if (request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0) {
                break;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // The request is recorded before the script runs, so requests() lists it even when the
            // script closes the connection.
            mRequests.push_back(request);
        }
        // A false result closes the connection; true waits for another request on the same
        // connection.
        if (!mScript(*peer, request, mStopping)) {
            peer->close();
            return;
        }
    }
}

}  // namespace tovak::testing
