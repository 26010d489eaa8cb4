// The HTTP client's reading of replies: status line, header lines, content
// length and body, for two requests on one connection. The connection runs
// over the input in memory (what the server sends; what the client sends is
// dropped), so no socket is opened and nothing is set up per input.
#include <algorithm>
#include <cstring>

#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/net_http_client.h"

using namespace tovak;
using namespace tovak::io::net;
using namespace tovak::io::net::http_client;

namespace {

// A connection's stream: reads give the input, writes go nowhere.
class Wire : public io::IStream, public SimpleIObject {
public:
    Wire(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    int32_t read(void* buffer, int length) override {
        if (mPosition >= mSize) {
            return -1;
        }
        // Replies arrive in pieces of varying size, as over a network.
        size_t piece = 1 + (mPosition * 7 + mSize) % 61;
        size_t n = std::min({size_t(std::max(length, 0)), mSize - mPosition, piece});
        std::memcpy(buffer, mData + mPosition, n);
        mPosition += n;
        return int32_t(n);
    }
    int32_t read() override {
        uint8_t b;
        return read(&b, 1) == 1 ? b : -1;
    }
    int32_t available() override { return int32_t(std::min<size_t>(mSize - mPosition, 0x7fffffff)); }
    void write(const void*, int) override {}
    void write(uint8_t) override {}
    void flush() override {}
    void close() override {}
    bool isReadable() override { return true; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return false; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

const URI& address() {
    static const URI* uri = new URI("http://version.invalid/ts-service/TSProductServlet?Frm_Request=vcheck&game=vantrel");
    return *uri;
}

}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    try {
        ref<HttpConnection> connection(new HttpConnection(ref<io::IStream>(new Wire(data, size))));
        for (int request = 0; request < 2 && connection->isReady(); ++request) {
            ref<HttpResponse> response = connection->get(address());
            (void)response->getStatusCode();
            (void)response->getReasonPhrase();
            (void)response->getHeaders();
            (void)response->getContentLength();
            char body[512];
            int piece = 1;
            for (;;) {
                int32_t n = response->read(body, piece);
                if (n < 0) {
                    break;
                }
                piece = piece * 3 % 509 + 1;
                if (response->read() < 0) {
                    break;
                }
            }
            (void)response->isFinished();
            response->close();
        }
    } catch (const Exception&) {
        // Broken replies end in exceptions of the system's own hierarchy.
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    seeds.add("version.txt", "HTTP/1.1 200 OK\nContent-Length: 14\nContent-Type: text/plain\n\nversion=1.2.3\n");
    seeds.add("two-replies.txt",
              "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\nhello"
              "HTTP/1.0 404 Not Found\r\nServer: x\r\nContent-Length: 0\r\n\r\n");
    seeds.add("no-length.txt", "HTTP/1.1 200 OK\nX-Folded: one\n two\n\nversion=2.0.0 and the rest until close");
    seeds.add("redirect.txt", "HTTP/1.1 302 Found\nLocation: http://elsewhere/\nContent-Length: 3\n\nabc");
    seeds.add("chunked.txt", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n5\r\nhello\r\n0\r\n\r\n");
}
