// An Xvfb of a test's own, on the first free display number from 130, so
// that the test can stop the server under a running program without
// touching the display the other tests use.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "run_program.h"

class OwnXServer {
public:
    OwnXServer() {
        for (int number = 130; number < 200 && mPid <= 0; ++number) {
            if (exists(lockFile(number)) || exists(socketFile(number))) {
                continue;
            }
            tryStart(number);
        }
    }
    ~OwnXServer() { stop(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool running() const { return mPid > 0; }
    // ":130" and so on.
    const std::string& name() const { return mName; }

    // Ends the server and waits for it.
    void stop() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

private:
    static std::string lockFile(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }
    static std::string socketFile(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }
    static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    // Started when the server's socket is there and its lock names it (not
    // another server that took the number meanwhile).
    void tryStart(int number) {
        const std::string display = ":" + std::to_string(number);
        ProgramRun quiet;
        quiet.stdoutFile = "/dev/null";
        quiet.stderrFile = "/dev/null";
        const pid_t pid = startProgram(
            {"Xvfb", display, "-screen", "0", "1024x768x24", "+extension", "GLX", "-nolisten", "tcp"}, quiet);
        if (pid < 0) {
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                return;  // it could not take the number
            }
            std::ifstream lock(lockFile(number));
            long owner = 0;
            if (exists(socketFile(number)) && (lock >> owner) && owner == long(pid)) {
                mPid = pid;
                mName = display;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    pid_t mPid = -1;
    std::string mName;
};
