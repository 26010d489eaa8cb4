// The game ended from outside, under an X server: a quit signal (kill,
// Ctrl-C in its terminal, the terminal closed) ends it as a quit does, with
// the signal in its log, the exit status 128 + the signal's number and its
// files as they were; an X server that goes away under it ends it with one
// error line naming the display and a non-zero status, not a crash.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>

#include "game/cpp/gir/gir.h"
#include "game/cpp/io/completion_data.h"
#include "game/cpp/io/options.h"
#include "tests/backends/display_expected.h"
#include "tests/game/game_process.h"
#include "tests/own_x_server.h"
#include "tests/run_program.h"
#include "tests/tlib0/temp_dir.h"
#include "tests/x_test_needs.h"
#include "tlib0/cpp/io/std_filesystem.h"

namespace fs = std::filesystem;

namespace {

using vantrel_test::eventually;
using vantrel_test::readFile;

const std::string BUILD = VANTREL_BINARY_DIR;

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The files the game keeps in its working directory, as the test wrote them.
std::map<std::string, std::string> writeSavedFiles(const std::string& dir) {
    using namespace tovak;
    vantrel::g_fileSystem =
        ref<io::IFileSystem>(new io::ChrootFileSystem(ref<io::IFileSystem>(new io::StdFileSystem()), io::tepath(dir)));
    vantrel::saveOptionsFile(vantrel::OPTION_MUTE, vantrel::g_fileSystem.get());
    vantrel::CompletionData records;
    vantrel::BoardCompletionEntry entry(std::string("startyard.start1"));
    entry.move_count = 2;
    entry.game_frames = 80;
    entry.player_name = "Ada";
    vantrel::addCompletionEntry(records, entry);
    vantrel::saveCompletionData(records);
    vantrel::g_fileSystem = ref<io::IFileSystem>();
    std::map<std::string, std::string> files;
    for (const char* name : {"options.dat", "completion.dat", "completion.bin"}) {
        files[name] = readFile(dir + "/" + name);
    }
    return files;
}

// The game in a directory of its own, on a display.
class Game : public vantrel_test::GameProcess {
public:
    Game(const std::string& dir, const std::string& display)
        : GameProcess(dir, "vantrel.0.log", display), mDisplay(display) {}

    // Clicks into the window until the movie is skipped, then waits for the
    // level map: the main loop runs.
    bool toTheMap() {
        const std::string window = findWindow();
        if (window.empty() || !waitLog("show_movie()")) {
            return false;
        }
        ProgramRun quiet;
        quiet.stderrFile = "/dev/null";
        quiet.environment = {"DISPLAY=" + mDisplay};
        const bool skipped = eventually([&] {
            runProgram({"xdotool", "mousemove", "--window", window, "700", "100", "click", "1"}, quiet);
            return waitLog("[INFO] intro movie skipped", 300);
        });
        return skipped && waitLog("game state: LEVEL_MAP");
    }

private:
    // The id of the mapped window "Vantrel", empty when it does not come.
    std::string findWindow() {
        Display* d = XOpenDisplay(mDisplay.c_str());
        if (!d) {
            return "";
        }
        const Window found = waitForWindow(d);
        XCloseDisplay(d);
        return found ? std::to_string(found) : "";
    }

    std::string mDisplay;
};

class E2eSignals : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_NEED_DISPLAY();
        display = std::getenv("DISPLAY");
        VANTREL_NEED_X_TOOLS(false);
        const std::string archive = BUILD + "/vantrel-data.tdist";
        ASSERT_TRUE(fs::exists(BUILD + "/vantrel")) << BUILD + "/vantrel";
        ASSERT_TRUE(fs::exists(archive)) << archive;
        fs::copy_file(archive, dir / "vantrel-data.tdist");
        saved = writeSavedFiles(dir.path());
    }
    void TearDown() override {
        // A failed run's directory stays for a look: BUILD/e2e_signals_failed.
        if (HasFailure()) {
            const std::string kept = BUILD + "/e2e_signals_failed";
            std::error_code error;
            fs::remove_all(kept, error);
            fs::copy(dir.path(), kept, fs::copy_options::recursive, error);
        }
    }
    void expectFilesAsTheyWere() {
        for (const auto& [name, bytes] : saved) {
            EXPECT_EQ(readFile(dir / name), bytes) << name;
        }
    }

    std::string display;
    TempDir dir;
    std::map<std::string, std::string> saved;
};

}  // namespace

// In the main loop and during the intro movie, each signal ends the game
// within two seconds, through the shut-down of its components.
TEST_F(E2eSignals, AQuitSignalEndsTheGameAsAQuitDoes) {
    const struct Case {
        int signal;
        const char* name;
        bool atTheMap;
    } cases[] = {{SIGTERM, "SIGTERM", true}, {SIGINT, "SIGINT", true}, {SIGHUP, "SIGHUP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "vantrel.0.log");
        Game game(dir.path(), display);
        ASSERT_TRUE(game.started());
        if (c.atTheMap) {
            ASSERT_TRUE(game.toTheMap()) << game.log();
        } else {
            ASSERT_TRUE(game.waitLog("Ogg logical stream")) << game.log();
        }
        game.signal(c.signal);
        ASSERT_TRUE(game.ended(2000)) << "still running 2 s after " << c.name << "\n" << game.log();
        EXPECT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 128 + c.signal)
            << "wait status " << game.status() << "\n" << readFile(dir / "stderr.txt");
        const std::string log = game.log();
        const size_t line = log.find(std::string("[INFO] shutting down: signal ") + c.name);
        ASSERT_NE(line, std::string::npos) << log;
        const size_t dump = log.find("profile dump:", line);
        EXPECT_NE(dump, std::string::npos) << "the components shut down, then the profile dump\n" << log;
        EXPECT_NE(log.find("[INFO] normal process termination", dump), std::string::npos) << log;
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        EXPECT_EQ(c.atTheMap, log.find("game state: LEVEL_MAP") != std::string::npos);
        expectFilesAsTheyWere();
    }
}

TEST_F(E2eSignals, ALostXServerEndsTheGameWithOneErrorLine) {
    OwnXServer server;
    ASSERT_TRUE(server.running()) << "no Xvfb of the test's own";
    Game game(dir.path(), server.name());
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.toTheMap()) << game.log();
    server.stop();
    ASSERT_TRUE(game.ended(20000)) << "still running after its X server ended\n" << game.log();
    ASSERT_TRUE(WIFEXITED(game.status())) << "ended by signal " << WTERMSIG(game.status()) << "\n" << game.log();
    EXPECT_NE(WEXITSTATUS(game.status()), 0);
    const std::string log = game.log();
    EXPECT_EQ(count(log, "[ERROR]"), 1u) << log;
    EXPECT_NE(log.find("[ERROR] lost the connection to the X server of display '" + server.name() + "'"),
              std::string::npos)
        << log;
    expectFilesAsTheyWere();
}
