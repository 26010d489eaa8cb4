// The runner's script and command line.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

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
    ASSERT_EQ(s.events.size(), 6u);
    EXPECT_EQ(s.endFrame, 12);
    EXPECT_EQ(s.lastEventFrame, 9);
    EXPECT_EQ(s.events[0].kind, ScriptEvent::PRESS);  // sorted by frame
    EXPECT_EQ(s.events[1].kind, ScriptEvent::TARGET);
    EXPECT_FLOAT_EQ(s.events[1].x, 3.5f);
    EXPECT_FLOAT_EQ(s.events[1].y, -0.25f);
    EXPECT_EQ(s.events[2].name, "left arrow");
    EXPECT_TRUE(s.events[2].down);
    EXPECT_EQ(s.events[3].name, "esc");  // by its alias
    EXPECT_FALSE(s.events[3].down);
    EXPECT_EQ(s.events[4].kind, ScriptEvent::BUTTON1);
    EXPECT_EQ(s.events[5].text, "Ada Lovelace");
    EXPECT_EQ(s.events[5].line, 8);
}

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
    for (const auto& [text, line] : cases) {
        try {
            parseScript(text);
            ADD_FAILURE() << text;
        } catch (const ScriptException& e) {
            EXPECT_EQ(e.getMessage().rfind(line, 0), 0u) << text << ": " << e.getMessage();
        }
    }
}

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
        EXPECT_EQ(runCommandLine(args, out, err), 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(err.str().empty());
        EXPECT_TRUE(out.str().empty());
    }
}

class BoardRunnerPlay : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

TEST_F(BoardRunnerPlay, PlayPrintsOneObjectAFrame) {
    const std::string level = std::string(VANTREL_SOURCE_DIR) + "/tests/game_board/replay/yard.txt";
    std::ostringstream out, err;
    ASSERT_EQ(runCommandLine({"play", level, "yard.rock", "--frames", "3", "--options", "0x8"}, out, err), 0)
        << err.str();
    std::istringstream lines(out.str());
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("{\"frame\":" + std::to_string(n) + ",", 0), 0u) << line.substr(0, 40);
        ++n;
    }
    EXPECT_EQ(n, 3);
    EXPECT_NE(out.str().find("\"name\":\"boulder\",\"code\":18,\"x\":0,\"y\":2.875"), std::string::npos);
}

}  // namespace
