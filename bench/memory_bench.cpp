// The game's resident size while it plays boards in a row: the engine, the
// window and the GL display made as the game makes them, the data from the
// packed archive, the shipped level set, a Game at its level map, then
// boards played one after the other from the map, each with its recorded
// solution fed to the window's pointer frame by frame, and left again for
// the map as a player leaves it (a click on the won board).
//
//   vantrel-bench-memory ARCHIVE SOLUTIONS_DIR COUNT
//
// COUNT boards are played: the shipped boards that have a solution, in
// level and board name order, again from the first when there are fewer.
// Each loop of the game's main loop is one tick (the engine's clock moves
// on by the tick length a loop), so a solution plays as vantrel-board plays
// it. Prints one line at the map and one after each board:
//   map HWM RSS HEAP
//   board N LEVEL.BOARD WON HWM RSS HEAP
// HWM is the peak resident size so far, RSS the resident size (both from
// /proc/self/status) and HEAP the C heap's bytes in use, in KiB; WON is 1
// when the board declared its victory.
// With VANTREL_MEMORY_TRACE set in the environment the standard error
// stream also gets, at the map and after each board, the C heap's figures
// and the resident size of the heap, the anonymous mappings and the rest
// (files, stack) from /proc/self/smaps with every mapping that moved, and
// every rise of the peak within a loop with the board, the loop and the
// game's state; without it nothing of that is read, so the figures are
// those of the game alone.
// Needs an X display with GLX (DISPLAY). Exit status 2 on bad arguments or
// a failed set-up.
#include <X11/Xlib.h>
#include <malloc.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cpp/engine_util/scripted_input.h"
#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "engine/cpp/win32/wgl_video/wgl_video.h"
#include "engine/cpp/win32/wgl_video/window_system_pointer.h"
#include "engine/cpp/win32/win32_engine.h"
#include "game/cpp/game/game.h"
#include "game/cpp/gir/gir.h"
#include "game/cpp/io/options.h"
#include "bench/game_drivers.h"
#include "game/cpp/main/startup.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/io/chain_filesystem.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tools/board/board_runner.h"

using namespace tovak;
using namespace tovak::engine;
using namespace tovak::engine::video;
using namespace tovak::vantrel;
using namespace tovak::vantrel::board_runner;

