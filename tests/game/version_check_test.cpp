// The version check against a real nginx on 127.0.0.1: which replies lead to
// the question, what is opened on "yes", refused and broken replies, time-outs,
// the settings, and the exit gate.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "game/cpp/game/version_check.h"
#include "game/cpp/gir/gir.h"
#include "platform/sys/message_box.h"
#include "tests/game/opener_stub.h"
#include "tests/game/version_service.h"
#include "tests/tlib0/log_capture.h"
#include "tests/tlib0/net_test_support.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::vantrel;
using vantrel_test::OpenerStub;
using vantrel_test::VersionService;

namespace {

const uint8_t HASH[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// Substring test used for log text and request lines. An empty part always matches.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Answers the message box for the player and counts the questions.
class ScriptedAnswer {
public:
    // Installs a process-wide answerer that records each question under mMutex and returns the
    // fixed answer. The lambda captures this, so the object must be constructed before a check
    // runs and must outlive any check that can ask.
    explicit ScriptedAnswer(bool yes) {
        platform::sys::setMessageBoxAnswerer(
            [this, yes](const std::string& title, const std::string& text, platform::sys::MessageBoxKind::t kind) {
                // A check can ask from a thread of its own, as in heldCheckStaysQuiet, so writes
                // happen under the same lock that questions() takes.
                std::lock_guard<std::mutex> lock(mMutex);
                ++mQuestions;
                mTitle = title;
                mText = text;
                mKind = kind;
                return yes;
            });
    }
    // Clearing the answerer means a later check cannot call into this destroyed object.
    ~ScriptedAnswer() { platform::sys::setMessageBoxAnswerer(nullptr); }

    int questions() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mQuestions;
    }

    std::mutex mMutex;
    int mQuestions = 0;
    std::string mTitle;
    std::string mText;
    // Starts at OK, so an expectation of YES_NO can only pass if the answerer actually ran.
    platform::sys::MessageBoxKind::t mKind = platform::sys::MessageBoxKind::OK;
};

// Settings aimed at the loopback service with a 2 s connect time-out. The stalled tests pass 300
// ms or 1000 ms for the read, so the read time-out, not the connect time-out, ends those checks.
VersionCheckSettings local(uint16_t port, int readTimeoutMs = 5000) {
    VersionCheckSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.connectTimeoutMs = 2000;
    s.readTimeoutMs = readTimeoutMs;
    return s;
}

}  // namespace

