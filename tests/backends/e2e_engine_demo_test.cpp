// engine-demo under the test command's X server: its window, a screenshot
// of what it draws, input sent by xdotool as the input driver reports it,
// a window manager's close request, Escape and the quit signals; and under
// an X server of the test's own that goes away.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/backends/display_expected.h"
#include "tests/own_x_server.h"
#include "tests/run_program.h"
#include "tests/tlib0/temp_dir.h"
#include "tests/x_test_needs.h"
#include "tests/xwd_screenshot.h"

namespace {

const std::string DEMO = std::string(VANTREL_BINARY_DIR) + "/tools/engine-demo/engine-demo";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Demo {
public:
    // environment: "NAME=value" entries that replace ours of that name.
    Demo(const std::string& dir, const std::vector<std::string>& args,
         const std::vector<std::string>& environment = {})
        : mOut(dir + "/out.txt") {
        std::vector<std::string> all = {DEMO};
        all.insert(all.end(), args.begin(), args.end());
        ProgramRun run;
        run.workingDirectory = dir;
        run.environment = environment;
        run.stdoutFile = mOut;
        run.stderrFile = dir + "/err.txt";
        mPid = startProgram(all, run);
    }
    ~Demo() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    std::string output() const { return readFile(mOut); }
    void signal(int number) {
        if (mPid > 0) kill(mPid, number);
    }
    bool waitForOutput(const std::string& text, int ms = 20000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit status; -1000 when it did not end in time.
    int wait(int ms = 15000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(mPid, &status, WNOHANG);
            if (r == mPid) {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1000;
    }
    unsigned long window() const {
        std::string out = output();
        size_t at = out.find("window 0x");
        return at == std::string::npos ? 0 : std::stoul(out.substr(at + 9), nullptr, 16);
    }
    bool ok() const { return mPid > 0; }

private:
    std::string mOut;
    pid_t mPid = -1;
};

int run(const std::vector<std::string>& args) {
    ProgramRun r;
    r.stderrFile = "/dev/null";
    return runProgram(args, r);
}

// What a window manager sends for its close button.
bool sendDeleteWindow(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    Status s = XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return s != 0;
}

class E2eEngineDemo : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_NEED_DISPLAY();
        VANTREL_NEED_X_TOOLS(true);
    }
    TempDir dir;
};

}  // namespace

