// A stand-in for the maker's version service: nginx on a free port of
// 127.0.0.1 that answers the version request with the file "reply" of its
// document root (missing: 404), and a second nginx port whose every request
// waits on an upstream that never answers. Requests are written to an access
// log. Started by the constructor, stopped (and waited for) by the
// destructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tlib0/net_test_support.h"
#include "tlib0/cpp/io/win32/net_win32.h"

namespace vantrel_test {

class VersionService {
public:
    VersionService();
    ~VersionService();
    VersionService(const VersionService&) = delete;
    VersionService& operator=(const VersionService&) = delete;

    uint16_t port() const { return mPort; }
    uint16_t stalledPort() const { return mStalledPort; }
    // The body of the next replies; removeReply makes them 404.
    void setReply(const std::string& body) const;
    void removeReply() const;
    // The request lines nginx has logged ("GET /... HTTP/1.1"). nginx logs
    // a request after answering it: this waits (a few seconds at most) until
    // at least the given number is there.
    std::vector<std::string> requests(size_t atLeast = 0) const;

private:
    bool start();
    void stop();

    tovak::testing::TempDir mDir;
    // Takes nginx's upstream connections into its backlog and never
    // accepts them, so that nothing ever answers.
    tovak::ref<tovak::io::net::TcpServerSocket> mSilent;
    uint16_t mPort = 0;
    uint16_t mStalledPort = 0;
    tovak::testing::NginxProcess mNginx;
};

}  // namespace vantrel_test