// Each case sets a reply body, runs one check against version 1.0.0, and compares the result (0 or
// -1), the number of questions, one logged fragment and the closing line. For example,
// "version=1.0.1" is newer than 1.0.0, so the player is asked; the answer is no, so the outcome is
// "chose not to open". The "current=2.0.0\r\n" case expects the key before '=' to be irrelevant
// and the trailing CR LF dropped.
TEST(VersionCheckReplies, OnlyANewerVersionAsks) {
    VersionService service;
    const std::string newer = "is available (this is 1.0.0); the player chose not to open the download page";
    // The closing line of a parse failure names the exception type and its message, with the
    // offending text appended.
    const std::string badVersion = "failed: tovak::InvalidArgumentException: bad version string: ";
    struct Case {
        const char* body;
        int result;
        bool asks;
        const char* logged;
        std::string outcome;  // of the closing "version check: " line
    } cases[] = {
        {"version=1.0.1\n", 0, true, "remote version: 1.0.1", "1.0.1 " + newer},
        {"version=1.0.1", 0, true, "remote version: 1.0.1", "1.0.1 " + newer},
        {"1.0.1", 0, true, "remote version: 1.0.1", "1.0.1 " + newer},
        {"current=2.0.0\r\n", 0, true, "remote version: 2.0.0", "2.0.0 " + newer},
        {"version=1.0.0\n", 0, false, "remote version: 1.0.0", "1.0.0 is up to date (the service names 1.0.0)"},
        // Older: a later part larger than ours does not make it newer.
        {"version=0.9.9", 0, false, "remote version: 0.9.9", "1.0.0 is up to date (the service names 0.9.9)"},
        {"version=0.1.0", 0, false, "remote version: 0.1.0", "1.0.0 is up to date (the service names 0.1.0)"},
        {"version=one.two.three", -1, false, "bad version string: one.two.three", badVersion + "one.two.three"},
        {"version=1.0", -1, false, "bad version string: 1.0", badVersion + "1.0"},
        // A part outside 0 to 255 is no version (it would wrap to a newer one).
        {"version=-1.0.0", -1, false, "bad version string: -1.0.0", badVersion + "-1.0.0"},
        {"version=1.256.0", -1, false, "bad version string: 1.256.0", badVersion + "1.256.0"},
        {"", -1, false, "bad version string: ", badVersion},
        // Over the cap: refused unread.
        {nullptr, -1, false, "version reply refused: Content-Length 102400 is over 4096 bytes",
         "failed: version reply refused: Content-Length 102400 is over 4096 bytes"},
    };
    // The check's last line says what came of it, once.
    auto expectOutcome = [](const LogCapture& log, const std::string& outcome) {
        // A snapshot of the log; the last line must be the outcome.
        const std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(contains(lines.back(), "[INFO] version check: " + outcome)) << lines.back();
        // Counts lines containing "] version check: " to check that the outcome is written once.
        // Other lines such as "remote version: ..." do not match.
        size_t closing = 0;
        for (const std::string& line : lines) {
            closing += contains(line, "] version check: ") ? 1 : 0;
        }
        EXPECT_EQ(closing, 1u) << log.text();
    };
    for (const Case& c : cases) {
        // A null body stands for 102400 '9' characters. nginx then sends Content-Length 102400,
        // which is over the 4096-byte cap, so the reply is refused before its body is read.
        service.setReply(c.body ? std::string(c.body) : std::string(102400, '9'));
        // A fresh answerer and log for each case, so the counts and text start empty.
        ScriptedAnswer answer(false);
        LogCapture log;
        EXPECT_EQ(runVersionCheck(local(service.port()), GAME_VERSION, HASH), c.result) << c.body;
        EXPECT_EQ(answer.questions(), c.asks ? 1 : 0) << c.body;
        EXPECT_TRUE(contains(log.text(), c.logged)) << c.body << "\n" << log.text();
        expectOutcome(log, c.outcome);
        if (c.asks) {
            EXPECT_EQ(answer.mTitle, "Vantrel version check");
            EXPECT_EQ(answer.mText,
                      "There is a new version of Vantrel available, do you want to go to the download page?");
            EXPECT_EQ(answer.mKind, platform::sys::MessageBoxKind::YES_NO);
        }
    }

    // Without the reply file nginx answers 404. The answerer says yes here, which shows that no
    // question is asked even when the answer would be yes.
    service.removeReply();
    ScriptedAnswer answer(true);
    LogCapture log;
    EXPECT_EQ(runVersionCheck(local(service.port()), GAME_VERSION, HASH), -1);
    EXPECT_EQ(answer.questions(), 0);
    EXPECT_TRUE(contains(log.text(), "could not get remote version"));
    expectOutcome(log, "failed: the service answered 'HTTP/1.1 404 Not Found'");

    // The request: the fixed path and query with the hash in lower-case
    // hexadecimal.
    std::vector<std::string> requests = service.requests(std::size(cases) + 1);
    // The 13 cases plus the 404 run make 14 requests, including the refused oversized one.
    // requests() waits up to 5 s for nginx to log them all.
    ASSERT_EQ(requests.size(), std::size(cases) + 1);
    // The checks ran one after another, so the last logged line is the 404 run's request.
    EXPECT_EQ(requests.back(),
              "GET /ts-service/TSProductServlet?Frm_Request=vcheck&game=vantrel&version_hash="
              "00112233445566778899aabbccddeeff HTTP/1.1");
}

