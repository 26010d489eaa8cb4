// Test helpers for the networking tests: accepting with a time limit, an
// nginx started on a free loopback port with its own configuration and
// document root, and a scripted server thread that records the requests it
// receives and answers each with a script.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tlib0/cpp/io/win32/net_win32.h"

namespace tovak::testing {

// The next connection of the server within the time; fails the test (by
// throwing io::IOException) when none arrives.
ref<io::net::TcpSocket> acceptWithin(const ref<io::net::TcpServerSocket>& server, int milliseconds);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    void writeFile(const std::string& relative, const std::string& content) const;
    std::string readFile(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    std::vector<std::string> list() const;

private:
    std::string mPath;
};

// A free TCP port of 127.0.0.1 (bound to port 0 and released: another
// process may still take it first), and whether a port there accepts.
uint16_t freeLoopbackPort();
bool answersOnLoopback(uint16_t port);

// nginx run in the foreground as a child, with the configuration and the
// temporary paths of its own in a prefix directory. start writes the
// configuration (the http block's own directives given by the caller), starts
// nginx and waits until each of the ports answers; false when nginx ended
// (most likely a port was taken) or did not answer in ten seconds. stop ends
// it and waits for it; so does the destructor.
class NginxProcess {
public:
    NginxProcess() = default;
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    bool start(const std::string& prefix, const std::string& httpDirectives,
               const std::vector<uint16_t>& ports);
    void stop();

private:
    int mPid = -1;
};

// nginx serving a document root of its own on 127.0.0.1. Started by the
// constructor, stopped (and waited for) by the destructor.
class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    uint16_t port() const { return mPort; }
    std::string url(const std::string& path) const;
    // Writes a file below the document root.
    void put(const std::string& relative, const std::string& content) const;

private:
    bool start();

    TempDir mDir;
    uint16_t mPort = 0;
    NginxProcess mNginx;
};

// A server thread on 127.0.0.1: accepts connections, reads each request head
// (up to its empty line), records it and hands it to the script, which
// writes the reply. The script returns whether the connection takes another
// request. A script may wait for `stopping` to simulate a server that never
// answers; the destructor sets it and joins the thread.
class ScriptedServer {
public:
    using Script = std::function<bool(io::net::TcpSocket& peer, const std::string& request,
                                      const std::atomic<bool>& stopping)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t port() const { return mPort; }
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;
    int connections() const { return mConnections.load(); }

    // Writes all of text to the peer.
    static void send(io::net::TcpSocket& peer, const std::string& text);
    // Waits, up to a bound, until the server is told to stop.
    static void waitForStop(const std::atomic<bool>& stopping);

private:
    void run();
    void serve(const ref<io::net::TcpSocket>& peer);

    Script mScript;
    ref<io::net::TcpServerSocket> mServer;
    uint16_t mPort = 0;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mConnections{0};
    mutable std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::thread mThread;
};

}  // namespace tovak::testing
