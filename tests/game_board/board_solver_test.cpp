// The solver on small boards with known answers, and its solutions replayed
// the way `vantrel-board verify` replays them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/cpp/cursor/cursor.h"
#include "tests/game_board/board_fixture.h"
#include "tools/board/board_solver.h"

using namespace vantrel_test;

namespace {

// Replays a solution script from the start, as verify does; the session
// is left at the victory or at the end of the script.
std::unique_ptr<BoardSession> replay(RunnerEnvironment& env, const ref<Board>& board, const std::string& script) {
    const Script s = parseScript(script);
    auto session = std::make_unique<BoardSession>(env, board, PlayOptions());
    session->runScript(s, s.endFrame >= 0 ? s.endFrame + 1 : s.lastEventFrame + 1201, true, nullptr);
    return session;
}

struct Known {
    const char* what;
    std::vector<std::string> rows;
    int moves;
    std::map<char, std::string> extra = {};
};

// Ants (capitals), grubs (small letters) and mosquitoes (digits) for the ant
// boards.
const std::map<char, std::string> ANTS = {
    {'A', "free_item_2"},     {'B', "free_item_0"},     {'R', "free_item_5"},     {'g', "immobile_item_2"},
    {'p', "immobile_item_3"}, {'r', "immobile_item_5"}, {'0', "pushover_item_0"}, {'1', "pushover_item_1"},
    {'3', "pushover_item_3"},
};

TEST(BoardSolver, FindsTheShortestSolutionOfSmallBoards) {
    VANTREL_REQUIRE_BOARD_DATA();
    RunnerEnvironment env({boardDataRoot().string()});
    const Known boards[] = {
        {"two ladybugs three cells apart meet in two pulls",
         {"5..5....",
          "########"}, 2},
        {"pulling the upper ladybug off its ledge drops it beside the lower one (not the long way round)",
         {"...3.....",
          "..####...",
          ".........",
          ".3.......",
          "#########"}, 2},
        {"the ladybug pulled off the shelf drops between the other two and takes both with it",
         {"....1...",
          "....###.",
          "........",
          "..1.1...",
          "########"}, 1},
        {"cockroaches that fall into a match need no move at all",
         {"a.....",
          ".a....",
          "######"}, 0},
        // An ant pulled the same way twice keeps its next heading (it equals
        // the heading, so nothing turns): that board is at rest all the same.
        {"an ant pulled along a corridor to its grub, three times east",
         {"-----#######",
          "-----#A...g#",
          "-----#######"}, 3, ANTS},
        {"an ant pulled twice east and once north",
         {"-#####",
          "-###r#",
          "-###.#",
          "-#R..#",
          "-#####"}, 3, ANTS},
        {"an ant shoving mosquitoes together, then going to its own",
         {"-#######",
          "-#--1--#",
          "-#-----#",
          "-#-1-0-#",
          "-#--B--#",
          "-#######"}, 5, ANTS},
        {"an ant carrying a mosquito to a grub in a doorway, then going to its own grub",
         {"-#########",
          "-#---#---#",
          "-#---p-g-#",
          "-#---#---#",
          "-#-3-#---#",
          "-#-A-#---#",
          "-#########"}, 8, ANTS},
        // The cargo of a teleporter waits off the board while it is in
        // flight: neither lost nor at rest.
        {"a ladybug pulled onto a teleporter pops out beside its twin",
         {"#########",
          "#.....5X#",
          "#....####",
          "#5.E....#",
          "#########"}, 2, {{'E', "teleport_entrance_0"}, {'X', "teleport_exit_0"}}},
    };
    for (const Known& k : boards) {
        SCOPED_TRACE(k.what);
        ref<Board> board = makeBoard(k.rows, k.extra);
        SolveResult r = solveBoard(env, board, SolveOptions());
        ASSERT_EQ(r.status, SolveResult::SOLVED) << r.message;
        EXPECT_EQ(r.moves, k.moves);
        EXPECT_TRUE(r.shortest);
        // The script wins with that many moves from a fresh board.
        auto session = replay(env, board, r.script);
        EXPECT_TRUE(session->board().mVictoryDeclared) << r.script;
        EXPECT_EQ(session->board().mMoves, k.moves) << r.script;
        // Without rebuilding states from a reset, every state replayed from
        // the start, the search comes to the same answer.
        SolveOptions replayOnly;
        replayOnly.rebuildStates = false;
        SolveResult again = solveBoard(env, board, replayOnly);
        EXPECT_EQ(again.status, SolveResult::SOLVED);
        EXPECT_EQ(again.moves, k.moves);
    }
}

TEST(BoardSolver, ProvesABoardUnsolvableWithinItsBound) {
    VANTREL_REQUIRE_BOARD_DATA();
    RunnerEnvironment env({boardDataRoot().string()});
    // Two reds and a blue in a closed room: the reds can never all go.
    {
        ref<Board> board = makeBoard({"#######",
                                      "#5.0.5#",
                                      "#######"});
        SolveResult r = solveBoard(env, board, SolveOptions());
        EXPECT_EQ(r.status, SolveResult::UNSOLVABLE);
        EXPECT_TRUE(r.script.empty());
        EXPECT_GT(r.states, 1);
    }
    // A board of four moves, looked at with a bound of three.
    {
        ref<Board> board = makeBoard({"5....5..",
                                      "########"});
        SolveOptions bound;
        bound.maxMoves = 3;
        EXPECT_EQ(solveBoard(env, board, bound).status, SolveResult::UNSOLVABLE);
        bound.maxMoves = 4;
        SolveResult r = solveBoard(env, board, bound);
        EXPECT_EQ(r.status, SolveResult::SOLVED);
        EXPECT_EQ(r.moves, 4);
        // A search cut short says so and claims nothing.
        SolveOptions small;
        small.maxStates = 2;
        SolveResult cut = solveBoard(env, board, small);
        EXPECT_EQ(cut.status, SolveResult::GAVE_UP);
        EXPECT_FALSE(cut.shortest);
    }
}

// A move after which the board does not come to rest within the frames
// allowed leads to states the search never sees: it then claims neither
// that the board is unsolvable nor that its solution is the shortest.
TEST(BoardSolver, ClaimsNothingPastMovesThatNeverCameToRest) {
    VANTREL_REQUIRE_BOARD_DATA();
    RunnerEnvironment env({boardDataRoot().string()});
    ref<Board> board = makeBoard({"5....5..",
                                  "########"});
    SolveOptions hurried;
    hurried.settleFrames = 6;  // the board at the start rests in time, no pull does
    SolveResult r = solveBoard(env, board, hurried);
    EXPECT_EQ(r.status, SolveResult::GAVE_UP);
    EXPECT_FALSE(r.shortest);
    EXPECT_GT(r.unsettled, 0);
    EXPECT_GT(r.states, 0);
}

// A script's "target X Y" names the screen place of board cell (X, Y) at
// orientation 0; the solver points at a cell of a turned board through it.
TEST(BoardSolver, PointsAtCellsOfATurnedBoard) {
    for (int o = 0; o < 4; ++o) {
        for (float x : {0.0f, 3.0f, 14.0f}) {
            for (float y : {0.0f, 8.0f, 14.0f}) {
                float tx = 0, ty = 0;
                screenTarget(o, x, y, tx, ty);
                const float vx = BoardSession::xAxisValueFor(tx), vy = BoardSession::yAxisValueFor(ty);
                const float ax = Cursor::fromXAxis(o, vx), ay = Cursor::fromYAxis(o, vy);
                // The x axis sets board x at orientations 0 and 1, board y at 2 and 3.
                const float bx = o <= 1 ? ax : ay, by = o <= 1 ? ay : ax;
                EXPECT_NEAR(bx, x, 1e-4) << "orientation " << o;
                EXPECT_NEAR(by, y, 1e-4) << "orientation " << o;
            }
        }
    }
}

TEST(BoardSolver, CommandLinePrintsAScriptThatVerifyAccepts) {
    VANTREL_REQUIRE_BOARD_DATA();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantrel-solve-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "solutions");
    ref<Board> board = makeBoard({"5...5..",
                                  "#######"});
    std::string tiles;
    for (size_t i = 0; i < board->mTiles.size(); ++i) {
        tiles += (i ? ", '" : "'") + board->mTiles[i] + "'";
    }
    {
        std::ofstream level(dir / "level.txt");
        level << "levelConnections = ()\nyard.name = \"Yard\"\nyard.position = (10, 10)\nyard.level_size = 50\n"
                 "yard.levelText = \"x\"\nyard.boardConnections = ()\nyard.boardLayout.b = (10, 10)\n"
                 "yard.b.boardText = \"b\"\nyard.b.boardTiles = ["
              << tiles << "]\n";
    }
    const std::string level = (dir / "level.txt").string();
    std::ostringstream out, err;
    ASSERT_EQ(runCommandLine({"solve", level, "yard.b"}, out, err), 0) << err.str();
    EXPECT_NE(err.str().find("yard.b: won in 3 moves"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("no shorter solution exists"), std::string::npos) << err.str();
    {
        std::ofstream solution(dir / "solutions" / "yard.b.txt");
        solution << out.str();
    }
    std::ostringstream verified, verifyErr;
    EXPECT_EQ(runCommandLine({"verify", level, (dir / "solutions").string()}, verified, verifyErr), 0)
        << verified.str() << verifyErr.str();
    EXPECT_NE(verified.str().find("yard.b: won in 3 moves"), std::string::npos) << verified.str();

    std::ostringstream bounded, boundedErr;
    EXPECT_EQ(runCommandLine({"solve", level, "yard.b", "--max-moves", "2"}, bounded, boundedErr), 1);
    EXPECT_NE(bounded.str().find("yard.b: unsolvable within 2 moves"), std::string::npos) << bounded.str();
    std::ostringstream bad, badErr;
    EXPECT_EQ(runCommandLine({"solve", level, "yard.nosuch"}, bad, badErr), 2);
    EXPECT_EQ(runCommandLine({"solve", level, "yard.b", "--max-moves", "x"}, bad, badErr), 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