TEST(VersionCheckReplies, YesOpensTheFixedDownloadPageAndNoOpensNothing) {
    VersionService service;
    // A reply that names an address of its own: it is never opened.
    service.setReply("version=1.0.1\nhttp://elsewhere.invalid/download\n");
    // The page is built from the settings' host and port, not from the address the reply names.
    const std::string page = formatString(
        "http://127.0.0.1:%d/ts-service/TSProductServlet?Frm_Request=updategame&game=vantrel", int(service.port()));
    {
        OpenerStub opener;
        ScriptedAnswer answer(true);
        LogCapture log;
        EXPECT_EQ(runVersionCheck(local(service.port()), GAME_VERSION, HASH), 0);
        EXPECT_EQ(answer.questions(), 1);
        // Only the fixed page appears, never the reply's second line.
        EXPECT_EQ(opener.opened(5000), page + "\n");
        EXPECT_TRUE(contains(log.text(), "[INFO] version check: 1.0.1 is available (this is 1.0.0); the player chose to "
                                         "open the download page"))
            << log.text();
    }
    {
        OpenerStub opener;
        ScriptedAnswer answer(false);
        EXPECT_EQ(runVersionCheck(local(service.port()), GAME_VERSION, HASH), 0);
        EXPECT_EQ(answer.questions(), 1);
        // With the player's no, nothing is opened.
        EXPECT_EQ(opener.opened(300), "");
    }
}

// The stalled port proxies to a socket that never answers, and nginx itself would wait 120 s. The
// 60 s bound therefore shows that the client's 300 ms read time-out ended the check, failing it
// with a SocketException.
TEST(VersionCheckReplies, AStalledServiceEndsTheCheckAfterTheReadTimeOut) {
    VersionService service;
    ScriptedAnswer answer(true);
    LogCapture log;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runVersionCheck(local(service.stalledPort(), 300), GAME_VERSION, HASH), -1);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_EQ(answer.questions(), 0);
    EXPECT_TRUE(contains(log.text(), "recv() timed out after 300 ms")) << log.text();
    EXPECT_TRUE(contains(log.text(), "[INFO] version check: failed: tovak::io::net::SocketException: ")) << log.text();
}

// Each case uses a one-shot server that sends the raw reply and returns false. The cases cover a
// missing Content-Length, a negative one, trailing junk, 99999999999 (too large for a 32-bit
// length) and an escape sequence. All must fail with -1 and no question.
TEST(VersionCheckReplies, ContentLengthMissingNegativeOrNotANumberIsRefused) {
    struct Case {
        const char* reply;
        const char* logged;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nversion=9.9.9", "version reply refused: no Content-Length"},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nversion=9.9.9", "invalid Content-Length: '-5'"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 13abc\r\n\r\nversion=9.9.9", "invalid Content-Length: '13abc'"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nversion=9.9.9", "invalid Content-Length"},
        // What the peer sent reaches the log escaped.
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\x1b[2J\r\n\r\nversion=9.9.9", "invalid Content-Length: '1\\x1b[2J'"},
    };
    for (const Case& c : cases) {
        std::string reply = c.reply;
        tovak::testing::ScriptedServer server(
            [reply](io::net::TcpSocket& peer, const std::string&, const std::atomic<bool>&) {
                tovak::testing::ScriptedServer::send(peer, reply);
                return false;
            });
        ScriptedAnswer answer(true);
        LogCapture log;
        EXPECT_EQ(runVersionCheck(local(server.port()), GAME_VERSION, HASH), -1) << c.reply;
        EXPECT_EQ(answer.questions(), 0) << c.reply;
        EXPECT_TRUE(contains(log.text(), c.logged)) << c.reply << "\n" << log.text();
        // The raw ESC byte must never reach the log, only its escaped form.
        EXPECT_FALSE(contains(log.text(), "\x1b")) << c.reply;
    }
}

// The reply carries ESC, a backslash and byte 0x01 after the version.
TEST(VersionCheckReplies, TheReplyIsLoggedEscaped) {
    VersionService service;
    service.setReply("version=1.0.0\x1b[31m\\\x01");
    ScriptedAnswer answer(false);
    LogCapture log;
    EXPECT_EQ(runVersionCheck(local(service.port()), GAME_VERSION, HASH), 0);
    // The bytes appear in the log as \x1b, a doubled backslash and \x01.
    EXPECT_TRUE(contains(log.text(), "remote version response: 'version=1.0.0\\x1b[31m\\\\\\x01'")) << log.text();
    EXPECT_FALSE(contains(log.text(), "\x1b"));

    // The explicit length of 7 covers a, newline, two quotes, b, 0xff and backslash. The newline
    // becomes \x0a, 0xff becomes \xff, the backslash is doubled and the quotes pass through
    // unchanged.
    EXPECT_EQ(escapeForLog(std::string("a\n\"b\"\xff\\", 7)), "a\\x0a\"b\"\\xff\\\\");
}

