#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../run_program.h"
#include "../tlib0/temp_dir.h"

namespace {

const std::string PROGRAM = std::string(VANTREL_BINARY_DIR) + "/vantrel";

// Without a display: the start-up ends at the engine's reset, after the
// log file is named.
int runProgramIn(const std::string& dir) {
    ProgramRun run;
    run.workingDirectory = dir;
    run.stderrFile = "/dev/null";
    run.environment = {"DISPLAY="};
    return runProgram({PROGRAM}, run);
}

}  // namespace

TEST(ProgramStart, NumbersItsLogsKeepsTenAndLeavesOtherFilesAlone) {
    TempDir dir;
    dir.write("notes (1).txt", "mine");
    dir.write("other.log", "mine too");
    for (int run = 0; run < 12; ++run) {
        ASSERT_EQ(runProgramIn(dir.path()), 255) << "run " << run;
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
    EXPECT_NE(log.find("[INFO] Exception tovak::InitializationException: cannot open the X display"),
              std::string::npos)
        << log;
}

TEST(ProgramStart, AFailedStartIsTheExitCode) {
    TempDir dir;
    // A base directory whose parent is missing cannot be created: the runner
    // reports the exception and returns -1.
    dir.write("registry", "[SOFTWARE\\TovakStudios]\n\"tovak_basedir\"=\"" + (dir / "no/such/dir") + "\"\n");
    ProgramRun run;
    run.workingDirectory = dir.path();
    run.environment = {"VANTREL_REGISTRY_USER=" + (dir / "registry")};
    run.stderrFile = dir / "stderr.txt";
    EXPECT_EQ(runProgram({PROGRAM}, run), 255);
    // The log file is not named yet: the report goes to the error stream.
    const std::string errors = dir.read("stderr.txt");
    EXPECT_NE(errors.find("[ERROR] cannot create the base directory '" + (dir / "no/such/dir") +
                          "': No such file or directory"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("[INFO] Exception tovak::Win32Exception: Win32 exception: 2"), std::string::npos) << errors;
}

TEST(ProgramStart, ALogThatCannotBeWrittenIsAFailedStart) {
    TempDir dir;
    // The first log name is a link to a place that cannot be created.
    ASSERT_EQ(::symlink((dir / "no/such/dir/log").c_str(), (dir / "vantrel.0.log").c_str()), 0);
    ProgramRun run;
    run.workingDirectory = dir.path();
    run.environment = {"VANTREL_REGISTRY_USER=" + (dir / "registry")};
    run.stderrFile = dir / "stderr.txt";
    EXPECT_NE(runProgram({PROGRAM}, run), 0);
    EXPECT_NE(dir.read("stderr.txt").find("cannot write the log file 'vantrel.0.log': No such file or directory"),
              std::string::npos)
        << dir.read("stderr.txt");
}

TEST(ProgramStart, AFailedStartIsToldInOneLineOnTheErrorStream) {
    TempDir dir;
    ProgramRun run;
    run.workingDirectory = dir.path();
    run.environment = {"DISPLAY="};
    run.stderrFile = dir / "stderr.txt";
    EXPECT_NE(runProgram({PROGRAM}, run), 0);
    const std::string err = dir.read("stderr.txt");
    // The last line names the failure and the log that has the rest.
    ASSERT_GT(err.size(), 1u);
    const size_t start = err.rfind('\n', err.size() - 2);
    const std::string last = err.substr(start == std::string::npos ? 0 : start + 1);
    EXPECT_EQ(last.rfind("vantrel: the game could not start: tovak::InitializationException: ", 0), 0u) << err;
    EXPECT_NE(last.find("(the log is vantrel.0.log)\n"), std::string::npos) << last;
}
