/*
 * Tests an HTTP seekable stream and an HTTP download task, first against a scripted in-process
 * server and then against a real nginx. RangeServer answers HEAD with a length and entity tag, and
 * answers each GET in the way a per-request RangeBehaviour picks, so a test can give a wrong
 * status, a cut-off body, a delayed body, a silent server or a changed tag on a chosen attempt.
 * The tests then check which Range headers arrive, how many attempts are made, and the exact
 * exception message and type. The nginx fixture serves a 1 MiB file and an empty file, set up once
 * and shared by every test in that suite.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/tlib0/net_test_support.h"
#include "tlib0/cpp/io/net_http_client.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/task.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::io::net;
using namespace tovak::io::net::http_client;
using tovak::testing::NginxServer;
using tovak::testing::ScriptedServer;
using tovak::testing::TempDir;

namespace {

// The second value is the receive timeout in milliseconds, as the "never answers" case shows by
// passing 200 there and expecting "timed out after 200 ms".
const SocketTimeouts TEST_TIMEOUTS{2000, 2000};

// Fills the string with the top byte of a linear congruential generator's state, so the same size
// always gives the same bytes. The bytes also vary from one offset to the next, so a range read
// from the wrong offset fails the comparison.
std::string makeContent(size_t size) {
    std::string content(size, '\0');
    uint32_t x = 12345;
    for (char& c : content) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return content;
}

// How a scripted resource answers the range request with the given number
// (0 for the first GET).
struct RangeBehaviour {
    // Any status other than 206 sends the whole content with the reason phrase "Other", which then
    // shows up in the client's error messages.
    int status = 206;            // 200 answers with the whole body
    std::string etag = "\"v1\"";
    // After sending this many body bytes, answer returns false so the connection is dropped
    // mid-body.
    size_t truncateTo = SIZE_MAX;  // body bytes sent before closing
    // Sends nothing and blocks until the server stops, tying up the server's thread.
    bool hang = false;
    bool splitBody = false;  // first 10 bytes, a pause, then the rest
};

// Serves one resource with HEAD and ranged GET requests, keeping each
// connection for further requests.
class RangeServer {
public:
    // mServer is declared last, so the content, behaviour and HEAD reply that answer reads are
    // built before it and destroyed after it.
    explicit RangeServer(std::string content,
                         std::function<RangeBehaviour(int)> behaviour = [](int) { return RangeBehaviour(); },
                         std::string headReply = "")
        : mContent(std::move(content)), mBehaviour(std::move(behaviour)), mHeadReply(std::move(headReply)),
          mServer([this](TcpSocket& peer, const std::string& request, const std::atomic<bool>& stopping) {
              return answer(peer, request, stopping);
          }) {}

    // The path is fixed, but answer never looks at it; every request is served the same resource.
    ref<URI> uri() const { return ref<URI>(new URI(mServer.url("/res.bin"))); }
    ScriptedServer& server() { return mServer; }
    int gets() const { return mGets.load(); }
    // Pulls each Range header value out of the recorded requests, skipping the 8 characters of
    // "\nRange: ". For example, "...\nRange: bytes=40-79\n..." gives "bytes=40-79".
    std::vector<std::string> ranges() const {
        std::vector<std::string> out;
        for (const std::string& r : mServer.requests()) {
            size_t at = r.find("\nRange: ");
            if (at != std::string::npos) {
                out.push_back(r.substr(at + 8, r.find('\n', at + 1) - at - 8));
            }
        }
        return out;
    }

private:
    // Returning true keeps the connection open for the next request on it; false ends it.
    bool answer(TcpSocket& peer, const std::string& request, const std::atomic<bool>& stopping) {
        // This is a prefix test. HEAD requests are answered without touching mGets, so gets()
        // counts only GETs.
        if (request.rfind("HEAD ", 0) == 0) {
            ScriptedServer::send(peer, !mHeadReply.empty()
                                           ? mHeadReply
                                           : formatString("HTTP/1.1 200 OK\nContent-Length: %d\nETag: \"v1\"\n\n",
                                                          int(mContent.size())));
            return true;
        }
        // The post-increment hands the behaviour 0 for the first GET, 1 for the second, and so on.
        RangeBehaviour b = mBehaviour(mGets++);
        if (b.hang) {
            ScriptedServer::waitForStop(stopping);
            return false;
        }
        long long first = 0;
        long long last = 0;
        size_t at = request.find("Range: bytes=");
        // A GET without a parsable "first-last" range is answered as if it had asked for the whole
        // content, 0 to size-1.
        if (at == std::string::npos || std::sscanf(request.c_str() + at, "Range: bytes=%lld-%lld", &first, &last) != 2) {
            first = 0;
            last = (long long)mContent.size() - 1;
        }
        std::string body;
        std::string head;
        if (b.status == 206) {
            // Both ends of the range are inclusive. For example, bytes=80-99 gives 99-80+1 = 20
            // bytes, with "Content-Range: bytes 80-99/100".
            body = mContent.substr(size_t(first), size_t(last - first + 1));
            head = formatString("HTTP/1.1 206 Partial Content\nContent-Length: %d\nContent-Range: bytes %lld-%lld/%d\n",
                                int(body.size()), first, last, int(mContent.size()));
        } else {
            body = mContent;
            head = formatString("HTTP/1.1 %d Other\nContent-Length: %d\n", b.status, int(body.size()));
        }
        // An empty tag leaves the ETag header out altogether, which is how the test for a server
        // without tags is built.
        if (!b.etag.empty()) {
            head += "ETag: " + b.etag + "\n";
        }
        // The lone "\n" ends the header block before any body bytes.
        ScriptedServer::send(peer, head + "\n");
        if (b.truncateTo != SIZE_MAX) {
            ScriptedServer::send(peer, body.substr(0, b.truncateTo));
            return false;
        }
        // The first 10 bytes go out, then 100 ms later the rest. A client read that is waiting at
        // that point returns only the 10 that have arrived.
        if (b.splitBody && body.size() > 10) {
            ScriptedServer::send(peer, body.substr(0, 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ScriptedServer::send(peer, body.substr(10));
        } else {
            ScriptedServer::send(peer, body);
        }
        return true;
    }

    std::string mContent;
    std::function<RangeBehaviour(int)> mBehaviour;
    std::string mHeadReply;
    std::atomic<int> mGets{0};
    ScriptedServer mServer;
};

// Runs call and returns the message of any tovak Exception it throws, storing the type name if
// asked. If nothing is thrown it returns "no exception"; other exception types are not caught.
std::string exceptionMessage(const std::function<void()>& call, std::string* type = nullptr) {
    try {
        call();
    } catch (const Exception& e) {
        if (type) {
            *type = e.getTypeName();
        }
        return e.getMessage();
    }
    return "no exception";
}

}  // namespace

// Each read asks for exactly the buffer's span, clipped at the size from HEAD. So 100 bytes read
// 40 at a time give three ranges, the last being 80-99.
TEST(HttpSeekable, RangesFollowTheReads) {
    std::string content = makeContent(100);
    RangeServer server(content);
    ref<HttpSeekableStream> s(new HttpSeekableStream(server.uri(), TEST_TIMEOUTS));
    EXPECT_EQ(s->getSize(), 100);
    EXPECT_EQ(s->getEntityTag(), "\"v1\"");
    EXPECT_EQ(s->available(), 100);
    std::string got;
    char buffer[40];
    int n;
    while ((n = s->read(buffer, 40)) > 0) {
        got.append(buffer, size_t(n));
    }
    EXPECT_EQ(got, content);
    EXPECT_EQ(server.ranges(), (std::vector<std::string>{"bytes=0-39", "bytes=40-79", "bytes=80-99"}));
    // A read at the end returns -1 without a new request, which is why gets stays at 3.
    EXPECT_EQ(s->read(buffer, 40), -1);
    EXPECT_EQ(server.gets(), 3);

    s->seek(50, io::SeekMode::BEGIN);
    EXPECT_EQ(s->read(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), content.substr(50, 10));
    EXPECT_EQ(server.ranges().back(), "bytes=50-59");
    EXPECT_EQ(s->tell(), 60);
    EXPECT_EQ(s->available(), 40);
}

// Seeking to the size itself is allowed, but one byte past either end throws EOFException. A
// negative target throws with the message below and leaves the position where it was.
TEST(HttpSeekable, SeekAndSkipBounds) {
    RangeServer server(makeContent(100));
    ref<HttpSeekableStream> s(new HttpSeekableStream(server.uri(), TEST_TIMEOUTS));
    char buffer[8];
    s->seek(0, io::SeekMode::END);
    EXPECT_EQ(s->tell(), 100);
    EXPECT_EQ(s->read(buffer, 8), -1);
    EXPECT_THROW(s->seek(101, io::SeekMode::BEGIN), io::EOFException);
    EXPECT_THROW(s->seek(1, io::SeekMode::END), io::EOFException);
    EXPECT_EQ(exceptionMessage([&] { s->seek(-1, io::SeekMode::BEGIN); }),
              "trying to seek past the beginning of the stream");
    EXPECT_EQ(s->tell(), 100);
    s->seek(-30, io::SeekMode::CURRENT);
    EXPECT_EQ(s->tell(), 70);
    // From 70, skipping 31 would pass the size of 100; skipping exactly 30 reaches it.
    EXPECT_THROW(s->skip(31), io::EOFException);
    s->skip(30);
    EXPECT_EQ(s->tell(), 100);
    EXPECT_THROW(s->read(), NotImplementedException);
    EXPECT_THROW(s->write("x", 1), io::StreamAccessException);

    s->close();
    EXPECT_THROW(s->read(buffer, 8), io::StreamClosedException);
    EXPECT_THROW(s->available(), io::StreamClosedException);
    EXPECT_THROW(s->skip(1), io::StreamClosedException);
    // Even after close, seek and tell still work because they only move the position; reads,
    // available and skip throw.
    s->seek(10, io::SeekMode::BEGIN);  // only moves the position
    EXPECT_EQ(s->tell(), 10);
}

// The first range 0-39 is only a quarter read when the seek happens. With one connection counted,
// its other 30 bytes must be used up on that socket before the 70-79 request, or those bytes would
// be read as the new range's body.
TEST(HttpSeekable, SeekAwayFromAPartlyReadRangeKeepsTheConnection) {
    std::string content = makeContent(100);
    RangeServer server(content, [](int) {
        RangeBehaviour b;
        b.splitBody = true;
        return b;
    });
    ref<HttpSeekableStream> s(new HttpSeekableStream(server.uri(), TEST_TIMEOUTS));
    char buffer[40];
    EXPECT_EQ(s->read(buffer, 40), 10);  // only the first part has arrived
    s->seek(70, io::SeekMode::BEGIN);
    EXPECT_EQ(s->read(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), content.substr(70, 10));
    EXPECT_EQ(server.ranges(), (std::vector<std::string>{"bytes=0-39", "bytes=70-79"}));
    EXPECT_EQ(server.server().connections(), 1);
}

// Each case sets how the server answers the n-th GET. Wrong statuses and cut-off bodies are
// retried, up to 4 range requests in all, and then the last error is raised as an IOException.
TEST(HttpSeekable, FailedRangesAreRequestedAgainABoundedNumberOfTimes) {
    std::string content = makeContent(64);
    struct Case {
        const char* name;
        std::function<RangeBehaviour(int)> behaviour;
        int gets;             // range requests made
        const char* failure;  // empty: the read succeeds
    } cases[] = {
        {"200 once, then 206",
         [](int i) {
             RangeBehaviour b;
             b.status = i == 0 ? 200 : 206;
             return b;
         },
         2, ""},
        {"closed mid-range twice",
         [](int i) {
             RangeBehaviour b;
             b.truncateTo = i < 2 ? 5 : SIZE_MAX;
             return b;
         },
         3, ""},
        {"always 200",
         [](int) {
             RangeBehaviour b;
             b.status = 200;
             return b;
         },
         4, "http request failed: HTTP/1.1 200 Other"},
        {"always 416",
         [](int) {
             RangeBehaviour b;
             b.status = 416;
             return b;
         },
         4, "http request failed: HTTP/1.1 416 Other"},
        {"empty reply every time",
         [](int) {
             RangeBehaviour b;
             b.truncateTo = 0;
             return b;
         },
         4, "http request failed: connection closed after 0 of 64 body bytes"},
        {"never answers",
         [](int) {
             RangeBehaviour b;
             b.hang = true;
             return b;
         },
         1, "http request failed: recv() timed out after 200 ms"},
    };
    for (const Case& c : cases) {
        RangeServer server(content, c.behaviour);
        // A receive timeout of 200 ms keeps the "never answers" case short.
        ref<HttpSeekableStream> s(new HttpSeekableStream(server.uri(), SocketTimeouts{2000, 200}));
        std::string got(64, '\0');
        std::string type;
        std::string message = exceptionMessage([&] { s->readFully(got.data(), 64); }, &type);
        // An empty failure string means the case should succeed.
        if (*c.failure) {
            EXPECT_EQ(type, "tovak::io::IOException") << c.name;
            EXPECT_EQ(message, c.failure) << c.name;
        } else {
            EXPECT_EQ(message, "no exception") << c.name;
            EXPECT_EQ(got, content) << c.name;
        }
        // A server that never answers holds up the scripted server's only
        // thread, so it sees just the first of the attempts.
        EXPECT_EQ(server.gets(), c.gets) << c.name;
    }
}

// The HEAD and the first GET carry "v1" and the second GET carries "v2". The mismatch raises
// ResourceChangedException without a retry, and the position stays after the 50 bytes already
// read.
TEST(HttpSeekable, ChangedResourceFailsInsteadOfMixingVersions) {
    std::string content = makeContent(100);
    {
        RangeServer server(content, [](int i) {
            RangeBehaviour b;
            b.etag = i == 0 ? "\"v1\"" : "\"v2\"";
            return b;
        });
        ref<HttpSeekableStream> s(new HttpSeekableStream(server.uri(), TEST_TIMEOUTS));
        char buffer[50];
        EXPECT_EQ(s->read(buffer, 50), 50);
        std::string type;
        EXPECT_EQ(exceptionMessage([&] { s->read(buffer, 50); }, &type), "http etag has changed: '\"v1\"' -> '\"v2\"'");
        EXPECT_EQ(type, "tovak::io::net::http_client::ResourceChangedException");
        EXPECT_EQ(server.gets(), 2);  // not retried
        EXPECT_EQ(s->tell(), 50);
    }
    {
        // A server that sends no entity tag with its ranges cannot be checked
        // by tag; reading goes on.
        RangeServer server(content, [](int) {
            RangeBehaviour b;
            b.etag = "";
            return b;
        });
        ref<HttpSeekableStream> s(new HttpSeekableStream(server.uri(), TEST_TIMEOUTS));
        std::string got(100, '\0');
        s->readFully(got.data(), 100);
        EXPECT_EQ(got, content);
    }
}

// Each case fails in the constructor on the HEAD reply alone. No GET is sent, so the served
// content can be empty.
TEST(HttpSeekable, UnusableHeadReplies) {
    struct Case {
        const char* name;
        std::string head;
        const char* message;
        const char* type;
    } cases[] = {
        {"no Content-Length", "HTTP/1.1 200 OK\nETag: \"x\"\n\n", "content length unknown", "tovak::io::IOException"},
        {"Content-Length -5", "HTTP/1.1 200 OK\nContent-Length: -5\n\n", "invalid Content-Length: '-5'",
         "tovak::ParseException"},
        {"Content-Length 4294967290", "HTTP/1.1 200 OK\nContent-Length: 4294967290\n\n",
         "invalid Content-Length: '4294967290'", "tovak::ParseException"},
        {"not found", "HTTP/1.1 404 Not Found\nContent-Length: 10\n\n", "http request failed: HTTP/1.1 404 Not Found",
         "tovak::io::IOException"},
    };
    for (const Case& c : cases) {
        RangeServer server("", [](int) { return RangeBehaviour(); }, c.head);
        std::string type;
        EXPECT_EQ(exceptionMessage([&] { HttpSeekableStream s(server.uri(), TEST_TIMEOUTS); }, &type), c.message)
            << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

// ---- against nginx -----------------------------------------------------

class HttpNginxStream : public ::testing::Test {
protected:
    // Runs once for the suite. It starts one nginx and puts a 1 MiB file and an empty file on it,
    // which the tests share through the static members.
    static void SetUpTestSuite() {
        server = std::make_unique<NginxServer>();
        content = makeContent(1 << 20);
        server->put("big.bin", content);
        server->put("empty.bin", "");
    }
    // Destroying the server here lets it stop after the last test of the suite.
    static void TearDownTestSuite() { server.reset(); }

    static std::unique_ptr<NginxServer> server;
    static std::string content;
};

std::unique_ptr<NginxServer> HttpNginxStream::server;
std::string HttpNginxStream::content;

TEST_F(HttpNginxStream, RangesOfALargeFileMatchIt) {
    ref<HttpSeekableStream> s(new HttpSeekableStream(ref<URI>(new URI(server->url("/big.bin"))), TEST_TIMEOUTS));
    ASSERT_EQ(s->getSize(), 1 << 20);
    EXPECT_FALSE(s->getEntityTag().empty());

    struct Piece {
        int offset;
        int length;
    } pieces[] = {{0, 1}, {1000, 16384}, {(1 << 20) - 7, 7}, {524288, 100000}, {3, 3}, {1000000, 48576}};
    for (const Piece& p : pieces) {
        s->seek(p.offset, io::SeekMode::BEGIN);
        std::string got(size_t(p.length), '\0');
        s->readFully(got.data(), p.length);
        EXPECT_EQ(got, content.substr(size_t(p.offset), size_t(p.length))) << p.offset;
    }
    char b;
    EXPECT_EQ(s->read(&b, 1), -1);

    s->seek(0, io::SeekMode::BEGIN);
    std::string whole;
    std::vector<char> buffer(65536);
    int n;
    while ((n = s->read(buffer.data(), int(buffer.size()))) > 0) {
        whole.append(buffer.data(), size_t(n));
    }
    EXPECT_TRUE(whole == content);
    s->close();
}

// The destination already holds other data. The observer checks on every notification before the
// task finishes that the file is still unchanged, so the new content has to be written elsewhere
// and only put in place at the end. The final listing shows no other file is left in the
// directory.
TEST_F(HttpNginxStream, DownloadWritesThroughATemporaryFile) {
    TempDir dir;
    dir.writeFile("old.bin", "previous contents");
    ref<io::IFileSystem> fs(new io::StdFileSystem());
    std::string destination = dir.path() + "/old.bin";
    ref<HttpDownloadTask> task(
        new HttpDownloadTask(ref<URI>(new URI(server->url("/big.bin"))), fs, io::tepath(destination), TEST_TIMEOUTS));
    EXPECT_EQ(task->getState().name, "HTTP GET " + server->url("/big.bin"));

    std::vector<float> progress;
    bool sawRunning = false;
    bool destinationUntouchedWhileRunning = true;
    // The observer reads the state under the state's own mutex so that progress, running and
    // finished are seen together.
    task->observers.addObserver(&progress, [&] {
        thread::ScopedLock lock(task->getState().mutex);
        progress.push_back(task->getState().progress);
        sawRunning = sawRunning || task->getState().running;
        if (!task->getState().finished && dir.readFile("old.bin") != "previous contents") {
            destinationUntouchedWhileRunning = false;
        }
    });
    task::runTaskInThread(ref<task::ITask>(task));
    task::waitForTask(ref<task::ITask>(task));

    EXPECT_TRUE(task->getState().finished);
    EXPECT_FALSE(task->getState().failed);
    EXPECT_EQ(task->getState().progress, 1.0f);
    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(destinationUntouchedWhileRunning);
    EXPECT_TRUE(dir.readFile("old.bin") == content);
    // One notification per 16384-byte piece at least, rising to the end.
    ASSERT_GE(progress.size(), size_t((1 << 20) / 16384));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(task->observers.empty());
    EXPECT_EQ(dir.list(), std::vector<std::string>{"old.bin"});
}

TEST_F(HttpNginxStream, EmptyResourceDownloads) {
    TempDir dir;
    ref<HttpDownloadTask> task(new HttpDownloadTask(ref<URI>(new URI(server->url("/empty.bin"))),
                                                    ref<io::IFileSystem>(new io::StdFileSystem()),
                                                    io::tepath(dir.path() + "/e.bin"), TEST_TIMEOUTS));
    // complete() runs the task on this thread, so the state can be checked as soon as it returns.
    task->complete();
    EXPECT_TRUE(task->getState().finished);
    EXPECT_TRUE(dir.exists("e.bin"));
    EXPECT_EQ(dir.readFile("e.bin"), "");
}

// The first two GETs carry "v1" and the third carries "v2". Of 40000 bytes, two 16384-byte pieces
// (32768) arrive before the tag change fails the download.
TEST(HttpDownload, FailedDownloadLeavesTheDestinationAndFailsTheTask) {
    std::string content = makeContent(40000);
    RangeServer server(content, [](int i) {
        RangeBehaviour b;
        b.etag = i < 2 ? "\"v1\"" : "\"v2\"";
        return b;
    });
    TempDir dir;
    dir.writeFile("keep.bin", "keep me");
    ref<HttpDownloadTask> task(new HttpDownloadTask(server.uri(), ref<io::IFileSystem>(new io::StdFileSystem()),
                                                    io::tepath(dir.path() + "/keep.bin"), TEST_TIMEOUTS));
    std::string type;
    EXPECT_EQ(exceptionMessage([&] { task->complete(); }, &type), "http etag has changed: '\"v1\"' -> '\"v2\"'");
    EXPECT_EQ(type, "tovak::io::net::http_client::ResourceChangedException");
    EXPECT_TRUE(task->getState().failed);
    EXPECT_FALSE(task->getState().finished);
    // The task keeps the thrown exception in its state as well as letting it escape complete().
    EXPECT_STREQ(task->getState().failure.getTypeName(), "tovak::io::net::http_client::ResourceChangedException");
    // The old file is untouched and no partial file is left next to it.
    EXPECT_EQ(dir.readFile("keep.bin"), "keep me");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"keep.bin"});
    // The progress followed the two pieces that did arrive.
    ASSERT_TRUE(task->getProgressTask());
    EXPECT_EQ(task->getProgressTask()->getBytesRead(), 2u * 16384u);
}
