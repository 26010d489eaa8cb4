// The game's program as the end-to-end tests start it: in a directory of
// its own, with nothing of the user's settings (the registry file
// DIR/registry, none unless the test writes it; no version service; every
// message box answered "no") and its output in DIR/stdout.txt and
// DIR/stderr.txt. Waits for its log lines, its end and its window.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/run_program.h"

namespace vantrel_test {

// How long a wait lasts before it fails: the game starts slowly under a
// sanitizer on a busy machine.
constexpr int PATIENCE_MS = 60000;

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the condition holds within the time, checked every 50 ms.
inline bool eventually(const std::function<bool()>& condition, int ms = PATIENCE_MS) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The game, started in a directory; its log, its end and its window. Killed
// when it is still running at the end of the test.
class GameProcess {
public:
    // Its log is DIR/LOGNAME; it opens its window on the display when one is
    // given, on ours otherwise.
    explicit GameProcess(const std::string& dir, const std::string& logName = "vantrel.0.log",
                         const std::string& display = std::string())
        : mDir(dir), mLog(dir + "/" + logName) {
        ProgramRun run;
        run.workingDirectory = dir;
        run.environment = {"VANTREL_VERSION_HOST=", "VANTREL_REGISTRY_USER=" + dir + "/registry",
                           "VANTREL_MESSAGE_BOX_ANSWER=no"};
        if (!display.empty()) {
            run.environment.push_back("DISPLAY=" + display);
        }
        run.stdoutFile = dir + "/stdout.txt";
        run.stderrFile = dir + "/stderr.txt";
        mPid = startProgram({std::string(VANTREL_BINARY_DIR) + "/vantrel"}, run);
    }
    ~GameProcess() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return mPid > 0 || mStatus >= 0; }
    const std::string& dir() const { return mDir; }
    std::string log() const { return readFile(mLog); }

    // Waits for a log line holding the text after the last one waited for,
    // and moves past it; false when the time passes or the game ends first.
    bool waitLog(const std::string& text, int ms = PATIENCE_MS) {
        size_t at = std::string::npos;
        eventually(
            [&] {
                at = log().find(text, mLogPosition);
                return at != std::string::npos || !alive();
            },
            ms);
        if (at == std::string::npos) {
            // Written just before it ended.
            at = log().find(text, mLogPosition);
        }
        if (at == std::string::npos) {
            return false;
        }
        mLogPosition = at + text.size();
        return true;
    }

    // Whether it is running; once it has ended, its wait status is kept.
    bool alive() {
        int status = 0;
        if (mPid > 0 && waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            mStatus = status;
        }
        return mPid > 0;
    }
    // Whether it ended within the time.
    bool ended(int ms = PATIENCE_MS) {
        return eventually([&] { return !alive(); }, ms);
    }
    // Its wait status once it has ended; -1 before.
    int status() const { return mStatus; }
    // Its exit status once it has ended within the time; -1000 - the signal
    // when a signal ended it; -2000 when it is still running after the time.
    int exitStatus(int ms = PATIENCE_MS) {
        if (!ended(ms)) {
            return -2000;
        }
        if (mStatus < 0) {
            return -1000;  // never started
        }
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1000 - (WIFSIGNALED(mStatus) ? WTERMSIG(mStatus) : 0);
    }
    void signal(int number) {
        if (mPid > 0) {
            kill(mPid, number);
        }
    }

    // Its mapped window "Vantrel" on the display, waited for; 0 when it does
    // not come in time or the game ends first.
    Window waitForWindow(Display* d) {
        Window found = 0;
        eventually([&] {
            Window root, parent;
            Window* children = nullptr;
            unsigned n = 0;
            if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
                for (unsigned i = 0; i < n && !found; ++i) {
                    char* title = nullptr;
                    if (XFetchName(d, children[i], &title) && title) {
                        XWindowAttributes a;
                        if (std::string(title) == "Vantrel" && XGetWindowAttributes(d, children[i], &a) &&
                            a.map_state == IsViewable) {
                            found = children[i];
                        }
                        XFree(title);
                    }
                }
            }
            if (children) XFree(children);
            return found != 0 || !alive();
        });
        return found;
    }

private:
    std::string mDir;
    std::string mLog;
    pid_t mPid = -1;
    int mStatus = -1;
    size_t mLogPosition = 0;
};

}  // namespace vantrel_test