TEST_F(E2eEngineDemo, DrawsTakesInputAndEndsOnACloseRequest) {
    Demo demo(dir.path(), {});
    ASSERT_TRUE(demo.ok());
    ASSERT_TRUE(demo.waitForOutput("ready")) << demo.output() << readFile(dir / "err.txt");
    unsigned long window = demo.window();
    ASSERT_NE(window, 0u);
    std::string id = std::to_string(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The window's name and the picture in it.
    {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_TRUE(d);
        char* title = nullptr;
        ASSERT_TRUE(XFetchName(d, window, &title));
        EXPECT_STREQ(title, "Vantrel");
        XFree(title);
        XCloseDisplay(d);
    }
    ASSERT_EQ(run({"xwd", "-silent", "-id", id, "-out", dir / "shot.xwd"}), 0);
    XwdScreenshot shot;
    ASSERT_TRUE(shot.load(dir / "shot.xwd"));
    EXPECT_EQ(shot.width, 800);
    EXPECT_EQ(shot.height, 600);
    EXPECT_EQ(shot.at(75, 75), 0xFF0000u);    // checkerboard: red square
    EXPECT_EQ(shot.at(125, 75), 0xFFFFFFu);   // and its white neighbour
    EXPECT_EQ(shot.at(650, 150), 0x00FF00u);  // green square
    EXPECT_EQ(shot.at(400, 450), 0x0000FFu);  // blue square
    uint32_t ground = shot.at(400, 20);
    EXPECT_EQ(ground, shot.at(700, 400));
    EXPECT_LT(ground & 0xFF, 0xA0u);
    int bright = 0, elsewhere = 0;
    for (int y = 280; y < 345; ++y) {
        for (int x = 0; x < 800; ++x) {
            uint32_t p = shot.at(x, y);
            bool white = (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
            if (white && x >= 40 && x < 400) ++bright;
            if (white && x >= 420) ++elsewhere;
        }
    }
    EXPECT_GT(bright, 300) << "the text";
    EXPECT_EQ(elsewhere, 0);

    // Pointer and keys.
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, "100", "150"}), 0);
    ASSERT_EQ(run({"xdotool", "click", "1"}), 0);
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, "700", "500"}), 0);
    ASSERT_EQ(run({"xdotool", "key", "Return", "Control_L", "F5"}), 0);
    ASSERT_TRUE(demo.waitForOutput("event keyboard 'f5' -1")) << demo.output();
    ASSERT_TRUE(sendDeleteWindow(window));
    EXPECT_EQ(demo.wait(), 0);
    std::string out = demo.output();
    for (const char* line : {"event keyboard 'enter' 1 ", "event keyboard 'enter' -1 ", "event keyboard 'left ctrl' 1 ",
                             "event keyboard 'left ctrl' -1 ", "event keyboard 'f5' 1 ", "event mouse 'button 0' 1 ",
                             "event mouse 'button 0' -1 ", "event pointer 'button 0' 1 ", "event pointer 'button 0' -1 ",
                             "close request", "window thread joined", "engine-demo: done"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // Each key once each way: device records never repeat.
    size_t first = out.find("event keyboard 'enter' 1 ");
    EXPECT_EQ(out.find("event keyboard 'enter' 1 ", first + 1), std::string::npos);
    // The pointer's last position: (700, 500) of 800 x 600.
    size_t last = out.rfind("event pointer 'x-axis' ");
    ASSERT_NE(last, std::string::npos);
    float x = std::stof(out.substr(last + 23));
    EXPECT_NEAR(x, 700.0f / 799.0f * 8.0f / 3.0f - 4.0f / 3.0f, 1e-3);
    last = out.rfind("event pointer 'y-axis' ");
    float y = std::stof(out.substr(last + 23));
    EXPECT_NEAR(y, 1.0f - 2.0f * 500.0f / 599.0f, 1e-3);
    // Times go forward through the keys.
    std::istringstream lines(out);
    std::string line;
    double previous = -1.0;
    for (const char* key : {"'enter' 1 ", "'left ctrl' 1 ", "'f5' 1 "}) {
        size_t at = out.find(std::string("event keyboard ") + key);
        ASSERT_NE(at, std::string::npos);
        double t = std::stod(out.substr(at + 15 + std::strlen(key)));
        EXPECT_GT(t, previous) << key;
        previous = t;
    }
}

TEST_F(E2eEngineDemo, EscapeEndsIt) {
    Demo demo(dir.path(), {});
    ASSERT_TRUE(demo.waitForOutput("ready")) << demo.output() << readFile(dir / "err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(run({"xdotool", "key", "Escape"}), 0);
    EXPECT_EQ(demo.wait(), 0);
    std::string out = demo.output();
    EXPECT_NE(out.find("event keyboard 'esc' 1 "), std::string::npos) << out;
    EXPECT_EQ(out.find("close request"), std::string::npos);
    EXPECT_NE(out.find("window thread joined"), std::string::npos);
}

TEST_F(E2eEngineDemo, QuitSignalsEndItInOrder) {
    const struct Case {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Demo demo(dir.path(), {});
        ASSERT_TRUE(demo.waitForOutput("ready")) << demo.output() << readFile(dir / "err.txt");
        demo.signal(c.signal);
        EXPECT_EQ(demo.wait(2000), 128 + c.signal) << demo.output();
        std::string out = demo.output();
        for (const std::string& line :
             {std::string("shutting down: signal ") + c.name, std::string("window thread joined"),
              std::string("engine-demo: done")}) {
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        }
    }
}

TEST_F(E2eEngineDemo, ALostXServerEndsItWithOneErrorLine) {
    OwnXServer server;
    ASSERT_TRUE(server.running()) << "no Xvfb of the test's own";
    Demo demo(dir.path(), {}, {"DISPLAY=" + server.name()});
    ASSERT_TRUE(demo.waitForOutput("ready")) << demo.output() << readFile(dir / "err.txt");
    server.stop();
    EXPECT_EQ(demo.wait(20000), 1) << "an exit status, not a crash or a hang\n" << readFile(dir / "err.txt");
    const std::string err = readFile(dir / "err.txt");
    size_t errors = 0;
    for (size_t at = err.find("[ERROR]"); at != std::string::npos; at = err.find("[ERROR]", at + 1)) ++errors;
    EXPECT_EQ(errors, 1u) << err;
    EXPECT_NE(err.find("[ERROR] lost the connection to the X server of display '" + server.name() + "'"),
              std::string::npos)
        << err;
}
