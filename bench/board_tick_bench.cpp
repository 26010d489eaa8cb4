// The board tick: GameBoard::update on frames that each run one tick (all
// the update phases), over the null display, null sound and scripted input
// of the headless board runner, as vantrel-board plays a board.
//
// Boards:
//   BM_BoardTick/full     a synthetic board of 225 cells: walls round the
//                         edge and every kind of moving piece inside, each
//                         inner cell taken;
//   BM_BoardTick/shipped  the board with the most pieces in the level data
//                         named by VANTREL_BENCH_LEVELDATA (skipped without).
// VANTREL_BENCH_DATA_ROOT is the directory holding the game data
// ("distdata/"), by default the build tree the program was built in.
//
// A tick is timed by the board's own profile section of the tick
// ("GameBoard::updateGameFrame", on the time-stamp counter); the counter
// frame_us is the whole GameBoard::update of the frames that ran one.
//
// --write-level-data FILE writes the synthetic board as level data
// ("bench.full") instead.
//
// Each run plays a window of WINDOW ticks from a fresh reset, so that every
// measurement sees the board in the same stages of play; the reset between
// windows is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"
#include "bench/bench_boards.h"
#include "tools/board/board_runner.h"

using namespace tovak;
using namespace tovak::vantrel;
using namespace tovak::vantrel::board_runner;
using namespace vantrel_bench;

namespace {

// Ticks played from one reset.
constexpr int WINDOW = 200;
// Seconds between frames: a little more than one tick, so that each frame
// runs exactly one.
constexpr double FRAME_STEP = 0.0501;
// Frames without a tick after which a board counts as finished.
constexpr int MAX_HELD_FRAMES = 200;

std::string dataRoot() {
    const char* root = std::getenv("VANTREL_BENCH_DATA_ROOT");
    return root && *root ? std::string(root) : std::string(VANTREL_BUILD_DATA_ROOT);
}

RunnerEnvironment& environment() {
    static RunnerEnvironment env({dataRoot()});
    return env;
}

// The board with the most pieces of the level data named by
// VANTREL_BENCH_LEVELDATA; null without it.
ref<Board> busiestShippedBoard() {
    const char* path = std::getenv("VANTREL_BENCH_LEVELDATA");
    if (!path || !*path) {
        return ref<Board>();
    }
    static ref<LevelData> data;
    data = readLevelDataFile(path);
    return busiestBoard(*data);
}

#define TICK_SECTION "GameBoard::updateGameFrame"

void runBoard(benchmark::State& state, const ref<Board>& record) {
    RunnerEnvironment& env = environment();
    PlayOptions options;
    options.frameStep = FRAME_STEP;
    BoardSession session(env, record, options);
    GameBoard& board = session.board();
    const int pieces = board.mObjectCount;
    const int itemsAtStart = board.mItemsLeft;
    int ticksInWindow = 0;
    int itemsAtEnd = itemsAtStart;
    int64_t ticks = 0;
    int64_t heldFrames = 0;
    double frameSeconds = 0.0;
    // The tick's own profile section times it; it exists after the first tick.
    ProfileNode* tickNode = findProfileNode(TICK_SECTION);
    for (auto _ : state) {
        // Frames run until one runs a tick; frames in which the board stands
        // still (a rotation, a dialog) run no tick and are not timed. A board
        // that stands still for good (its victory) starts its window again.
        double seconds = 0.0;
        for (int frame = 0;; ++frame) {
            if (ticksInWindow == WINDOW || frame == MAX_HELD_FRAMES) {
                itemsAtEnd = board.mItemsLeft;
                board.reset(record, false, false, 0);
                ticksInWindow = 0;
                frame = 0;
            }
            env.mEngine->mTime += FRAME_STEP;
            env.mEngine->update();
            const int before = board.mTicks;
            const uint64_t tickTotal = tickNode ? uint64_t(tickNode->mTotal) : 0;
            const auto start = std::chrono::steady_clock::now();
            board.update();
            const auto end = std::chrono::steady_clock::now();
            if (board.mTicks != before) {
                if (!tickNode) {
                    tickNode = findProfileNode(TICK_SECTION);
                }
                seconds = tickNode ? double(tickNode->mTotal - tickTotal) * g_secondsPerTscTick : 0.0;
                frameSeconds += std::chrono::duration<double>(end - start).count();
                break;
            }
            ++heldFrames;
        }
        if (!tickNode) {
            state.SkipWithError("no profile section \"" TICK_SECTION "\"");
            break;
        }
        state.SetIterationTime(seconds);
        ++ticksInWindow;
        ++ticks;
    }
    state.counters["pieces"] = pieces;
    state.counters["items_at_start"] = itemsAtStart;
    state.counters["items_after_window"] = itemsAtEnd;
    state.counters["ticks"] = double(ticks);
    state.counters["held_frames"] = double(heldFrames);
    // The whole GameBoard::update of the frames that ran a tick: the tick
    // and the frame's own work (pictures, cursor, keys).
    state.counters["frame_us"] = ticks ? frameSeconds / double(ticks) * 1e6 : 0.0;
}

void BM_BoardTick_full(benchmark::State& state) { runBoard(state, makeFullBoard()); }

void BM_BoardTick_shipped(benchmark::State& state) {
    ref<Board> board = busiestShippedBoard();
    if (!board) {
        state.SkipWithError("VANTREL_BENCH_LEVELDATA names no level data");
        return;
    }
    state.SetLabel(board->getKey());
    runBoard(state, board);
}

}  // namespace

// Whole windows: the iteration count is a multiple of WINDOW.
BENCHMARK(BM_BoardTick_full)->Name("BM_BoardTick/full")->Iterations(10 * WINDOW)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardTick_shipped)->Name("BM_BoardTick/shipped")->Iterations(10 * WINDOW)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

// The synthetic board as level data, for vantrel-board (to play it, or to
// compare the play of two builds frame by frame).
int writeLevelData(const char* path) {
    const std::string text = levelDataText(*makeFullBoard(), "bench", "full");
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 2;
    }
    return 0;
}

int main(int argc, char** argv) {
    tovak::setLogFileName("/dev/null");
    if (argc == 3 && std::strcmp(argv[1], "--write-level-data") == 0) {
        return writeLevelData(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
