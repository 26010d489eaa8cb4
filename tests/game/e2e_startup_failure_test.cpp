// The game started under X with a data archive that cannot be used and no
// plain files: the one line on the error stream names the archive and why,
// and the log holds the warning.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <string>

#include "tests/backends/display_expected.h"
#include "tests/run_program.h"
#include "tests/tlib0/temp_dir.h"

namespace {

const std::string PROGRAM = std::string(VANTREL_BINARY_DIR) + "/vantrel";

std::string lastLine(const std::string& text) {
    if (text.size() < 2) {
        return text;
    }
    const size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

}  // namespace

TEST(E2eStartupFailure, AMissingFileNamesTheDataArchiveThatCouldNotBeUsed) {
    const char* name = std::getenv("DISPLAY");
    Display* display = name && *name ? XOpenDisplay(name) : nullptr;
    if (!display) {
        VANTREL_NO_DISPLAY("cannot open DISPLAY");
    }
    XCloseDisplay(display);

    TempDir dir;
    // The base directory is this one too, so that the build's archive is not
    // found there.
    dir.write("registry", "[SOFTWARE\\TovakStudios]\n\"tovak_basedir\"=\"" + dir.path() + "\"\n");
    dir.write("vantrel-data.tdist", std::string(5000, 'x'));
    ProgramRun run;
    run.workingDirectory = dir.path();
    run.environment = {"VANTREL_REGISTRY_USER=" + (dir / "registry"), "VANTREL_VERSION_HOST=",
                       "VANTREL_MESSAGE_BOX_ANSWER=no"};
    run.stderrFile = dir / "stderr.txt";
    run.stdoutFile = "/dev/null";
    EXPECT_NE(runProgram({PROGRAM}, run), 0);

    const std::string archive = dir / "vantrel-data.tdist";
    const std::string last = lastLine(dir.read("stderr.txt"));
    EXPECT_EQ(last.rfind("vantrel: the game could not start: tovak::io::FileNotFoundException: distdata/", 0), 0u)
        << last;
    EXPECT_NE(last.find(" (the data archive " + archive + " cannot be used: not an archive) (the log is vantrel.0.log)"),
              std::string::npos)
        << last;
    const std::string log = dir.read("vantrel.0.log");
    EXPECT_NE(log.find("[WARN] the data archive " + archive + " cannot be used: not an archive ("), std::string::npos)
        << log;
}