// check_version reads its service from VANTREL_VERSION_HOST and sends g_versionHash. Zeroing the
// hash gives 32 '0' characters in the request.
TEST(VersionCheckThread, ReadsItsServiceFromTheSettingAndSendsTheArchiveHash) {
    VersionService service;
    service.setReply("version=1.0.0");
    std::memset(g_versionHash, 0, sizeof g_versionHash);
    ::setenv("VANTREL_VERSION_HOST", formatString("127.0.0.1:%d", int(service.port())).c_str(), 1);
    ScriptedAnswer answer(true);
    LogCapture log;
    // The variable is unset right after the call, so later tests do not inherit it, even when an
    // expectation fails.
    EXPECT_EQ(check_version(nullptr), 0);
    ::unsetenv("VANTREL_VERSION_HOST");
    EXPECT_TRUE(contains(log.text(), "local version: 1.0.0"));
    EXPECT_TRUE(contains(log.text(), "[ENTERING] check_version()"));
    EXPECT_TRUE(contains(log.text(), "[EXITING] check_version()"));
    std::vector<std::string> requests = service.requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(contains(requests[0], "version_hash=" + std::string(32, '0') + " HTTP/1.1")) << requests[0];
}

// An empty VANTREL_VERSION_HOST turns the check off before any request; the absence of "uri:"
// shows no address was built.
TEST(VersionCheckThread, AnEmptyServiceMeansNoCheck) {
    VersionService service;
    service.setReply("version=9.9.9");
    ::setenv("VANTREL_VERSION_HOST", "", 1);
    ScriptedAnswer answer(true);
    LogCapture log;
    EXPECT_EQ(check_version(nullptr), 0);
    ::unsetenv("VANTREL_VERSION_HOST");
    EXPECT_TRUE(contains(log.text(), "no version service set: version check off"));
    EXPECT_TRUE(contains(log.text(), "[INFO] version check: off (no version service set)"));
    EXPECT_FALSE(contains(log.text(), "uri:"));
    // Nothing reached the service (nginx logs a request within moments).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // requests() with no minimum returns after one read of the log, so the 200 ms sleep above is
    // what gives nginx time to log a stray request.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(answer.questions(), 0);
}

// Empty or blank text gives an empty host on port 80. Surrounding whitespace, including a newline,
// is trimmed. A port must be 1 to 65535 and all digits. A scheme, path, space, missing host or
// port, second colon, or control byte throws.
TEST(VersionServiceSetting, ServiceAddresses) {
    struct Good {
        const char* text;
        const char* host;
        int port;
    } good[] = {
        {"", "", 80},
        {"   ", "", 80},
        {"versions.example.com", "versions.example.com", 80},
        {" 127.0.0.1:8080\n", "127.0.0.1", 8080},
        {"host-1:65535", "host-1", 65535},
    };
    for (const Good& g : good) {
        VersionCheckSettings s = parseVersionServiceAddress(g.text);
        EXPECT_EQ(s.host, g.host) << g.text;
        EXPECT_EQ(int(s.port), g.port) << g.text;
    }
    const char* bad[] = {"http://host", "host/path", "a b", "host:0", "host:65536", "host:", ":80",
                         "host:80x", "host:8:8", "ho\x1bst"};
    for (const char* b : bad) {
        EXPECT_THROW(parseVersionServiceAddress(b), InvalidArgumentException) << b;
    }

    VersionCheckSettings s = parseVersionServiceAddress("versions.example.com");
    // With the default port 80 the address carries no port; the hash appears in lower-case
    // hexadecimal.
    EXPECT_EQ(versionRequestAddress(s, HASH),
              "http://versions.example.com/ts-service/TSProductServlet?Frm_Request=vcheck&game=vantrel&version_hash="
              "00112233445566778899aabbccddeeff");
    // A non-default port such as 81 is kept in the download page address.
    EXPECT_EQ(downloadPageAddress(parseVersionServiceAddress("h:81")),
              "http://h:81/ts-service/TSProductServlet?Frm_Request=updategame&game=vantrel");
}

