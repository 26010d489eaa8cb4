// The runner's script and command line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

// Script lines take the form frame, command, arguments. Blank lines and anything after "#" are
// dropped, and "end" sets endFrame instead of adding an event, so the seven command lines here
// give six events.
TEST(BoardScript, EventsAndComments) {
    const Script s = parseScript(
        "# a comment\n"
        "5 target 3.5 -0.25\n"
        "2 press   # trailing comment\n"
        "\n"
        "7 key left arrow press\n"
        "7 key escape release\n"
        "8 button1 press\n"
        "9 text Ada Lovelace\n"
        "12 end\n");
    // lastEventFrame is the frame of the latest event, 9 for the text line, and is kept apart from
    // endFrame.
    ASSERT_EQ(s.events.size(), 6u);
    EXPECT_EQ(s.endFrame, 12);
    EXPECT_EQ(s.lastEventFrame, 9);
    // Events are ordered by frame, so the press on frame 2 comes before the target on frame 5 even
    // though it is written after it; the two keys on frame 7 keep their written order.
    EXPECT_EQ(s.events[0].kind, ScriptEvent::PRESS);  // sorted by frame
    EXPECT_EQ(s.events[1].kind, ScriptEvent::TARGET);
    EXPECT_FLOAT_EQ(s.events[1].x, 3.5f);
    EXPECT_FLOAT_EQ(s.events[1].y, -0.25f);
    // A key name may hold spaces: every word between "key" and the final press or release belongs
    // to the name, and that final word sets down.
    EXPECT_EQ(s.events[2].name, "left arrow");
    EXPECT_TRUE(s.events[2].down);
    EXPECT_EQ(s.events[3].name, "esc");  // by its alias
    EXPECT_FALSE(s.events[3].down);
    EXPECT_EQ(s.events[4].kind, ScriptEvent::BUTTON1);
    EXPECT_EQ(s.events[5].text, "Ada Lovelace");
    EXPECT_EQ(s.events[5].line, 8);
}

// Each case breaks one rule: a frame that is not a number, a target missing its y, an unknown key,
// "down" in place of press or release, a second end, a negative frame, a NaN coordinate, an
// unknown command, an extra argument, and text with nothing after it.
TEST(BoardScript, MalformedLinesNameTheirNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"x press", "line 1"},
        {"1 press\n2 target 1", "line 2"},
        {"1 key nosuchkey press", "line 1"},
        {"1 key p down", "line 1"},
        {"1 end\n2 end", "line 2"},
        {"-1 press", "line 1"},
        {"1 target 1 nan", "line 1"},
        {"1 fly", "line 1"},
        {"\n\n1 press 3", "line 3"},
        {"1 text", "line 1"},
    };
    // If a script parses without throwing, the case fails. rfind(line, 0) == 0 checks that the
    // message begins with the expected "line N".
    for (const auto& [text, line] : cases) {
        try {
            parseScript(text);
            ADD_FAILURE() << text;
        } catch (const ScriptException& e) {
            EXPECT_EQ(e.getMessage().rfind(line, 0), 0u) << text << ": " << e.getMessage();
        }
    }
}

// Usage errors return status 2 with a reason on err and nothing on out. The cases are: no command,
// a command without its arguments, a missing board name, an unreadable file, a bad number, and an
// option without its value.
TEST(BoardCommandLine, BadArgumentsGiveStatusTwoWithAReason) {
    const std::string level = std::string(VANTREL_SOURCE_DIR) + "/tests/game_board/replay/yard.txt";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"solve"},
        {"play", level},
        {"play", "/nonexistent/level.txt", "yard.rock"},
        {"play", level, "yard.rock", "--frames", "-3"},
        {"play", level, "yard.rock", "--frame-step", "0"},
        {"play", level, "yard.rock", "--gold"},
        {"play", level, "yard.rock", "--colour"},
        {"play", level, "yard.rock", "--script", "/nonexistent/script.txt"},
        {"verify", level, "/nonexistent/solutions"},
    };
    for (const auto& args : cases) {
        std::ostringstream out, err;
        // args[0], the command, labels the failing case.
        EXPECT_EQ(runCommandLine(args, out, err), 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(err.str().empty());
        EXPECT_TRUE(out.str().empty());
    }
}

