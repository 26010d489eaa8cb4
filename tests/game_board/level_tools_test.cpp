// The level set's authoring tools: the level sources, the authoring check
// and the gold records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/cpp/io/completion_data.h"
#include "game/cpp/io/level_text.h"
#include "tests/game_board/board_fixture.h"
#include "tools/board/level_tools.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/util.h"

using namespace vantrel_test;

namespace {

namespace fs = std::filesystem;

// A temporary directory removed with the object.
struct TempDir {
    fs::path path;
    // The constructor removes whatever an earlier run left under the same name, then creates the
    // directory again, so each test starts from an empty directory.
    explicit TempDir(const std::string& name) : path(fs::temp_directory_path() / name) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Removal is recursive, so files the tools wrote under the directory go too.
    ~TempDir() { fs::remove_all(path); }
    // Parent directories are made first, so nested names such as "src/legend.txt" or
    // "solutions/shed.start.txt" work. The stream is a temporary, so the file is closed and
    // complete before the next statement runs.
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

// Renders names in the list syntax of the level text, e.g. {"wall", "empty"} becomes "['wall',
// 'empty']"; no names give "[]".
std::string tileList(std::vector<std::string> tiles) {
    std::string out = "[";
    for (size_t i = 0; i < tiles.size(); ++i) {
        out += (i ? ", '" : "'") + tiles[i] + "'";
    }
    return out + "]";
}

// 225 names: floor everywhere, a wall row at the bottom, two red ladybugs;
// changes: cell index -> name.
std::string tiles(const std::map<size_t, std::string>& changes = {}, size_t count = 225) {
    // Fifteen rows of fifteen, stored row by row from the top: indices 210 to 224 are the last
    // row, and index 197 = 13 * 15 + 2 is row 13, column 2.
    std::vector<std::string> t(225, "empty");
    for (size_t i = 210; i < 225; ++i) {
        t[i] = "wall";
    }
    t[197] = t[199] = "normal_item_5";
    // Changes are applied after the defaults, so a case can overwrite them, e.g. {197, "empty"}
    // takes away one of the two items.
    for (const auto& [i, name] : changes) {
        t[i] = name;
    }
    // A count other than 225 trims or pads the list: 224 drops the last wall, and 226 adds one
    // "empty".
    t.resize(count, "empty");
    return tileList(t);
}

// A good level set of two levels; each setting can be replaced or dropped.
std::map<std::string, std::string> goodSettings() {
    // Keys are "level.setting" or "level.board.setting", and values are in the text's own syntax
    // (quoted strings, tuples, lists). Being a std::map, the settings come out in key order, not
    // in the order listed here.
    return {
        {"levelConnections", "[('startyard', 'shed')]"},
        {"startyard.name", "\"The Yard\""},
        {"startyard.position", "(20, 60)"},
        {"startyard.level_size", "60"},
        {"startyard.levelText", "\"A yard.\""},
        {"startyard.boardConnections", "[('start', 'second')]"},
        {"startyard.boardLayout.start", "(2, 8)"},
        {"startyard.start.boardText", "\"Pull.\\nThen pull again.\""},
        {"startyard.start.boardTiles", tiles()},
        {"startyard.boardLayout.second", "(22, 8)"},
        {"startyard.second.boardText", "\"Again.\""},
        {"startyard.second.boardTiles", tiles()},
        {"shed.name", "\"The Shed\""},
        {"shed.position", "(200, 60)"},
        {"shed.level_size", "60"},
        {"shed.levelText", "\"A shed.\""},
        {"shed.boardConnections", "()"},
        {"shed.boardLayout.start", "(2, 8)"},
        {"shed.start.boardText", "\"Shed.\""},
        {"shed.start.boardTiles", tiles()},
    };
}

std::string text(const std::map<std::string, std::string>& settings) {
    std::string out;
    for (const auto& [key, value] : settings) {
        out += key + " = " + value + "\n";
    }
    return out;
}

// Each problem is rendered with the file name "FILE" and put on its own line, so an empty result
// means the check found nothing. A pictures root makes the check also look for each level's
// picture under it.
std::string problemsOf(const std::map<std::string, std::string>& settings,
                       const std::optional<std::string>& pictures = std::nullopt) {
    std::string out;
    for (const LevelProblem& p : checkLevelText(text(settings), pictures)) {
        out += p.in("FILE") + "\n";
    }
    return out;
}

TEST(LevelCheck, AGoodLevelSetHasNoProblems) {
    EXPECT_EQ(problemsOf(goodSettings()), "");
    // The game's own parser reads it.
    ref<LevelData> data = parseLevelDataText(text(goodSettings()));
    // The two levels are startyard and shed; the parser has to accept what the check passed.
    EXPECT_EQ(data->mLevels.size(), 2u);
}

// One fixture a rule: what the check must refuse, and the words of its
// message (the level, the board and the cell, where there is one).
TEST(LevelCheck, RefusesEachFaultNamingLevelBoardAndCell) {
    struct Case {
        const char* what;
        std::string key, value;  // the setting replaced (an empty value drops it)
        std::vector<std::string> words;
    };
    // Cells are named from the bottom: index 17 is row 1, column 2 counted from the top, reported
    // as "cell (2, 13)" and "row 2, column 3". Index 0 is "cell (0, 14)", and index 40 = 2 * 15 +
    // 10 is "cell (10, 12)".
    const Case cases[] = {
        {"224 tiles", "startyard.second.boardTiles", tiles({}, 224), {"startyard.second", "224 tiles, not 225"}},
        {"226 tiles", "startyard.second.boardTiles", tiles({}, 226), {"startyard.second", "226 tiles, not 225"}},
        {"no tiles", "startyard.second.boardTiles", "", {"startyard.second", "no tiles"}},
        {"unknown name", "startyard.second.boardTiles", tiles({{17, "normal_item_9"}}),
         {"startyard.second", "cell (2, 13)", "row 2, column 3", "unknown tile name 'normal_item_9'"}},
        {"capitalised name", "shed.start.boardTiles", tiles({{0, "Wall"}}),
         {"shed.start", "cell (0, 14)", "'Wall'"}},
        {"entrance without exit", "startyard.start.boardTiles", tiles({{40, "teleport_entrance_3"}}),
         {"startyard.start", "cell (10, 12)", "teleporter 3 has an entrance but no exit"}},
        {"two exits", "startyard.start.boardTiles",
         tiles({{40, "teleport_entrance_3"}, {41, "teleport_exit_3"}, {44, "teleport_exit_3"}}),
         {"startyard.start", "cell (14, 12)", "teleporter 3 has a second exit"}},
        {"no items", "shed.start.boardTiles", tiles({{197, "empty"}, {199, "empty"}}), {"shed.start", "no pests"}},
        {"connection to a missing board", "startyard.boardConnections", "[('start', 'third')]",
         {"startyard", "no board 'third'"}},
        {"connection to a missing level", "levelConnections", "[('startyard', 'shed'), ('shed', 'loft')]",
         {"levelConnections", "no level 'loft'"}},
        {"a board no connection reaches", "startyard.boardConnections", "()",
         {"startyard.second", "can never be played"}},
        {"a level no connection reaches", "levelConnections", "()", {"shed", "can never be played"}},
        {"a board without its place", "shed.boardLayout.start", "", {"shed.start", "no position"}},
        {"boards on each other", "startyard.boardLayout.second", "(10, 8)",
         {"startyard.", "overlaps board "}},
        {"a board outside its level", "startyard.boardLayout.second", "(50, 8)",
         {"startyard.second", "does not fit its level"}},
        {"levels on each other", "shed.position", "(60, 100)", {"overlaps level "}},
        {"a level off the map", "shed.position", "(560, 60)", {"shed", "does not fit the map"}},
        {"a text too long for its box", "startyard.start.boardText",
         "\"" + std::string(80, 'x') + "\"", {"startyard.start", "text line 1 has 80 characters"}},
        {"a text of too many lines", "shed.levelText", "\"1\\n2\\n3\\n4\\n5\\n6\"", {"shed", "6 lines"}},
        {"a setting the game refuses", "shed.position", "(1)", {"FILE:7: Invalid position text: (1)"}},
        {"a level without its place", "shed.position", "", {"shed", "no position"}},
        {"a board not named start first", "shed.start.boardText", "",
         {"shed.start", "no text"}},
    };
    // Each case starts from the good set and changes one key. An empty value erases the key, so no
    // case can set a key to an empty value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> settings = goodSettings();
        if (c.value.empty()) {
            settings.erase(c.key);
        } else {
            settings[c.key] = c.value;
        }
        const std::string problems = problemsOf(settings);
        // ASSERT returns from the whole test, so a case the check accepts ends the test there and
        // the later cases are not run.
        ASSERT_FALSE(problems.empty());
        // One message holds every word.
        bool found = false;
        std::istringstream lines(problems);
        // A case passes only when a single line holds all its words; words spread over several
        // messages do not count.
        for (std::string line; std::getline(lines, line);) {
            bool all = true;
            for (const std::string& w : c.words) {
                all = all && line.find(w) != std::string::npos;
            }
            found = found || all;
        }
        EXPECT_TRUE(found) << problems;
    }
    // No start level at all.
    std::map<std::string, std::string> noStart;
    for (const auto& [key, value] : goodSettings()) {
        // rfind(..., 0) == 0 is a prefix test. Every startyard key is dropped, and
        // levelConnections too, since it names startyard, leaving only shed.
        if (key.rfind("startyard", 0) != 0 && key != "levelConnections") {
            noStart[key] = value;
        }
    }
    EXPECT_NE(problemsOf(noStart).find("no level whose name begins with 'start'"), std::string::npos)
        << problemsOf(noStart);
}

TEST(LevelCheck, RefusesALevelWithoutItsPicture) {
    TempDir root("vantrel-level-pictures");
    // Only the file's presence is needed here; its bytes are plain text, not an image.
    root.write("distdata/levels/startyard.png", "picture");
    const std::string problems = problemsOf(goodSettings(), root.path.string());
    EXPECT_NE(problems.find("shed: no picture (distdata/levels/shed.png is missing)"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("startyard: no picture"), std::string::npos) << problems;
    root.write("distdata/levels/shed.png", "picture");
    // Once both pictures exist, the set is free of problems again.
    EXPECT_EQ(problemsOf(goodSettings(), root.path.string()), "");
}

TEST(LevelCheck, CommandLineExitsWithTheCheck) {
    TempDir dir("vantrel-level-check");
    dir.write("good.txt", text(goodSettings()));
    std::map<std::string, std::string> bad = goodSettings();
    bad["shed.start.boardTiles"] = tiles({{5, "normal_itme_1"}});
    dir.write("bad.txt", text(bad));
    std::ostringstream out, err;
    // The same streams serve every call, so later searches look through the output of all the
    // runs. A good file prints nothing to out.
    EXPECT_EQ(runCommandLine({"check", (dir.path / "good.txt").string()}, out, err), 0) << out.str();
    EXPECT_EQ(out.str(), "");
    // Exit code 1 means the check found problems, and the messages go to out. Index 5 is row 1,
    // column 6 from the top, i.e. cell (5, 14).
    EXPECT_EQ(runCommandLine({"check", (dir.path / "bad.txt").string()}, out, err), 1);
    EXPECT_NE(out.str().find("shed.start: cell (5, 14) (row 1, column 6 of the tiles): unknown tile name 'normal_itme_1'"),
              std::string::npos)
        << out.str();
    // A file that cannot be read gives exit code 2, distinct from a file with problems.
    EXPECT_EQ(runCommandLine({"check", (dir.path / "missing.txt").string()}, out, err), 2);
}

// A line "#: wall" defines the symbol '#', as the wall at index 15 * 14 + 1 of the compiled board
// shows.
const char* const LEGEND = "# shared symbols\n#: wall\n.: empty\n-: filler\n";

const char* const YARD =
    "# a level\n"
    "level startyard\n"
    "name: The Yard\n"
    "position: 20 60\n"
    "size: 60\n"
    "text: First line: with a colon and a # sign.\n"
    "text: Second line.\n"
    "connects: shed\n"
    "legend:\n"
    "  r: normal_item_5   # red ladybugs\n"
    "\n"
    "board start\n"
    "position: 2 8\n"
    "text: Pull.\n"
    "connects: second\n"
    "legend:\n"
    "  b: normal_item_0\n"
    "tiles:\n"
    "---------------\n---------------\n---------------\n---------------\n---------------\n"
    "---------------\n---------------\n---------------\n---------------\n---------------\n"
    "---------------\n---------------\n-#...........#-\n-#.r.b.b.r...#-\n-#############-\n"
    "\n"
    "board second\n"
    "position: 22, 8\n"
    "text: Again.\n"
    "tiles:\n"
    "...............\n...............\n...............\n...............\n...............\n"
    "...............\n...............\n...............\n...............\n...............\n"
    "...............\n...............\n...............\n.r.r...........\n###############\n";

// Shed's only board uses the level's legend symbol 'g', placed at row 13, columns 1 and 3.
const char* const SHED =
    "level shed\nname: The Shed\nposition: 200 60\nsize: 60\ntext: A shed.\n"
    "legend:\n  g: normal_item_1\n"
    "board start\nposition: 2 8\ntext: Shed.\ntiles:\n"
    "...............\n...............\n...............\n...............\n...............\n"
    "...............\n...............\n...............\n...............\n...............\n"
    "...............\n...............\n...............\n.g.g...........\n###############\n";

TEST(LevelSources, BecomeTheLevelTextTheGameReads) {
    TempDir dir("vantrel-level-sources");
    // notes.txt is not a .level file; the two levels parsed below show it is not taken in as one.
    dir.write("legend.txt", LEGEND);
    dir.write("01-yard.level", YARD);
    dir.write("02-shed.level", SHED);
    dir.write("notes.txt", "not a level");
    const std::string text = compileLevelSources(dir.path.string());
    EXPECT_TRUE(checkLevelText(text, std::nullopt).empty());
    ref<LevelData> data = parseLevelDataText(text);
    ASSERT_EQ(data->mLevels.size(), 2u);
    const ref<Level>& yard = data->mLevels.at("startyard");
    EXPECT_EQ(yard->mDisplayName, "The Yard");
    // Two "text:" lines joined by a backslash-n sequence, not by a newline character.
    EXPECT_EQ(yard->mText, "First line: with a colon and a # sign.\\nSecond line.");
    EXPECT_FLOAT_EQ(yard->mPosition[0], 20.0f);
    EXPECT_FLOAT_EQ(yard->mSize, 60.0f);
    ASSERT_EQ(yard->mBoardConnections.size(), 1u);
    EXPECT_EQ(yard->mBoardConnections.front(), BoardConnection("start", "second"));
    ASSERT_EQ(data->mLevelConnections.size(), 1u);
    const ref<Board>& start = yard->mBoards.at("start");
    EXPECT_FLOAT_EQ(start->mPosition[1], 8.0f);
    ASSERT_EQ(start->mTiles.size(), 225u);
    EXPECT_EQ(start->mTiles[0], "filler");
    // 'r' comes from the level legend, and '-' and '#' from the shared one.
    EXPECT_EQ(start->mTiles[15 * 13 + 3], "normal_item_5");  // the shared legend and the level's
    EXPECT_EQ(start->mTiles[15 * 13 + 5], "normal_item_0");  // the board's own
    EXPECT_EQ(start->mTiles[15 * 14 + 1], "wall");
    EXPECT_FLOAT_EQ(yard->mBoards.at("second")->mPosition[0], 22.0f);
    // The board's own symbols are its own.
    EXPECT_EQ(data->mLevels.at("shed")->mBoards.at("start")->mTiles[15 * 13 + 1], "normal_item_1");
}

TEST(LevelSources, FaultsNameTheFileAndLine) {
    struct Case {
        const char* what;
        std::string from, to;  // a change of YARD
        std::string message;
    };
    const Case cases[] = {
        {"a symbol without meaning", "-#.r.b.b.r...#-", "-#.r.b.b.r..?#-",
         "01-yard.level:32: board start: symbol '?' (column 13) is not in the legend"},
        {"a short row", "-#.r.b.b.r...#-", "-#.r.b.b.r..#-", "01-yard.level:32: a tile row has 15 symbols, this one 14"},
        {"a text with an equals sign", "text: Pull.", "text: Pull = push.", "01-yard.level:14: a text cannot hold '='"},
        {"an unknown setting", "size: 60", "colour: 60", "01-yard.level:5: unknown setting 'colour'"},
        {"a position of one number", "position: 2 8", "position: 2", "01-yard.level:13: a position is two numbers"},
        {"a board named twice", "board second", "board start", "01-yard.level:35: a second board start"},
        {"a board without a position", "position: 22, 8\n", "", "01-yard.level:35: board second has no position"},
        {"a legend line without its colon", "  b: normal_item_0", "  b normal_item_0",
         "01-yard.level:17: expected 'key: value'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string yard = YARD;
        // Only the first occurrence is changed. "position: 2 8" first occurs at the start board,
        // since the level's own position is "20 60".
        const size_t at = yard.find(c.from);
        ASSERT_NE(at, std::string::npos);
        yard.replace(at, c.from.size(), c.to);
        // The same directory name serves every case; the constructor wipes it, so no file from an
        // earlier case remains.
        TempDir dir("vantrel-level-faults");
        dir.write("legend.txt", LEGEND);
        dir.write("01-yard.level", yard);
        // A case passes only if the compile throws LevelSourceException and the message begins
        // with the expected text (rfind at 0 is a prefix test).
        try {
            compileLevelSources(dir.path.string());
            ADD_FAILURE() << "no error";
        } catch (const LevelSourceException& e) {
            EXPECT_EQ(e.getMessage().rfind(c.message, 0), 0u) << e.getMessage();
        }
    }
}

TEST(LevelSources, CommandLineWritesTheCheckedText) {
    TempDir dir("vantrel-level-command");
    dir.write("src/legend.txt", LEGEND);
    dir.write("src/01-yard.level", YARD);
    dir.write("src/02-shed.level", SHED);
    const std::string out = (dir.path / "leveldata.txt").string();
    std::ostringstream o, e;
    ASSERT_EQ(runCommandLine({"levels", (dir.path / "src").string(), out}, o, e), 0) << o.str() << e.str();
    EXPECT_TRUE(fs::is_regular_file(out));
    // A level set the check refuses is not written.
    dir.write("src/02-shed.level", std::string(SHED).replace(std::string(SHED).find("g: normal_item_1"), 16,
                                                             "g: normal_itme_1"));
    // The first run's output is removed, so a missing file afterwards shows the failed run wrote
    // nothing.
    fs::remove(out);
    std::ostringstream o2, e2;
    EXPECT_EQ(runCommandLine({"levels", (dir.path / "src").string(), out}, o2, e2), 1);
    EXPECT_NE(o2.str().find("shed.start: cell (1, 1)"), std::string::npos) << o2.str();
    EXPECT_FALSE(fs::exists(out));
}

TEST(GoldRecords, AreTheMovesOfEachBoardsSolution) {
    VANTREL_REQUIRE_BOARD_DATA();
    TempDir dir("vantrel-gold");
    dir.write("legend.txt", LEGEND);
    dir.write("01-yard.level", YARD);
    dir.write("02-shed.level", SHED);
    const std::string text = compileLevelSources(dir.path.string());
    dir.write("leveldata.txt", text);
    // Pull the left red ladybug of the second board to its twin: one move.
    const char* const pull = "0 target 1 1\n0 press\n1 target 2 1\n2 release\n40 end\n";
    dir.write("solutions/startyard.second.txt", pull);
    dir.write("solutions/shed.start.txt", pull);
    const std::string level = (dir.path / "leveldata.txt").string(), solutions = (dir.path / "solutions").string(),
                      gold = (dir.path / "gc.dat").string();
    std::ostringstream o, e;
    // The first board's solution is missing: no records are written.
    EXPECT_EQ(runCommandLine({"gold", level, solutions, gold}, o, e), 1);
    EXPECT_NE(o.str().find("startyard.start: no solution"), std::string::npos) << o.str();
    EXPECT_FALSE(fs::exists(gold));
    // The blues first (one pull), then the left red to its twin (five).
    std::string script = "0 target 5 1\n0 press\n1 target 6 1\n2 release\n";
    // The move ticks are 30, 42, 54, 66 and 78, twelve apart. For k = 2 the red is pressed at (5,
    // 1) on tick 54 and dragged to (6, 1). Over the five pulls it goes from column 3 to column 8,
    // beside the red at 9, so with the blue pull that makes six moves.
    for (int k = 0; k < 5; ++k) {
        const int f = 30 + 12 * k;
        script += formatString("%d target %d 1\n%d press\n%d target %d 1\n%d release\n", f, 3 + k, f, f + 1, 4 + k, f + 2);
    }
    dir.write("solutions/startyard.start.txt", script + "160 end\n");
    std::ostringstream o2, e2;
    ASSERT_EQ(runCommandLine({"gold", level, solutions, gold}, o2, e2), 0) << o2.str() << e2.str();
    std::ifstream in(gold);
    std::stringstream written;
    written << in.rdbuf();
    // The file's bytes are copied into a Buffer, so readCompletionData can read them through a
    // stream.
    ref<Buffer> bytes(new Buffer(unsigned(written.str().size())));
    std::memcpy(bytes->data, written.str().data(), written.str().size());
    CompletionData records = readCompletionData(ref<io::IStream>(new io::BufferInputStream(bytes)));
    // One record per board: startyard.start, startyard.second and shed.start.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.find("startyard.start")->second.move_count, 6u);
    EXPECT_EQ(records.find("startyard.second")->second.move_count, 1u);
    EXPECT_EQ(records.find("shed.start")->second.move_count, 1u);
    // And verify passes every board within those counts.
    std::ostringstream v, ve;
    // With --gold, verify checks each solution against the recorded counts and exits with 0 when
    // every board is solved within them.
    EXPECT_EQ(runCommandLine({"verify", level, solutions, "--gold", gold}, v, ve), 0) << v.str() << ve.str();
}

}  // namespace