namespace {

// The tick length at normal speed, a little more: one tick a loop.
constexpr double LOOP_STEP = 0.0501;
// Loops allowed for a won board to be left and the map to stand again.
constexpr int LEAVE_LOOPS = 600;

// The Win32 engine on a clock that the benchmark moves.
class SteppedEngine : public Win32Engine {
public:
    double getTime() override { return mNow; }
    double mNow = 1.0;
};

struct Run {
    ref<SteppedEngine> engine;
    ref<gl_video::WGLVideoDriver> videoDriver;
    ref<input::ScriptedInputDriver> input;
    ref<sound::NullSoundDriver> sound;
    ref<Game> game;
    std::string scratch;
};

Run gRun;

// The C heap's bytes in use (its arenas and its own mappings), in KiB.
long heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

// The resident size of each mapping of /proc/self/smaps, in KiB, by its
// start address, with its name ("[heap]", a file, or "" for an anonymous
// mapping).
struct Mapping {
    std::string name;
    long size = 0;
    long rss = 0;
};

std::map<unsigned long, Mapping> mappings() {
    std::map<unsigned long, Mapping> out;
    std::ifstream in("/proc/self/smaps");
    std::string line;
    Mapping* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            char* end = nullptr;
            const unsigned long start = std::strtoul(line.c_str(), &end, 16);
            const unsigned long stop = std::strtoul(end + 1, nullptr, 16);
            // address perms offset dev inode name
            std::istringstream fields(line);
            std::string address, perms, offset, dev, inode, name;
            fields >> address >> perms >> offset >> dev >> inode;
            std::getline(fields, name);
            name.erase(0, name.find_first_not_of(' '));
            current = &out[start];
            current->name = name + (name.empty() ? "" : " ") + perms;
            current->size = long((stop - start) / 1024);
        } else if (current && line.rfind("Rss:", 0) == 0) {
            current->rss = std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return out;
}

// On the standard error stream: the C heap's figures, the resident size of
// the heap, of the anonymous mappings and of the rest (files, stack, vdso),
// and every mapping whose resident size moved by more than 32 KiB since the
// last call (new and gone mappings included).
void reportMappings(const char* where) {
    static std::map<unsigned long, Mapping> last;
    const std::map<unsigned long, Mapping> now = mappings();
    const struct mallinfo2 m = mallinfo2();
    long heap = 0, anon = 0, files = 0;
    for (const auto& entry : now) {
        const std::string& name = entry.second.name;
        if (name.rfind("[heap]", 0) == 0) {
            heap += entry.second.rss;
        } else if (name.find('/') == std::string::npos && name.find('[') == std::string::npos) {
            anon += entry.second.rss;
        } else {
            files += entry.second.rss;
        }
    }
    std::fprintf(stderr,
                 "memory detail %s: rss [heap] %ld anon %ld files and others %ld KiB; malloc arena %zu in use %zu free %zu "
                 "mmapped %zu (%zu blocks) KiB\n",
                 where, heap, anon, files, m.arena / 1024, m.uordblks / 1024, m.fordblks / 1024, m.hblkhd / 1024,
                 m.hblks);
    if (!last.empty()) {
        for (const auto& entry : now) {
            const auto before = last.find(entry.first);
            const long was = before == last.end() ? 0 : before->second.rss;
            if (std::labs(entry.second.rss - was) > 32) {
                std::fprintf(stderr, "memory detail   %lx %8ld KiB mapped, rss %+ld -> %ld KiB %s%s\n", entry.first,
                             entry.second.size, entry.second.rss - was, entry.second.rss, entry.second.name.c_str(),
                             before == last.end() ? " (new)" : "");
            }
        }
        for (const auto& entry : last) {
            if (!now.count(entry.first) && entry.second.rss > 32) {
                std::fprintf(stderr, "memory detail   %lx %8ld KiB mapped, rss -%ld KiB %s (gone)\n", entry.first,
                             entry.second.size, entry.second.rss, entry.second.name.c_str());
            }
        }
    }
    last = now;
}

void residentSize(long& peak, long& resident) {
    peak = resident = -1;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::strtol(line.c_str() + 6, nullptr, 10);
        } else if (line.rfind("VmRSS:", 0) == 0) {
            resident = std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
}

// The archive first, writes into a scratch directory behind it, as the game
// chains its archive and its working directory.
void makeFileSystem(const std::string& archive) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-memory-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw io::IOException("cannot make a scratch directory");
    }
    gRun.scratch = pattern;
    ref<io::IStream> stream(new io::StdioFileStream(archive, io::OpenMode::READ));
    ref<io::IFileSystem> plain(new io::StdFileSystem());
    g_fileSystem = ref<io::IFileSystem>(new io::ChainFileSystem(std::vector<ref<io::IFileSystem>>{
        ref<io::IFileSystem>(io::openTdistFileSystem(stream, 0).get()),
        ref<io::IFileSystem>(new io::ChrootFileSystem(plain, io::tepath(pattern)))}));
}

// The drivers in the game's order, the display as the game configures it.
void makeDrivers() { vantrel_bench::makeGameDrivers<SteppedEngine>(gRun, "Vantrel memory benchmark"); }

// VANTREL_MEMORY_TRACE: every rise of the peak resident size by more than
// 128 KiB within a loop goes to the standard error stream with the loop's
// place: the board, the loop since the board started and the game's state.
bool gTrace = false;
std::string gTracePlace = "start";
int gTraceLoop = 0;

long peakNow() {
    long peak, resident;
    residentSize(peak, resident);
    return peak;
}

// One pass of the game's main loop, one tick later than the last.
void loopOnce() {
    static long lastPeak = 0;
    gRun.engine->mNow += LOOP_STEP;
    g_engine->update();
    g_inputDriver->update();
    g_display->update();
    gRun.game->update();
    if (gTrace) {
        const long peak = peakNow();
        if (peak > lastPeak + 128) {
            std::fprintf(stderr, "memory trace: %s loop %d %s: peak %+ld -> %ld KiB, heap in use %ld KiB\n",
                         gTracePlace.c_str(), gTraceLoop, gameStateName(gRun.game->mState), peak - lastPeak, peak,
                         heapInUse());
            lastPeak = peak;
        }
        ++gTraceLoop;
    }
}

WindowSystemPointer& pointer() {
    return *dynamic_cast<gl_video::WGLVideoDisplay*>(g_display.get())->getSystemPointer();
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string();
}