// Inputs that are broken: each is refused with the exit status, the one line
// that says why (paths and control bytes as the terminal should show them),
// and nothing left behind. "@" in an argument or a line stands for the
// case's own directory, which holds:
//   dir/                 a directory where the tool expects a file
//   solved.txt           the yard's two solved boards (yard.fall, yard.pull)
//   solutions/           their solutions, and yard.gone.txt, which no board has
//   quote.txt, nul.txt, utf8.txt, twice.txt, control.txt
//                        level texts with one broken line each
//   src/                 the shipped level sources, legend.txt a directory
TEST(BoardCommandLine, BrokenInputsAreRefusedWithTheirReason) {
    namespace fs = std::filesystem;
    const std::string replay = std::string(VANTREL_SOURCE_DIR) + "/tests/game_board/replay";
    const std::string levels = std::string(VANTREL_SOURCE_DIR) + "/data/levels";
    // Cases marked playsBoards need the generated data and are skipped when it is absent.
    const bool haveData = fs::is_directory(boardDataRoot() / "distdata");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string line;                 // a whole line of the output (status 1) or the errors (2)
        std::vector<std::string> absent = {};  // files that must not be there afterwards
        bool playsBoards = false;         // needs the generated data
        rlim_t fileSizeLimit = 0;         // the largest file the tool may write, when not 0
    };
    const std::string good = "levelConnections = ()\nx.name = \"Start Yard\"\nx.levelText = \"A yard\"\n";
    const std::map<std::string, std::string> texts = {
        {"quote.txt", "levelConnections = ()\nx.name = \"Start Yard\n"},
        {"nul.txt", "levelConnections = ()\n\nx.name = \"Start" + std::string(1, '\0') + "Yard\"\n"},
        {"utf8.txt", "levelConnections = ()\nx.name = \"Caf\xc3\xa9 \xc3(\"\n"},
        {"twice.txt", good + "x.levelText = \"Another\"\n"},
        {"control.txt", good + "\x1b[2J\n"},
    };
    const Case cases[] = {
        {"a directory as the script", {"play", replay + "/yard.txt", "yard.rock", "--script", "@/dir"}, 2,
         "vantrel-board: cannot read '@/dir': Is a directory"},
        {"a directory as the level data", {"play", "@/dir", "yard.rock"}, 2,
         "vantrel-board: cannot read '@/dir': Is a directory"},
        {"a level data file that is not there", {"solve", "@/missing.txt", "yard.rock"}, 2,
         "vantrel-board: cannot read '@/missing.txt': No such file or directory"},
        {"a path through a file", {"check", "@/solved.txt/x"}, 2,
         "vantrel-board: cannot read '@/solved.txt/x': Not a directory"},
        {"a directory to check", {"check", "@/dir"}, 2, "vantrel-board: cannot read '@/dir': Is a directory"},
        {"a directory as the gold records", {"verify", "@/solved.txt", "@/solutions", "--gold", "@/dir"}, 2,
         "vantrel-board: cannot read '@/dir': Is a directory"},
        {"a text without its closing quote", {"check", "@/quote.txt"}, 1,
         "@/quote.txt:2: x.name: a text without its closing quotation mark"},
        {"a NUL byte in a text", {"check", "@/nul.txt"}, 1, "@/nul.txt:3: x.name: its text holds a NUL byte"},
        {"a text that is not UTF-8", {"check", "@/utf8.txt"}, 1,
         "@/utf8.txt:2: x.name: its text holds bytes that are not UTF-8 (at byte 7)"},
        {"a setting given twice", {"check", "@/twice.txt"}, 1,
         "@/twice.txt:4: x.levelText: set a second time (first on line 3)"},
        {"control bytes in a refused line", {"check", "@/control.txt"}, 1,
         "@/control.txt:4: Invalid leveltext line: \\x1b[2J"},
        {"control bytes in a board's name", {"play", replay + "/yard.txt", "yard.\x1b[2J"}, 2,
         "vantrel-board: no board 'yard.\\x1b[2J' in " + replay + "/yard.txt"},
        {"a level source that is a directory", {"levels", "@/src", "@/leveldata.txt"}, 2,
         "vantrel-board: cannot read '@/src/legend.txt': Is a directory", {"@/leveldata.txt", "@/leveldata.txt.new"}},
        {"level text written over a directory", {"levels", levels, "@/dir"}, 2,
         "vantrel-board: cannot write '@/dir': Is a directory", {"@/dir.new"}},
        {"level text on a full disk", {"levels", levels, "@/leveldata.txt"}, 2,
         "vantrel-board: cannot write '@/leveldata.txt': File too large", {"@/leveldata.txt", "@/leveldata.txt.new"},
         false, 4096},
        {"a solution of no board", {"verify", "@/solved.txt", "@/solutions"}, 1,
         "@/solutions/yard.gone.txt: no board 'yard.gone' in @/solved.txt", {}, true},
        {"gold records written over a directory", {"gold", "@/solved.txt", "@/solutions", "@/dir"}, 2,
         "vantrel-board: cannot write '@/dir': Is a directory", {"@/dir.new"}, true},
    };
    // Replaces every "@" with root. The next search starts after the inserted root, so an "@"
    // inside root itself is never replaced again; for example, "@/dir" with root "/tmp/r" becomes
    // "/tmp/r/dir".
    auto at = [](std::string text, const std::string& root) {
        for (size_t i = text.find('@'); i != std::string::npos; i = text.find('@', i + root.size())) {
            text.replace(i, 1, root);
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.playsBoards && !haveData) {
            continue;
        }
        // Every case gets a fresh copy of the directory, removed before and after, so files one
        // case leaves or breaks cannot affect the next.
        const fs::path root = fs::temp_directory_path() / "vantrel-board-broken";
        fs::remove_all(root);
        fs::create_directories(root / "dir");
        fs::create_directories(root / "solutions");
        fs::copy_file(replay + "/solved.txt", root / "solved.txt");
        for (const char* board : {"yard.fall.txt", "yard.pull.txt"}) {
            fs::copy_file(replay + "/solutions/" + board, root / "solutions" / board);
        }
        // A valid solution saved under a name that matches no board in solved.txt.
        fs::copy_file(replay + "/solutions/yard.pull.txt", root / "solutions/yard.gone.txt");
        for (const auto& [name, text] : texts) {
            std::ofstream(root / name, std::ios::binary) << text;
        }
        // A directory named like the file that the levels command reads.
        fs::create_directories(root / "src/legend.txt");
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            args.push_back(at(a, root.string()));
        }
        std::ostringstream out, err;
        int status = -1;
        // RLIMIT_FSIZE limits how large the tool may make a file.
        if (c.fileSizeLimit) {
            // Writing past the limit fails as it would on a full disk.
            rlimit saved;
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limited = saved;
            limited.rlim_cur = c.fileSizeLimit;
            // Past the limit the kernel sends SIGXFSZ, and its default action ends the process.
            // With the signal ignored, the write fails with EFBIG ("File too large") instead. Both
            // the limit and the handler are restored right after the call.
            void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limited);
            status = runCommandLine(args, out, err);
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, previous);
        } else {
            status = runCommandLine(args, out, err);
        }
        EXPECT_EQ(status, c.status) << out.str() << err.str();
        const std::string expected = at(c.line, root.string());
        // Problems found in the input (status 1) are printed to out; refusals (status 2) go to
        // err.
        const std::string& printed = c.status == 1 ? out.str() : err.str();
        // Prefixing "\n" and wrapping expected in newlines means only a whole line, ending in a
        // newline, will match.
        EXPECT_NE(("\n" + printed).find("\n" + expected + "\n"), std::string::npos) << printed;
        // Control bytes must appear escaped, as "\x1b" in the expected lines, and never as the raw
        // escape byte.
        EXPECT_EQ(printed.find('\x1b'), std::string::npos);
        // A refused write must leave neither the target nor its ".new" companion behind.
        for (const std::string& path : c.absent) {
            EXPECT_FALSE(fs::exists(at(path, root.string()))) << at(path, root.string());
        }
        fs::remove_all(root);
    }
}

// Skips these tests when the generated board data is missing.
class BoardRunnerPlay : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

// play writes one line for each frame. Each line is a JSON object that starts with its frame
// number, counting from 0.
TEST_F(BoardRunnerPlay, PlayPrintsOneObjectAFrame) {
    const std::string level = std::string(VANTREL_SOURCE_DIR) + "/tests/game_board/replay/yard.txt";
    std::ostringstream out, err;
    ASSERT_EQ(runCommandLine({"play", level, "yard.rock", "--frames", "3", "--options", "0x8"}, out, err), 0)
        << err.str();
    std::istringstream lines(out.str());
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        // This is a prefix check. The substr keeps the failure message short.
        EXPECT_EQ(line.rfind("{\"frame\":" + std::to_string(n) + ",", 0), 0u) << line.substr(0, 40);
        ++n;
    }
    // --frames 3 gives exactly three lines.
    EXPECT_EQ(n, 3);
    // At least one frame must list the boulder item with these exact field values, in this order.
    EXPECT_NE(out.str().find("\"name\":\"boulder\",\"code\":18,\"x\":0,\"y\":2.875"), std::string::npos);
}

}  // namespace