// The order is the VANTREL_VERSION_HOST variable (even when empty), then the user registry file,
// then the machine one, then an empty host. The registry files are given as paths in
// VANTREL_REGISTRY_USER and VANTREL_REGISTRY_MACHINE.
TEST(VersionServiceSetting, TheEnvironmentComesBeforeTheRegistry) {
    tovak::testing::TempDir dir;
    dir.writeFile("user", "[SOFTWARE\\TovakStudios]\n\"vantrel_version_host\"=\"user.example:81\"\n");
    dir.writeFile("machine", "[SOFTWARE\\TovakStudios]\n\"vantrel_version_host\"=\"machine.example\"\n");
    ::setenv("VANTREL_REGISTRY_USER", (dir.path() + "/user").c_str(), 1);
    ::setenv("VANTREL_REGISTRY_MACHINE", (dir.path() + "/machine").c_str(), 1);
    ::unsetenv("VANTREL_VERSION_HOST");
    EXPECT_EQ(readVersionCheckSettings().host, "user.example");
    EXPECT_EQ(readVersionCheckSettings().port, 81);
    ::setenv("VANTREL_REGISTRY_USER", (dir.path() + "/none").c_str(), 1);
    // The user file path now names a missing file, so the machine file's value applies.
    EXPECT_EQ(readVersionCheckSettings().host, "machine.example");
    ::setenv("VANTREL_VERSION_HOST", "", 1);
    // An empty variable wins over the machine file.
    EXPECT_EQ(readVersionCheckSettings().host, "");
    ::unsetenv("VANTREL_VERSION_HOST");
    ::setenv("VANTREL_REGISTRY_MACHINE", (dir.path() + "/none").c_str(), 1);
    // With both files missing and no variable, the host is empty.
    EXPECT_EQ(readVersionCheckSettings().host, "");
    ::unsetenv("VANTREL_REGISTRY_USER");
    ::unsetenv("VANTREL_REGISTRY_MACHINE");
}

// Once held (as at the process's exit) a running check writes nothing more:
// here it waits on a stalled service, whose time-out comes after the hold.
// The hold lasts for the rest of the process, so the check runs in a child
// process of its own.
// 0 when the held check stayed quiet. nginx is stopped before the child
// ends, so that it does not keep the test's pipe open.
int heldCheckStaysQuiet() {
    VersionService service;
    ScriptedAnswer answer(true);
    LogCapture log;
    // Shared, because the detached thread may still write the flag after this function has
    // returned.
    auto returned = std::make_shared<std::atomic<bool>>(false);
    VersionCheckSettings settings = local(service.stalledPort(), 1000);
    std::thread([settings, returned] {
        runVersionCheck(settings, GAME_VERSION, HASH);
        *returned = true;
    }).detach();  // held for good: it never returns
    // Waits at most 500 × 5 ms = 2.5 s for "uri:", so the hold comes while the check is inside its
    // request.
    for (int i = 0; i < 500 && !contains(log.text(), "uri:"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!contains(log.text(), "uri:")) {
        // 2 means the check never reached its request, which is distinct from 1, a held check that
        // still wrote.
        return 2;
    }
    holdVersionCheck();
    const std::string before = log.text();
    // 2000 ms is longer than the 1000 ms read time-out, so the time-out fires during the hold. Any
    // line it logs, or a return, would show up here.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    return log.text() == before && !*returned && answer.questions() == 0 ? 0 : 1;
}

TEST(VersionCheckThread, AHeldCheckLogsNothingMore) {
    // The "threadsafe" style runs the death test in a freshly started copy of the test binary, not
    // a bare fork of this already threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::_Exit skips static destructors and atexit handlers, so the still-running held thread is
    // not torn down, and the exit code is exactly the helper's result.
    EXPECT_EXIT(std::_Exit(heldCheckStaysQuiet()), ::testing::ExitedWithCode(0), "");
}
