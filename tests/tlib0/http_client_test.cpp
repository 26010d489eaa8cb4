/*
 * Tests the HTTP/1.1 client: URI parsing and percent coding, the exact bytes of requests, parsing
 * of reply heads and bodies, reuse of a connection, the lifetime of connections and responses,
 * limits on malformed replies, and a run against a real nginx. ScriptedServer runs a Script for
 * each request on a loopback socket and records the requests it received. A script returns true to
 * keep the connection and false to close it. readBody drains a response until read reports the
 * end, and connectTo opens a loopback connection with the test timeouts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/tlib0/net_test_support.h"
#include "tlib0/cpp/io/net_http_client.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::io::net;
using namespace tovak::io::net::http_client;
using tovak::testing::NginxServer;
using tovak::testing::ScriptedServer;

namespace {

// The second value is the receive timeout in milliseconds, as the 300 ms cases below show.
const SocketTimeouts TEST_TIMEOUTS{2000, 2000};

std::string readBody(const ref<HttpResponse>& response) {
    std::string body;
    char buffer[4096];
    for (;;) {
        // A negative count means the body has ended; exceptions from read reach the caller.
        int n = response->read(buffer, sizeof buffer);
        if (n < 0) {
            return body;
        }
        body.append(buffer, size_t(n));
    }
}

ref<HttpConnection> connectTo(uint16_t port, const SocketTimeouts& timeouts = TEST_TIMEOUTS) {
    return ref<HttpConnection>(new HttpConnection(SocketAddress(InetAddress::getLoopback(), port), timeouts));
}

// A server that answers every request with the same reply and keeps the
// connection.
ScriptedServer::Script reply(const std::string& text) {
    // The script ignores the request text and the stop flag; returning true keeps the connection
    // open for the next request.
    return [text](TcpSocket& peer, const std::string&, const std::atomic<bool>&) {
        ScriptedServer::send(peer, text);
        return true;
    };
}

}  // namespace

TEST(HttpUri, ParsingExamples) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* authority;
        const char* host;
        int port;  // getPort
        bool defaultPort;
        const char* path;
        const char* query;
        const char* rebuilt;
        const char* hostHeader;  // a port other than the scheme's default is kept
    } cases[] = {
        {"http://localhost:8080/a/b?x=1&y=%41", "http", "localhost:8080", "localhost", 8080, false, "/a/b",
         "?x=1&y=%41", "http://localhost:8080/a/b?x=1&y=%41", "localhost:8080"},
        {"http://localhost", "http", "localhost", "localhost", 80, true, "", "", "http://localhost", "localhost"},
        {"http://localhost?", "http", "localhost", "localhost", 80, true, "", "", "http://localhost", "localhost"},
        {"localhost:8080/a", "localhost", "", "", 65535, true, "8080/a", "", "localhost:8080/a", ""},
        {"http://localhost:80x/", "http", "localhost:80x", "localhost", 80, false, "/", "", "http://localhost:80x/",
         "localhost"},
        {"https://example.org/p", "https", "example.org", "example.org", 443, true, "/p", "", "https://example.org/p",
         "example.org"},
        {"ftp://example.org/f", "ftp", "example.org", "example.org", 21, true, "/f", "", "ftp://example.org/f",
         "example.org"},
        {"HTTP://localhost/", "HTTP", "localhost", "localhost", 65535, true, "/", "", "HTTP://localhost/",
         "localhost"},
        {"/just/a/path?q", "", "", "", 65535, true, "/just/a/path", "?q", "/just/a/path?q", ""},
        {"https://example.org:8443/", "https", "example.org:8443", "example.org", 8443, false, "/", "",
         "https://example.org:8443/", "example.org:8443"},
        {"https://example.org:443/", "https", "example.org:443", "example.org", 443, false, "/", "",
         "https://example.org:443/", "example.org"},
    };
    // A text without "//" such as "localhost:8080/a" takes "localhost" as the scheme and the rest
    // as the path. getPort gives 65535 when neither the text nor a known scheme supplies a port,
    // and schemes are matched case-sensitively, so "HTTP" gets 65535 too. An unparsable "80x"
    // leaves the scheme default with usesDefaultPort false. An explicit default port is left out
    // of the Host header.
    for (const Case& c : cases) {
        URI uri(c.text);
        EXPECT_EQ(uri.getScheme(), c.scheme) << c.text;
        EXPECT_EQ(uri.getAuthority(), c.authority) << c.text;
        EXPECT_EQ(uri.getHost(), c.host) << c.text;
        EXPECT_EQ(uri.getPort(), c.port) << c.text;
        EXPECT_EQ(uri.usesDefaultPort(), c.defaultPort) << c.text;
        EXPECT_EQ(uri.getPath(), c.path) << c.text;
        EXPECT_EQ(uri.getQuery(), c.query) << c.text;
        EXPECT_EQ(uri.toString(), c.rebuilt) << c.text;
        EXPECT_EQ(uri.getHostHeader(), c.hostHeader) << c.text;
    }
    try {
        // An empty port after the colon is an error, unlike "80x", which is accepted.
        URI bad("http://localhost:/");
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "cannot parse port from ''");
    }
    // isLocal matches the loopback name and address exactly, so a longer name beginning with
    // "localhost" does not count.
    EXPECT_TRUE(URI("http://localhost/").isLocal());
    EXPECT_TRUE(URI("http://127.0.0.1:81/").isLocal());
    EXPECT_FALSE(URI("http://localhost.example/").isLocal());
}

TEST(HttpUri, QueryParametersAndPercentEncoding) {
    auto parameters = URI("http://localhost:8080/a/b?x=1&y=%41").getQueryParameters();
    EXPECT_EQ(parameters, (std::map<std::string, std::string>{{"x", "1"}, {"y", "A"}}));
    // A second "?" separates pairs as "&" does, a repeated key keeps its last value, a key without
    // "=" gets an empty value, an empty key is dropped, and "+" stays as it is.
    parameters = URI("http://h/?a=1?b&a=2&=skip&c=x+y").getQueryParameters();
    EXPECT_EQ(parameters, (std::map<std::string, std::string>{{"a", "2"}, {"b", ""}, {"c", "x+y"}}));
    EXPECT_TRUE(URI("http://h/").getQueryParameters().empty());

    struct Case {
        const char* in;
        const char* decoded;
    } decodes[] = {{"%4", "%4"}, {"%zz", "%zz"}, {"%41%62", "Ab"}, {"a%2", "a%2"}, {"100%", "100%"}};
    for (const Case& c : decodes) {
        EXPECT_EQ(percentDecode(c.in), c.decoded) << c.in;
    }
    EXPECT_EQ(percentEncode("a b"), "a%20b");
    // Letters, digits and - _ . ! ~ * ' ( ) stay as they are, while "/" and any other byte become
    // % and two lowercase hex digits.
    EXPECT_EQ(percentEncode("A-z_0.!~*'()/\xff"), "A-z_0.!~*'()%2f%ff");
    EXPECT_EQ(percentDecode(percentEncode("x=1&y=\xe4")), "x=1&y=\xe4");
}

TEST(HttpClient, GetIsWrittenExactlyOnTheWire) {
    ScriptedServer server(reply("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    ref<HttpConnection> connection(
        new HttpConnection(SocketAddress("localhost", server.port()), TEST_TIMEOUTS));
    URI address(formatString("http://localhost:%d/a/b?x=1", int(server.port())));
    ref<HttpResponse> response = connection->get(address);
    EXPECT_EQ(response->getStatusCode(), 200);
    EXPECT_EQ(readBody(response), "hello");
    ASSERT_EQ(server.requests().size(), 1u);
    // Requests are expected with bare LF line ends, and get builds the Host header from the URI,
    // port included.
    EXPECT_EQ(server.requests()[0], formatString("GET /a/b?x=1 HTTP/1.1\nHost: localhost:%d\n\n", int(server.port())));

    // Headers go in name order, each on its own LF-ended line.
    ref<HttpRequest> request(new HttpRequest());
    request->setMethodAndPath("POST", "/p");
    request->setHeader("X-B", "2");
    request->setHeader("Host", "h");
    request->setHeader("A", "1");
    response = connection->send(request);
    readBody(response);
    EXPECT_EQ(server.requests().at(1), "POST /p HTTP/1.1\nA: 1\nHost: h\nX-B: 2\n\n");
}

TEST(HttpClient, LineBreaksInARequestAreRefused) {
    ScriptedServer server(reply("HTTP/1.1 200 OK\nContent-Length: 0\n\n"));
    ref<HttpConnection> connection = connectTo(server.port());
    std::pair<std::string, std::string> headers[] = {
        {"X", "a\r\nEvil: 1"}, {"X\nY", "1"}, {"X", std::string("a\0b", 3)}};
    for (auto& [name, value] : headers) {
        ref<HttpRequest> request(new HttpRequest());
        request->setMethodAndPath("GET", "/");
        request->setHeader(name, value);
        EXPECT_THROW(connection->send(request), InvalidArgumentException) << name;
    }
    ref<HttpRequest> request(new HttpRequest());
    // The same check covers the request line, so a path cannot carry a second request.
    request->setMethodAndPath("GET", "/ HTTP/1.1\nHost: x\n\nGET /");
    EXPECT_THROW(connection->send(request), InvalidArgumentException);
    // Nothing reached the server, and the connection still works.
    EXPECT_EQ(connection->get(URI("http://h/"))->getStatusCode(), 200);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET / HTTP/1.1\nHost: h\n\n");
}

TEST(HttpClient, ReplyHeadAndBodyCases) {
    // Chooses the reply by the start of the request: a 404 over HTTP/1.0, HEAD with a length, odd
    // header lines, a body ended by closing, and a body cut short.
    ScriptedServer server([](TcpSocket& peer, const std::string& request, const std::atomic<bool>&) {
        if (request.rfind("GET /notfound", 0) == 0) {
            ScriptedServer::send(peer, "HTTP/1.0 404 Not Found\nContent-Length: 3\n\nnop");
        } else if (request.rfind("HEAD", 0) == 0) {
            ScriptedServer::send(peer, "HTTP/1.1 200 OK\nContent-Length: 1234\n\n");
        } else if (request.rfind("GET /headers", 0) == 0) {
            ScriptedServer::send(peer,
                                 "HTTP/1.1 200 Fine Thanks\r\nX-Dup: one\r\nNoColon\r\nX-Dup: two\r\n"
                                 "X-Spaced :  v a l  \r\nContent-Length: 2\r\n\r\nok");
        } else if (request.rfind("GET /toend", 0) == 0) {
            ScriptedServer::send(peer, "HTTP/1.1 200 OK\n\nall of it");
            return false;  // closes the connection after the body
        } else if (request.rfind("GET /short", 0) == 0) {
            ScriptedServer::send(peer, "HTTP/1.1 200 OK\nContent-Length: 10\n\nabc");
            return false;
        }
        return true;
    });

    {
        ref<HttpResponse> r = connectTo(server.port())->get(URI("http://h/notfound"));
        EXPECT_EQ(r->getStatusCode(), 404);
        // The reason phrase is the text after the code, and the status line is kept as received,
        // HTTP/1.0 included.
        EXPECT_EQ(r->getReasonPhrase(), "Not Found");
        EXPECT_EQ(r->getStatusLine(), "HTTP/1.0 404 Not Found");
        EXPECT_EQ(readBody(r), "nop");
    }
    {
        ref<HttpConnection> c = connectTo(server.port());
        ref<HttpRequest> head(new HttpRequest());
        head->setMethodAndPath("HEAD", "/x");
        ref<HttpResponse> r = c->send(head);
        // A HEAD reply has no body whatever Content-Length says: getContentLength is 0 while the
        // header keeps 1234, and the connection is ready again at once.
        EXPECT_EQ(r->getContentLength(), 0);
        EXPECT_EQ(r->getHeaders().at("Content-Length"), "1234");
        EXPECT_EQ(r->read(), -1);
        EXPECT_TRUE(r->isFinished());
        EXPECT_TRUE(c->isReady());
    }
    {
        ref<HttpResponse> r = connectTo(server.port())->get(URI("http://h/headers"));
        EXPECT_EQ(r->getReasonPhrase(), "Fine Thanks");
        // A repeated header keeps its last value, a line without a colon becomes a header with an
        // empty value, and spaces around name and value are trimmed while inner ones stay.
        EXPECT_EQ(r->getHeaders().at("X-Dup"), "two");
        EXPECT_EQ(r->getHeaders().at("NoColon"), "");
        EXPECT_EQ(r->getHeaders().at("X-Spaced"), "v a l");
        EXPECT_EQ(r->available(), 2);
        EXPECT_EQ(r->read(), 'o');
        EXPECT_EQ(r->getBytesRead(), 1u);
        // Skipping past the one remaining byte throws EOFException, while skipping exactly that
        // byte finishes the response.
        EXPECT_THROW(r->skip(2), io::EOFException);
        r->skip(1);
        EXPECT_TRUE(r->isFinished());
        EXPECT_THROW(r->write("x", 1), io::StreamAccessException);
        EXPECT_THROW(r->seek(0, io::SeekMode::BEGIN), io::StreamAccessException);
        r->close();
        EXPECT_THROW(r->read(), io::StreamClosedException);
        EXPECT_EQ(r->getStatusCode(), 200);  // the head stays readable
    }
    {
        ref<HttpConnection> c = connectTo(server.port());
        ref<HttpResponse> r = c->get(URI("http://h/toend"));
        // Without Content-Length the body runs until the peer closes. The length is -1 and the
        // response is not counted as finished, so the connection refuses further requests.
        EXPECT_EQ(r->getContentLength(), -1);
        EXPECT_EQ(readBody(r), "all of it");
        EXPECT_FALSE(r->isFinished());
        EXPECT_THROW(c->get(URI("http://h/")), InvalidStateException);
    }
    {
        // Closing a response whose peer went away before the body ended returns.
        ref<HttpResponse> r = connectTo(server.port())->get(URI("http://h/short"));
        EXPECT_EQ(r->read(), 'a');
        r->close();
        EXPECT_TRUE(r->isClosed());
    }
}

TEST(HttpClient, ConnectionTakesTheNextRequestOnlyAfterTheBody) {
    ScriptedServer server(reply("HTTP/1.1 200 OK\nContent-Length: 4\n\nbody"));
    ref<HttpConnection> c = connectTo(server.port());
    // One connection serves requests in turn: until the first body has been consumed, another get
    // throws InvalidStateException.
    ref<HttpResponse> first = c->get(URI("http://h/1"));
    EXPECT_EQ(first->read(), 'b');
    try {
        c->get(URI("http://h/2"));
        FAIL();
    } catch (const InvalidStateException& e) {
        EXPECT_EQ(e.getMessage(), "not ready to handle a request");
    }
    // skipRest consumes the rest of the body without closing the response, which frees the
    // connection; the server's count of one connection shows the same socket served both requests.
    first->skipRest();
    EXPECT_FALSE(first->isClosed());
    ref<HttpResponse> second = c->get(URI("http://h/2"));
    EXPECT_EQ(readBody(second), "body");
    EXPECT_EQ(server.connections(), 1);

    c->close();
    // After close, both get and send throw StreamClosedException.
    EXPECT_THROW(c->get(URI("http://h/3")), io::StreamClosedException);
    EXPECT_THROW(c->send(ref<HttpRequest>(new HttpRequest())), io::StreamClosedException);
}

namespace {

// A stream serving a canned reply that tells when it is destroyed.
class CannedStream : public io::IStream, public SimpleIObject {
public:
    // Serves the reply from memory and sets *destroyed in its destructor, so a test can see when
    // the last holder lets it go; writes are discarded and the request is never looked at.
    CannedStream(std::string reply, bool* destroyed) : mReply(std::move(reply)), mDestroyed(destroyed) {}
    ~CannedStream() override { *mDestroyed = true; }
    // Copies up to length bytes from the current position, and returns -1 once everything has been
    // served.
    int32_t read(void* buffer, int length) override {
        if (mPos >= mReply.size()) {
            return -1;
        }
        size_t n = std::min(size_t(length), mReply.size() - mPos);
        mReply.copy(static_cast<char*>(buffer), n, mPos);
        mPos += n;
        return int32_t(n);
    }
    int32_t read() override {
        uint8_t b;
        // The byte comes back as 0 to 255, so it cannot be confused with the -1 end marker.
        return read(&b, 1) == 1 ? b : -1;
    }
    int32_t available() override { return int32_t(mReply.size() - mPos); }
    void write(const void*, int) override {}
    void flush() override {}
    void close() override {}
    bool isReadable() override { return true; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return false; }

private:
    std::string mReply;
    size_t mPos = 0;
    bool* mDestroyed;
};

}  // namespace

TEST(HttpClient, ConnectionAndResponseAreFreedWhenDropped) {
    const std::string replyText = "HTTP/1.1 200 OK\nContent-Length: 10\n\n0123456789";
    struct Case {
        const char* name;
        bool readBody;
        bool dropResponseFirst;
    } cases[] = {
        {"unread, connection first", false, false},
        {"unread, response first", false, true},
        {"read, connection first", true, false},
    };
    // Covers dropping the connection first, with and without reading the body, and dropping an
    // unread response before its connection.
    for (const Case& c : cases) {
        bool destroyed = false;
        // The stream is held by ref, so destroyed turns true only when both connection and
        // response have let go of it; the response keeps it alive after the connection is dropped.
        ref<HttpConnection> connection(new HttpConnection(ref<io::IStream>(new CannedStream(replyText, &destroyed))));
        ref<HttpResponse> response = connection->get(URI("http://h/"));
        if (c.readBody) {
            readBody(response);
        }
        if (c.dropResponseFirst) {
            response = nullptr;
            connection = nullptr;
        } else {
            connection = nullptr;
            // The response still reads after its connection has gone.
            if (!c.readBody) {
                EXPECT_EQ(readBody(response), "0123456789") << c.name;
                // Once the connection is gone the response no longer points to it, yet it still
                // reads the body.
                EXPECT_EQ(response->getConnection(), nullptr) << c.name;
            }
            response = nullptr;
        }
        // Whatever the order, dropping both refs must free the stream.
        EXPECT_TRUE(destroyed) << c.name;
    }
}

TEST(HttpClient, HostileRepliesEndInExceptions) {
    // A 100 KiB line and 101 header lines exceed the limits named in the expected messages: 8192
    // bytes per line and 100 header lines.
    const std::string hugeLine = "X-Huge: " + std::string(100 * 1024, 'a') + "\n";
    std::string manyHeaders;
    for (int i = 0; i < 101; ++i) {
        manyHeaders += "X-" + std::to_string(i) + ": v\n";
    }
    struct Case {
        const char* name;
        std::string reply;  // what the server sends before it closes
        bool hang;          // then keeps the connection open without a word
        const char* type;
        const char* message;  // empty: any message
    } cases[] = {
        {"status line without a code", "HTTP/1.1\n\n", false, "tovak::ParseException",
         "invalid HTTP Status-Line: 'HTTP/1.1'"},
        {"status code not a number", "HTTP/1.1 abc OK\n\n", false, "tovak::ParseException",
         "invalid HTTP Status-Line: 'HTTP/1.1 abc OK'"},
        {"not HTTP", "SSH-2.0-OpenSSH\n", false, "tovak::ParseException",
         "invalid HTTP Status-Line: 'SSH-2.0-OpenSSH'"},
        {"blank before the status line", " HTTP/1.1 200 OK\n\n", false, "tovak::ParseException",
         "invalid HTTP Status-Line: 'HTTP/1.1 200 OK'"},
        {"status line of 100 KiB", "HTTP/1.1 200 " + std::string(100 * 1024, 'o') + "\n", false,
         "tovak::ParseException", "HTTP reply line longer than 8192 bytes"},
        {"header line of 100 KiB", "HTTP/1.1 200 OK\n" + hugeLine + "\n", false, "tovak::ParseException",
         "HTTP reply line longer than 8192 bytes"},
        {"101 header lines", "HTTP/1.1 200 OK\n" + manyHeaders + "\n", false, "tovak::ParseException",
         "more than 100 HTTP header lines"},
        {"Content-Length -5", "HTTP/1.1 200 OK\nContent-Length: -5\n\nabc", false, "tovak::ParseException",
         "invalid Content-Length: '-5'"},
        {"Content-Length 4294967290", "HTTP/1.1 200 OK\nContent-Length: 4294967290\n\nabc", false,
         "tovak::ParseException", "invalid Content-Length: '4294967290'"},
        {"Content-Length not a number", "HTTP/1.1 200 OK\nContent-Length: 12ab\n\nabc", false,
         "tovak::ParseException", "invalid Content-Length: '12ab'"},
        {"closed mid-body", "HTTP/1.1 200 OK\nContent-Length: 100\n\n0123456789", false,
         "tovak::io::EOFException", "connection closed after 10 of 100 body bytes"},
        {"closed inside the head", "HTTP/1.1 200 OK\nContent-Le", false, "tovak::io::EOFException", ""},
        {"closed before a word", "", false, "tovak::io::EOFException", ""},
        {"chunked body", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n5\nhello\n0\n\n", false,
         "tovak::NotImplementedException", "Transfer-Encoding"},
        {"never answers", "", true, "tovak::io::net::SocketException", "recv() timed out after 300 ms"},
        {"stops in the middle of the body", "HTTP/1.1 200 OK\nContent-Length: 100\n\n0123", true,
         "tovak::io::net::SocketException", "recv() timed out after 300 ms"},
        {"no Content-Length, never closes", "HTTP/1.1 200 OK\n\nsome", true, "tovak::io::net::SocketException",
         "recv() timed out after 300 ms"},
    };
    // Each case gets a fresh server that sends its reply once, then either closes or, when hang is
    // set, stays silent until stopped; the 300 ms receive timeout keeps the silent cases short.
    // When message is empty only the type name is compared.
    for (const Case& c : cases) {
        ScriptedServer server([&c](TcpSocket& peer, const std::string&, const std::atomic<bool>& stopping) {
            ScriptedServer::send(peer, c.reply);
            if (c.hang) {
                ScriptedServer::waitForStop(stopping);
            }
            return false;
        });
        ref<HttpConnection> connection = connectTo(server.port(), SocketTimeouts{2000, 300});
        std::string type = "no exception";
        std::string message;
        try {
            ref<HttpResponse> response = connection->get(URI("http://h/"));
            // getStatusCode forces the head to be read and parsed and readBody reads the body, so
            // a failure in either shows up inside the try.
            response->getStatusCode();
            readBody(response);
        } catch (const Exception& e) {
            type = e.getTypeName();
            message = e.getMessage();
        }
        EXPECT_EQ(type, c.type) << c.name;
        if (*c.message) {
            EXPECT_EQ(message, c.message) << c.name;
        }
    }
}

TEST(HttpClient, BrokenHeadStaysBroken) {
    // The invalid Content-Length is followed by text that looks like a second reply head.
    ScriptedServer server(reply("HTTP/1.1 200 OK\nContent-Length: x\n\nHTTP/1.1 200 OK\n\n"));
    ref<HttpConnection> connection = connectTo(server.port());
    ref<HttpResponse> response = connection->get(URI("http://h/"));
    // The parse failure is kept: status, body reads and the connection's isReady all throw it
    // again.
    EXPECT_THROW(response->getStatusCode(), ParseException);
    // The rest of the wire is never taken for a head or a body.
    EXPECT_THROW(response->getStatusCode(), ParseException);
    EXPECT_THROW(response->read(), ParseException);
    EXPECT_THROW(connection->isReady(), ParseException);
}

// ---- against nginx -----------------------------------------------------

class HttpNginx : public ::testing::Test {
protected:
    // Starts one nginx for the whole suite and publishes two files; the 70000-byte file follows a
    // pattern that depends on position, so misordered chunks would not compare equal.
    static void SetUpTestSuite() {
        server = std::make_unique<NginxServer>();
        server->put("hello.txt", "Hello from nginx\n");
        std::string binary;
        for (int i = 0; i < 70000; ++i) {
            binary += char((i * 7 + i / 256) & 0xff);
        }
        server->put("dir/binary.bin", binary);
        binaryContent = binary;
    }
    // Stops the server after the last test of the suite.
    static void TearDownTestSuite() { server.reset(); }

    // Static, so every test of the suite shares the one server and the expected content.
    static std::unique_ptr<NginxServer> server;
    static std::string binaryContent;
};

std::unique_ptr<NginxServer> HttpNginx::server;
std::string HttpNginx::binaryContent;

TEST_F(HttpNginx, StatusHeadersAndBodies) {
    ref<HttpConnection> c = connectTo(server->port());
    ref<HttpResponse> r = c->get(URI(server->url("/hello.txt")));
    EXPECT_EQ(r->getStatusCode(), 200);
    EXPECT_EQ(r->getReasonPhrase(), "OK");
    EXPECT_EQ(r->getStatusLine(), "HTTP/1.1 200 OK");
    // 17 is the length of "Hello from nginx\n".
    EXPECT_EQ(r->getContentLength(), 17);
    EXPECT_EQ(r->getHeaders().at("Content-Length"), "17");
    EXPECT_EQ(r->getHeaders().count("ETag"), 1u);
    EXPECT_EQ(r->getHeaders().at("Server").rfind("nginx", 0), 0u);
    EXPECT_EQ(readBody(r), "Hello from nginx\n");
    EXPECT_TRUE(r->isFinished());

    // The same connection takes the next request; a body larger than the
    // response's buffer arrives whole.
    r = c->get(URI(server->url("/dir/binary.bin")));
    EXPECT_EQ(r->getContentLength(), 70000);
    std::string body(70000, '\0');
    // readFully is expected to keep reading until all 70000 bytes have arrived; a further read
    // then reports the end.
    r->readFully(body.data(), 70000);
    EXPECT_EQ(body, binaryContent);
    EXPECT_EQ(r->read(), -1);

    r = c->get(URI(server->url("/missing")));
    EXPECT_EQ(r->getStatusCode(), 404);
    EXPECT_EQ(r->getReasonPhrase(), "Not Found");
    // Closing the 404 response with its body unread still leaves the connection usable for the
    // HEAD below.
    r->close();

    ref<HttpRequest> head(new HttpRequest());
    head->setMethodAndPath("HEAD", "/dir/binary.bin");
    head->setHeader("Host", "127.0.0.1");
    r = c->send(head);
    EXPECT_EQ(r->getStatusCode(), 200);
    EXPECT_EQ(r->getHeaders().at("Content-Length"), "70000");
    // nginx sends the file's length in Content-Length for HEAD, but the response treats the body
    // as empty, so nothing is left to read and the connection is ready.
    EXPECT_EQ(r->getContentLength(), 0);
    EXPECT_EQ(r->read(), -1);
    EXPECT_TRUE(c->isReady());
}
