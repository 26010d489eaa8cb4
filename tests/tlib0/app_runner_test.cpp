/*
 * Tests the start-up code of tlib0. It covers Version parsing and ordering, the numbered log file
 * that initApplication picks and rotates, runApplication's results and reports, the order in which
 * the base directory is looked up, and the helpers that open URLs and documents and launch
 * programs. Cases that set the base directory run in death-test children: each child checks its
 * own result and exits with 0 when all is as expected, so the parent only checks the exit code.
 * initIn puts the global log file name back after each start, so later tests keep logging where
 * they did.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "log_capture.h"
#include "temp_dir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/tlib0_app.h"
#include "tlib0/cpp/tovak_basedir.h"

using namespace tovak;

namespace {

// Names of the entries in dir, sorted so that scans and comparisons see a fixed order.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sets both the access and the modification time to secondsAgo before now.
void setAge(const std::string& path, time_t secondsAgo) {
    struct utimbuf t;
    t.actime = t.modtime = time(nullptr) - secondsAgo;
    utime(path.c_str(), &t);
}

// Runs initApplication in dir and returns the log file name it chose.
std::string initIn(const TempDir& dir) {
    // cwd puts the call in dir, since the log names initApplication picks are relative.
    WorkingDirectory cwd(dir.path());
    std::string previous = getLogFileName();
    AppInfo info;
    info.name = "vantrel";
    initApplication(&info, dir.path());
    std::string chosen = getLogFileName();
    setLogFileName(previous.c_str());
    return chosen;
}

}  // namespace

TEST(Version, ParsesComparesAndPrints) {
    struct Case {
        const char* text;
        int major, minor, patch;
    } good[] = {{"1.2.3", 1, 2, 3},       {"0.0.0", 0, 0, 0},       {"255.255.255", 255, 255, 255},
                {"0001.02.3", 1, 2, 3},   {"1.2.3.4", 1, 2, 3},     {" 1. 2.3x", 1, 2, 3},
                {"1.0.1\nmore", 1, 0, 1}};
    for (const Case& c : good) {
        Version v{std::string(c.text)};
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
    }
    // Every part is a number from 0 to 255: no wrapping, no sign.
    for (const char* bad : {"1..3", "1.2", "", "a.b.c", "-1.0.0", "256.0.0", "1.0.300", "1.+2.3", "1x.2.3", "1.2.",
                            "99999999999.0.0", "1.2.-3"}) {
        try {
            Version v{std::string(bad)};
            FAIL() << bad;
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.getMessage(), std::string("bad version string: ") + bad);
        }
    }
    struct Order {
        Version a, b;
        bool newer;
    } orders[] = {{{2, 0, 0}, {1, 5, 0}, true},  {{1, 5, 0}, {2, 0, 0}, false}, {{1, 0, 1}, {1, 0, 0}, true},
                  {{0, 9, 9}, {1, 0, 0}, false}, {{1, 0, 0}, {1, 0, 0}, false}};
    for (const Order& o : orders) {
        EXPECT_EQ(o.a.isNewerThan(o.b), o.newer) << o.a.toString() << " vs " << o.b.toString();
    }
    EXPECT_EQ(Version(1, 0, 0).toString(), "1.0.0");
    EXPECT_EQ(Version(255, 0, 7).toString(), "255.0.7");
}

TEST(AppRunner, PicksTheNextFreeLogNumber) {
    // The new number is one above the highest vantrel.N.log present, or 0 when there is none. For
    // example, logs 0 to 7 give 8, and a lone 3 gives 4. Other prefixes, other letter case and a
    // non-numeric N do not count, while 5abc is read as 5.
    struct Case {
        std::vector<std::string> present;
        std::string expected;
    } cases[] = {
        {{}, "vantrel.0.log"},
        {{"vantrel.0.log", "vantrel.1.log", "vantrel.2.log", "vantrel.3.log", "vantrel.4.log", "vantrel.5.log",
          "vantrel.6.log", "vantrel.7.log"},
         "vantrel.8.log"},
        {{"vantrel.3.log"}, "vantrel.4.log"},
        {{"other.9.log", "vantrel.x9.log", "vantrel.log", "Vantrel.9.log"}, "vantrel.0.log"},
        {{"vantrel.5abc.log"}, "vantrel.5.log"},
        // A name a path cannot hold is passed over; a directory does not count.
        {{"notes (1).log", "vantrel.2.log/"}, "vantrel.0.log"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& name : c.present) {
            // A trailing slash marks a name to be made as a directory instead of a file.
            if (name.back() == '/') {
                ::mkdir((dir / name).c_str(), 0700);
            } else {
                dir.write(name, "");
            }
        }
        EXPECT_EQ(initIn(dir), c.expected);
    }
}

TEST(AppRunner, RotationKeepsTenOwnLogsAndNothingElseIsTouched) {
    TempDir dir;
    // Logs 0 to 10 exist, so the new one is 11. Twelve logs with a limit of ten means two are
    // removed; the test expects 0 and 1, which are both the oldest by time and the lowest by
    // number.
    for (int i = 0; i < 11; ++i) {
        std::string name = "vantrel." + std::to_string(i) + ".log";
        dir.write(name, "old");
        setAge(dir / name, 1000 - i);  // vantrel.0.log is the oldest
    }
    // other.log is older than any log but does not start with vantrel., so it must stay.
    dir.write("other.log", "keep");
    setAge(dir / "other.log", 5000);
    dir.write("notes (1).txt", "keep");
    EXPECT_EQ(initIn(dir), "vantrel.11.log");
    auto files = filesIn(dir.path());
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.rfind("vantrel.", 0) == 0; }),
              10);
    EXPECT_FALSE(std::filesystem::exists(dir / "vantrel.0.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "vantrel.1.log"));
    EXPECT_TRUE(std::filesystem::exists(dir / "vantrel.11.log"));
    EXPECT_EQ(dir.read("other.log"), "keep");
    EXPECT_EQ(dir.read("notes (1).txt"), "keep");
}

TEST(AppRunner, ALogThatCannotBeWrittenEndsTheStart) {
    TempDir dir;
    // The chosen name leads nowhere that can be created (a dangling link,
    // which also stops root, for whom no permission would).
    ASSERT_EQ(::symlink((dir / "no/such/dir/log").c_str(), (dir / "vantrel.0.log").c_str()), 0);
    std::string previous = getLogFileName();
    try {
        WorkingDirectory cwd(dir.path());
        AppInfo info;
        info.name = "vantrel";
        initApplication(&info, dir.path());
        ADD_FAILURE() << "started without a log";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage(), "cannot write the log file 'vantrel.0.log': No such file or directory");
    }
    // Puts the earlier log file name back after the catch, so later tests do not log to the failed
    // name.
    setLogFileName(previous.c_str());
}

namespace {

// One main function for each way out: a return value, a tovak exception with a cause, a
// std::exception, and a thrown value that is not an exception.
int returnsSeven(AppArgs*) { return 7; }
int throwsException(AppArgs*) { throw io::IOException("cannot open tdist", io::FileNotFoundException("x")); }
int throwsStd(AppArgs*) { throw std::runtime_error("bad thing"); }
int throwsInt(AppArgs*) { throw 5; }

// Points the user settings at a file in dir that names dir/base as the base
// directory; the file is readable by every user.
void setBaseDirIn(const TempDir& dir) {
    dir.write("registry", "[SOFTWARE\\TovakStudios]\n\"tovak_basedir\"=\"" + (dir / "base") + "\"\n");
    ::chmod((dir / "registry").c_str(), 0644);
    // Overwrite is 1, so an existing value of the variable in this process is replaced.
    setenv("VANTREL_REGISTRY_USER", (dir / "registry").c_str(), 1);
}

// Runs the runner in a child process (the base directory is set once per
// process) and exits with 0 when its result and log are as expected.
void runAndCheck(RealMainFunction f, int expected, const char* logged) {
    TempDir dir;
    setBaseDirIn(dir);
    WorkingDirectory cwd(dir.path());
    AppInfo info;
    info.name = "vantrel";
    char arg0[] = "vantrel";
    char* argv[] = {arg0, nullptr};
    // The first log of a fresh directory is vantrel.0.log in dir. The runner must also have
    // created dir/base from the settings file.
    int result = runApplication(1, argv, &info, f);
    std::string log = dir.read("vantrel.0.log");
    bool ok = result == expected && log.find(logged) != std::string::npos &&
              std::filesystem::is_directory(dir / "base");
    if (!ok) {
        fprintf(stderr, "result %d\n%s", result, log.c_str());
    }
    // _exit ends the child at once, so the exit code alone carries the result to the parent.
    _exit(ok ? 0 : 1);
}

}  // namespace

TEST(AppRunnerDeathTest, ResultCodesAndReports) {
    // The threadsafe style starts the test binary again for each child instead of forking this
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The 7 is not passed on: a normal end must give 0. A tovak exception gives -1, a
    // std::exception -2 and anything else -3, each with its own log line.
    EXPECT_EXIT(runAndCheck(&returnsSeven, 0, "[INFO] normal process termination"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runAndCheck(&throwsException, -1, "Caused by tovak::io::FileNotFoundException: x"),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runAndCheck(&throwsStd, -2, "[INFO] std::exception during execution: 'bad thing'"),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runAndCheck(&throwsInt, -3, "[INFO] unknown error during execution"), testing::ExitedWithCode(0), "");
}

namespace {

// Child process: the runner in a working directory that cannot be listed
// (no read permission; root, whom permissions do not stop, first becomes
// nobody) reports why and returns -1. Its settings and base directory lie
// beside that directory, open to every user, so that the listing is the one
// step that fails wherever the checkout sits and whoever may enter it.
void runInUnreadableDirectory() {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir((dir / "base").c_str(), 0777);
    ::chmod((dir / "base").c_str(), 0777);
    setBaseDirIn(dir);
    ::mkdir((dir / "closed").c_str(), 0300);
    WorkingDirectory cwd(dir / "closed");
    // Permissions do not stop root, so the child first gives up root's user id; exit code 2 tells
    // the parent that this step failed.
    if (::geteuid() == 0 && ::setuid(65534) != 0) {
        _exit(2);
    }
    AppInfo info;
    info.name = "vantrel";
    char arg0[] = "vantrel";
    char* argv[] = {arg0, nullptr};
    _exit(runApplication(1, argv, &info, &returnsSeven) == -1 ? 0 : 1);
}

}  // namespace

TEST(AppRunnerDeathTest, AWorkingDirectoryThatCannotBeListedEndsTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The report must carry errno 13 with its text, matched on the child's error stream.
    EXPECT_EXIT(runInUnreadableDirectory(), testing::ExitedWithCode(0),
                "Exception tovak::Win32Exception: Win32 exception: 13 'Permission denied'");
}

TEST(AppRunnerDeathTest, EmptyNameAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AppInfo info;
    // An AppInfo with no name must abort with a NOTREACHED report. The brackets are escaped
    // because the matcher reads a regular expression.
    EXPECT_DEATH(initApplication(&info, "/tmp"), "\\[NOTREACHED\\] invalid appInfo");
}

namespace {

// Child process: base directory from the given settings files.
void baseDirFrom(const std::string& user, const std::string& machine, const std::string& expected) {
    TempDir dir;
    auto expand = [&](std::string text) {
        // Replaces each TMP with the directory's path, so the settings and the expected value can
        // name places inside it.
        for (size_t at = text.find("TMP"); at != std::string::npos; at = text.find("TMP", at + 1)) {
            text.replace(at, 3, dir.path());
        }
        return text;
    };
    dir.write("user.reg", expand(user));
    dir.write("machine.reg", expand(machine));
    setenv("VANTREL_REGISTRY_USER", (dir / "user.reg").c_str(), 1);
    setenv("VANTREL_REGISTRY_MACHINE", (dir / "machine.reg").c_str(), 1);
    std::string want = expand(expected);
    std::string got;
    try {
        // The expected program directory comes from /proc/self/exe, so this argument must play no
        // part in the result.
        got = initBaseDir("ignored/argv0");
    } catch (const Exception& e) {
        got = "exception: " + e.getMessage();
    }
    bool ok = got == want;
    // A directory inside dir must exist afterwards, since initBaseDir creates the one it picks.
    if (ok && got.rfind(dir.path(), 0) == 0) {
        ok = std::filesystem::is_directory(got);
    }
    // A second call must throw whatever its argument, since the base directory is set only once.
    try {
        initBaseDir(nullptr);
        ok = false;
    } catch (const InitializationException& e) {
        ok = ok && e.getMessage() == "g_tovak_basedir already initialized";
    }
    if (!ok) {
        fprintf(stderr, "got '%s' want '%s'\n", got.c_str(), want.c_str());
    }
    _exit(ok ? 0 : 1);
}

// A short-form section with tovak_basedir set to value as written, quotes included when given.
std::string key(const std::string& value) {
    return "[SOFTWARE\\TovakStudios]\n\"tovak_basedir\"=" + value + "\n";
}

}  // namespace

TEST(BaseDirDeathTest, UserThenMachineThenProgramDirectory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string programDir = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    // The user file wins over the machine file. An empty user file falls back to the machine file.
    // A non-string user value with no machine value, or no settings at all, falls back to the
    // program's own directory.
    EXPECT_EXIT(baseDirFrom(key("\"TMP/user\""), key("\"TMP/machine\""), "TMP/user"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(baseDirFrom("", key("\"TMP/machine\""), "TMP/machine"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(baseDirFrom(key("dword:00000001"), "", programDir), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(baseDirFrom("", "", programDir), testing::ExitedWithCode(0), "");
    // Backslashes become slashes.
    EXPECT_EXIT(baseDirFrom("", key("\"TMP\\\\win\""), "TMP/win"), testing::ExitedWithCode(0), "");
}

TEST(BaseDir, UninitialisedBaseDirThrows) {
    // An earlier test in this process may already have set the base directory, which cannot be
    // undone, so the test is skipped.
    if (!g_tovak_basedir.empty()) {
        GTEST_SKIP();
    }
    EXPECT_THROW(getBaseDir(), InitializationException);
}

TEST(Shell, OpenerGetsTheTargetAsOneArgument) {
    TempDir dir;
    std::string recorder = dir / "opener";
    dir.write("opener", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/opened.$$\"\n");
    ::chmod(recorder.c_str(), 0700);
    setenv("VANTREL_OPENER", recorder.c_str(), 1);

    auto waitForRecord = [&]() {
        // Polls for up to 200 rounds of 10 ms for a non-empty record. Removing the record lets the
        // next wait see only the next call.
        for (int i = 0; i < 200; ++i) {
            for (const auto& f : filesIn(dir.path())) {
                if (f.rfind("opened.", 0) == 0) {
                    std::string text = dir.read(f);
                    if (!text.empty()) {
                        std::filesystem::remove(dir / f);
                        return text;
                    }
                }
            }
            usleep(10000);
        }
        return std::string("<nothing>");
    };

    const std::string url = "http://127.0.0.1/x?a='b c';touch \"$HOME/pwned\"";
    openUrl(url);
    // Quotes, spaces, a semicolon and $HOME must arrive as one untouched argument, so no shell
    // read the URL.
    EXPECT_EQ(waitForRecord(), "1|" + url);

    {
        WorkingDirectory cwd(dir.path());
        // acceptAnyName lets the odd name through. The record expects an absolute path against the
        // working directory, with help/../help folded.
        io::tepath doc("help/../help/my 'odd' \"doc\";.html", io::acceptAnyName);
        openDocument(doc);
    }
    EXPECT_EQ(waitForRecord(), "1|" + dir.path() + "/help/my 'odd' \"doc\";.html");

    LogCapture capture;
    setenv("VANTREL_OPENER", (dir / "no-such-opener").c_str(), 1);
    // With no opener to run, openUrl logs a warning and returns, while openDocument throws.
    openUrl("http://example.invalid/");
    EXPECT_NE(capture.text().find("[WARN] could not open 'http://example.invalid/'"), std::string::npos);
    EXPECT_THROW(openDocument(io::tepath("x.html")), Win32Exception);
    unsetenv("VANTREL_OPENER");
}

TEST(Shell, LaunchProgramRunsAnArgumentVectorInADirectory) {
    TempDir dir;
    // sh takes "sh" as $0, so $1 is "a b;c" in one piece. pwd shows the directory the program was
    // run in.
    launchProgram(dir.path(), {"sh", "-c", "pwd > out; echo \"$1\" >> out", "sh", "a b;c"});
    // Waits until out holds two lines, as the program runs on its own.
    for (int i = 0; i < 200 && dir.read("out").find('\n', dir.read("out").find('\n') + 1) == std::string::npos; ++i) {
        usleep(10000);
    }
    EXPECT_EQ(dir.read("out"), std::filesystem::canonical(dir.path()).string() + "\na b;c\n");
    // A program that cannot be started throws instead of being passed over.
    EXPECT_THROW(launchProgram(dir.path(), {"/no/such/program"}), Win32Exception);
}
