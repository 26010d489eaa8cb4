// The headless board runner's library: a real GameBoard over the null
// display, the null sound driver and scripted input, driven frame by frame
// from a script, with the Game's part of a victory (merging each completion
// entry and handing the records back before the notification returns) done
// here the way the Game does it. vantrel-board, the board's tests and the
// level tools use it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/cpp/engine.h"
#include "engine/cpp/engine_util/scripted_input.h"
#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/video/null/null_display.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/io/level_data.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak::vantrel::board_runner {

// An engine whose loop time the runner sets. It is the process's engine
// instance while it lives.
class ReplayEngine : public engine::IEngine, public SimpleIObject {
public:
    ReplayEngine();
    ~ReplayEngine() override;

    void reset() override {}
    void update() override { ++mFrames; }
    void shutdown() override {}
    double getTime() override { return mTime; }
    float getLastUpdateTime() override { return float(mTime); }
    uint32_t getFrameCount() override { return mFrames; }
    void unusedHook(int32_t) override {}

    double mTime = 0.0;
    uint32_t mFrames = 0;

private:
    engine::IEngine* mPrevious;
};

// The process-wide services of a headless board: the engine, the null
// display, the null sound driver, the scripted input driver, a file system
// that reads the game data and writes into a private temporary directory,
// and the media catalogue loaded over them. One at a time.
class RunnerEnvironment {
public:
    // dataRoots: directories that hold "distdata/" (or "vantrel-data.tdist"),
    // searched in order. Throws when the catalogue cannot be loaded.
    explicit RunnerEnvironment(const std::vector<std::string>& dataRoots = defaultDataRoots());
    ~RunnerEnvironment();
    RunnerEnvironment(const RunnerEnvironment&) = delete;
    RunnerEnvironment& operator=(const RunnerEnvironment&) = delete;

    // The working directory, then the build tree the runner was built in.
    static std::vector<std::string> defaultDataRoots();

    ref<ReplayEngine> mEngine;
    ref<engine::video::null_display::NullDisplay> mDisplay;
    ref<engine::sound::NullSoundDriver> mSound;
    ref<engine::input::ScriptedInputDriver> mInput;

private:
    std::string mScratch;
};

// One event of a script.
struct ScriptEvent {
    enum Kind { TARGET, PRESS, RELEASE, KEY, BUTTON1, TEXT, END };
    int frame = 0;
    int line = 0;
    Kind kind = TARGET;
    float x = 0.0f, y = 0.0f;  // TARGET: board cells at orientation 0
    std::string name;          // KEY: the key's name
    bool down = false;         // KEY, BUTTON1
    std::string text;          // TEXT
};

struct Script {
    std::vector<ScriptEvent> events;  // by frame, then in script order; END not among them
    int endFrame = -1;                // the frame of "end", -1 without
    int lastEventFrame = -1;
};

// A malformed script line; the message names the line number.
TE_DEFINE_EXCEPTION(ScriptException, InvalidArgumentException, "tovak::vantrel::board_runner::ScriptException");

// "FRAME EVENT ..." a line; "#" starts a comment.
Script parseScript(const std::string& text);

struct PlayOptions {
    uint32_t options = 0;       // option bits (0x1 .. 0x80, and MODAL 0x100)
    bool description = false;   // reset with the description dialog
    std::optional<int> gold;    // the board's gold move count
    double frameStep = 0.0501;  // seconds between frames
    bool draw = true;           // the display draws every frame (nothing reads it back: the
                                // solver leaves it out)
};

// What one frame left behind.
struct FrameOutcome {
    std::vector<std::string> sounds;               // samples played, in order
    std::vector<BoardCompletionEntry> reports;     // completion entries reported
    bool left = false;                             // the board-finished notification came
};

class BoardSession {
public:
    // Builds a GameBoard, gives it the records and resets it at orientation 0.
    BoardSession(RunnerEnvironment& environment, const ref<Board>& board, const PlayOptions& options,
                 const CompletionData& records = CompletionData(), const CompletionData& gold = CompletionData());
    ~BoardSession();

    // Resets the same board again from its record, at the engine's current
    // time, as a new session would: frame 0 follows, the input is emptied
    // and the cursor is back off the board. (The solver plays thousands of
    // boards this way.)
    void restart();

    // The engine time of frame k: T0 + 0.025 + S k.
    double frameTime(int k) const { return mT0 + 0.025 + mOptions.frameStep * k; }
    // Runs the next frame: the engine time, the events, the board's update.
    void runFrame(const std::vector<const ScriptEvent*>& events = {});
    // Runs frames until count have run, taking each frame's events from the
    // script; stops early after a frame in which the board was left, or,
    // with stopAtVictory, declared its victory.
    // json, when given, receives one line per frame.
    void runScript(const Script& script, int count, bool stopAtVictory, std::ostream* json);
    int framesRun() const { return mFrame; }

    // Input as the script names it, queued at the current frame's time.
    void apply(const ScriptEvent& event);
    void target(float x, float y);
    void press();
    void release();
    void key(const std::string& name, bool down);
    void button1(bool down);
    void typeText(const std::string& text);

    // The last frame's state as one JSON object (no line end).
    std::string frameJson() const;

    GameBoard& board() { return *mBoard; }
    const ref<GameBoard>& boardRef() const { return mBoard; }
    const FrameOutcome& lastOutcome() const { return mOutcome; }
    const CompletionData& records() const { return mRecords; }
    // Every entry reported since the start.
    const std::vector<BoardCompletionEntry>& allReports() const { return mAllReports; }
    bool left() const { return mLeft; }
    // The type name of piece index i (the cell name it was built from).
    std::string pieceName(int index) const;

    // The pointer value that puts the cursor's target on a board
    // coordinate at orientation 0.
    static float xAxisValueFor(float boardX);
    static float yAxisValueFor(float boardY);

private:
    void onCompletionEntry(const BoardCompletionEntry& entry);

    RunnerEnvironment& mEnv;
    ref<Board> mRecord;
    PlayOptions mOptions;
    ref<GameBoard> mBoard;
    ref<engine::video::VideoRootEntry> mRootEntry;
    CompletionData mRecords;
    double mT0;
    int mFrame;
    double mFrameTimeNow;
    FrameOutcome mOutcome;
    std::vector<BoardCompletionEntry> mAllReports;
    bool mLeft;
    std::vector<std::string> mCellNames;
};

// A whole file's bytes. A failure says "cannot read 'PATH': " and the
// system's reason: io::FileNotFoundException when the file is not there,
// io::IOException otherwise (a directory, no permission, a read error).
std::string readWholeFile(const std::string& path);
// The level data of a file (InvalidArgumentException or an io exception on
// failure).
ref<LevelData> readLevelDataFile(const std::string& path);
// "LEVEL.BOARD" of the level data, or null.
ref<Board> findBoard(const ref<LevelData>& data, const std::string& key);
// Sets every board's gold move count from gold records, as the chooser does.
void applyGoldRecords(const ref<LevelData>& data, const CompletionData& gold);

// The command line: "play" and "verify". Returns the exit status (0 success,
// 1 a board failed verification, 2 bad arguments or unreadable files).
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tovak::vantrel::board_runner
