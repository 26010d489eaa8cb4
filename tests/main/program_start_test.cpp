#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../tlib0/temp_dir.h"

namespace {

const std::string PROGRAM = std::string(VANTREL_BINARY_DIR) + "/vantrel";

int runProgramIn(const std::string& dir) {
    std::string command = "cd '" + dir + "' && '" + PROGRAM + "' 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

}  // namespace

TEST(ProgramStart, NumbersItsLogsKeepsTenAndLeavesOtherFilesAlone) {
    TempDir dir;
    dir.write("notes (1).txt", "mine");
    dir.write("other.log", "mine too");
    for (int run = 0; run < 12; ++run) {
        ASSERT_EQ(runProgramIn(dir.path()), 0) << "run " << run;
    }
    std::vector<std::string> own;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::string name = e.path().filename().string();
        if (name.rfind("vantrel.", 0) == 0) {
            own.push_back(name);
        }
    }
    EXPECT_EQ(own.size(), 10u);
    EXPECT_TRUE(std::filesystem::exists(dir / "vantrel.11.log"));
    EXPECT_EQ(dir.read("notes (1).txt"), "mine");
    EXPECT_EQ(dir.read("other.log"), "mine too");
    std::string log = dir.read("vantrel.11.log");
    EXPECT_NE(log.find("[INFO] start logging to: 'vantrel.11.log'"), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] normal process termination"), std::string::npos) << log;
}

TEST(ProgramStart, AFailedStartIsTheExitCode) {
    TempDir dir;
    // A base directory whose parent is missing cannot be created: the runner
    // reports the exception and returns -1.
    dir.write("registry", "[SOFTWARE\\TovakStudios]\n\"tovak_basedir\"=\"" + (dir / "no/such/dir") + "\"\n");
    std::string command = "cd '" + dir.path() + "' && VANTREL_REGISTRY_USER='" + (dir / "registry") + "' '" +
                          PROGRAM + "' 2>stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    // The log file is not named yet: the report goes to the error stream.
    EXPECT_NE(dir.read("stderr.txt").find("[INFO] Exception tovak::Win32Exception: Win32 exception: 2"),
              std::string::npos)
        << dir.read("stderr.txt");
}
