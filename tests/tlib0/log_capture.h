// Points the log at a fresh file for one test and reads back what was written.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tlib0/cpp/log.h"

class LogCapture {
public:
    LogCapture() {
        // mkstemp replaces the Xs in place with a unique suffix and creates the file. Only the
        // name is kept, so the descriptor is closed at once.
        char name[] = "/tmp/vantrel-log-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        mPath = name;
        // The earlier name is saved so the destructor can point the log back at it before deleting
        // the capture file.
        mPrevious = tovak::getLogFileName();
        tovak::setLogFileName(mPath.c_str());
    }
    ~LogCapture() {
        tovak::setLogFileName(mPrevious.c_str());
        std::remove(mPath.c_str());
    }
    std::string text() const {
        // The file is reopened on each call, so each call sees everything written so far.
        std::ifstream in(mPath);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::stringstream ss(text());
        std::string line;
        while (std::getline(ss, line)) {
            out.push_back(line);
        }
        return out;
    }

private:
    std::string mPath;
    std::string mPrevious;
};