// Plays one board from the map with its solution and leaves it again.
// Returns whether it declared its victory.
bool playBoard(const ref<Board>& record, const Script& script) {
    Game& game = *gRun.game;
    Chooser& chooser = *game.mChooser;
    chooser.mCurrentLevel = chooser.getLevelData()->mLevels.at(record->mLevel->mName);
    chooser.mCurrentBoard = record;
    game.setState(GameState::PLAYING);
    // The board starts at this loop's time; frame k of the script is the
    // k-th loop after it, half a tick into it as vantrel-board plays it.
    gRun.engine->mNow += 0.025 - LOOP_STEP;
    const int frames = script.endFrame >= 0 ? script.endFrame : script.lastEventFrame + 1;
    size_t next = 0;
    bool won = false;
    for (int frame = 0; frame <= frames; ++frame) {
        for (; next < script.events.size() && script.events[next].frame == frame; ++next) {
            const ScriptEvent& e = script.events[next];
            if (e.kind == ScriptEvent::TARGET) {
                pointer().setAxis(0, BoardSession::xAxisValueFor(e.x), true);
                pointer().setAxis(1, BoardSession::yAxisValueFor(e.y), true);
            } else if (e.kind == ScriptEvent::PRESS || e.kind == ScriptEvent::RELEASE) {
                pointer().setButton(0, e.kind == ScriptEvent::PRESS ? 1.0f : -1.0f, true);
            }
        }
        loopOnce();
        if (game.mBoard && game.mBoard->mVictoryDeclared) {
            won = true;
        }
    }
    // A click every half second leaves the won board (or one that was
    // not won, through its victory list or not) until the map stands.
    for (int loop = 0; loop < LEAVE_LOOPS && game.mState != GameState::LEVEL_MAP; ++loop) {
        if (game.mState == GameState::PLAYING || game.mState == GameState::LEVEL_VIEW) {
            if (loop % 10 == 0) {
                pointer().setButton(0, 1.0f, true);
            } else if (loop % 10 == 1) {
                pointer().setButton(0, -1.0f, true);
            }
        }
        loopOnce();
    }
    if (game.mState != GameState::LEVEL_MAP) {
        game.setState(GameState::LEVEL_MAP);
    }
    for (int loop = 0; loop < 20; ++loop) {
        loopOnce();
    }
    return won;
}

int run(const std::string& archive, const std::string& solutions, int count) {
    gTrace = std::getenv("VANTREL_MEMORY_TRACE") != nullptr;
    makeFileSystem(archive);
    makeDrivers();
    init_media();
    gRun.game = ref<Game>(new Game());
    g_game = gRun.game;
    gRun.game->reset();
    gRun.game->mOptions |= OPTION_HIDE_DESCRIPTIONS;
    for (int loop = 0; loop < 40; ++loop) {
        loopOnce();
    }
    long peak, resident;
    residentSize(peak, resident);
    std::printf("map %ld %ld %ld\n", peak, resident, heapInUse());
    std::fflush(stdout);
    if (gTrace) {
        reportMappings("map");
    }

    std::vector<std::pair<ref<Board>, Script>> boards;
    for (const auto& level : gRun.game->mChooser->getLevelData()->mLevels) {
        for (const auto& board : level.second->mBoards) {
            const std::string text = readText(solutions + "/" + board.second->getKey() + ".txt");
            if (!text.empty()) {
                boards.emplace_back(board.second, parseScript(text));
            }
        }
    }
    if (boards.empty()) {
        std::fprintf(stderr, "no board of the level set has a solution in %s\n", solutions.c_str());
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        const auto& entry = boards[size_t(i) % boards.size()];
        gTracePlace = "board " + std::to_string(i + 1) + " " + entry.first->getKey();
        gTraceLoop = 0;
        const bool won = playBoard(entry.first, entry.second);
        residentSize(peak, resident);
        std::printf("board %d %s %d %ld %ld %ld\n", i + 1, entry.first->getKey().c_str(), won ? 1 : 0, peak, resident,
                    heapInUse());
        std::fflush(stdout);
        if (gTrace) {
            reportMappings(("board " + std::to_string(i + 1)).c_str());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    tovak::setLogFileName("/dev/null");
    if (argc != 4 || std::atoi(argv[3]) <= 0) {
        std::fprintf(stderr, "usage: vantrel-bench-memory ARCHIVE SOLUTIONS_DIR COUNT\n");
        return 2;
    }
    int status = 2;
    try {
        status = run(argv[1], argv[2], std::atoi(argv[3]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "vantrel-bench-memory: %s\n", e.getMessage().c_str());
        status = 2;
    }
    vantrel_bench::endGame(gRun);
    return status;
}
