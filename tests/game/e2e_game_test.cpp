// The whole game under the test command's X server, played the way a player
// does: from a fresh working directory with the data archive and a level set
// of the test's own, xdotool skips the movie, picks the level and its board,
// presses on a piece to read its help in the menu bar, plays the board's
// recorded solution with the mouse, types a name, returns to the map,
// toggles an option, opens and cancels the quit dialog and then quits. Every
// step waits for the game's log line (or for the screen) rather than for a
// fixed time; screenshots of the map, the board, the information panel and
// the victory list are checked with pixel probes of the layout; the written
// records and options are read back; a second run shows the medal the first
// one earned.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/cpp/gir/gir.h"
#include "game/cpp/io/completion_data.h"
#include "game/cpp/io/options.h"
#include "tests/backends/display_expected.h"
#include "tests/game/game_process.h"
#include "tests/run_program.h"
#include "tests/tlib0/temp_dir.h"
#include "tests/x_test_needs.h"
#include "tests/xwd_screenshot.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vantrel_test::eventually;
using vantrel_test::PATIENCE_MS;
using vantrel_test::readFile;

const std::string BUILD = VANTREL_BINARY_DIR;
const std::string FIXTURE = std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/e2e";

int run(const std::vector<std::string>& args) {
    ProgramRun r;
    r.stderrFile = "/dev/null";
    return runProgram(args, r);
}

// An RGB pixel test.
struct Probe {
    const char* what;
    int x, y;
    std::function<bool(uint32_t)> test;
};

int red(uint32_t p) { return int(p >> 16 & 0xFF); }
int green(uint32_t p) { return int(p >> 8 & 0xFF); }
int blue(uint32_t p) { return int(p & 0xFF); }
bool isDirt(uint32_t p) { return red(p) > green(p) + 15 && green(p) > blue(p) + 15 && red(p) > 80; }
bool isDark(uint32_t p) { return red(p) < 60 && green(p) < 70 && blue(p) < 60; }
bool isFrameGreen(uint32_t p) { return green(p) > 120 && red(p) < 60 && blue(p) < 60; }
bool isTextGreen(uint32_t p) { return green(p) > 150 && red(p) < 100 && blue(p) < 100; }
bool isGrey(uint32_t p) { return red(p) > 110 && std::abs(red(p) - green(p)) < 12 && std::abs(green(p) - blue(p)) < 12; }

// The probes that do not hold in a screenshot.
std::string probeFaults(const XwdScreenshot& shot, const std::vector<Probe>& probes) {
    std::string failed;
    for (const Probe& p : probes) {
        const uint32_t pixel = shot.at(p.x, p.y);
        if (!p.test(pixel)) {
            char text[128];
            std::snprintf(text, sizeof text, "%s at (%d, %d) is %06x; ", p.what, p.x, p.y, pixel);
            failed += text;
        }
    }
    return failed;
}

// The game as the test plays it: its window, the pointer and screenshots.
class PlayedGame : public vantrel_test::GameProcess {
public:
    PlayedGame(const std::string& dir, const std::string& logName) : GameProcess(dir, logName) {}

    // The mapped window named "Vantrel".
    bool findWindow(Display* d) {
        mWindow = waitForWindow(d);
        return mWindow != 0;
    }
    std::string windowId() const { return std::to_string(mWindow); }

    // The pointer to window pixel (x, y), and the left button.
    void moveTo(int x, int y) { run({"xdotool", "mousemove", "--window", windowId(), std::to_string(x), std::to_string(y)}); }
    void click(int x, int y) {
        moveTo(x, y);
        std::this_thread::sleep_for(30ms);
        run({"xdotool", "click", "1"});
    }

    // A screenshot (kept as NAME.xwd) that passes the check, taken again
    // until one does; what the check found wrong with the last otherwise.
    std::string shotUntil(const std::string& name, const std::function<std::string(const XwdScreenshot&)>& check,
                          int ms = PATIENCE_MS) {
        std::string failed;
        eventually(
            [&] {
                XwdScreenshot shot;
                if (!take(name, shot)) {
                    failed = "no screenshot";
                    return !alive();
                }
                failed = check(shot);
                return failed.empty();
            },
            ms);
        return failed;
    }
    // A screenshot whose probes all hold, taken again until they do; the
    // failing probes of the last one otherwise.
    std::string screenUntil(const std::string& name, const std::vector<Probe>& probes, int ms = PATIENCE_MS) {
        return shotUntil(name, [&](const XwdScreenshot& shot) { return probeFaults(shot, probes); }, ms);
    }
    // A new screenshot; empty (every pixel 0) when none could be taken.
    XwdScreenshot shot() {
        XwdScreenshot s;
        return take("shot", s) ? s : XwdScreenshot();
    }
    // One pixel of a new screenshot.
    uint32_t pixel(int x, int y) { return shot().at(x, y); }

    void sendClose(Display* d) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = mWindow;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        XSendEvent(d, mWindow, False, NoEventMask, &e);
        XSync(d, False);
    }

private:
    bool take(const std::string& name, XwdScreenshot& shot) {
        const std::string file = dir() + "/" + name + ".xwd";
        return run({"xwd", "-silent", "-id", windowId(), "-out", file}) == 0 && shot.load(file);
    }

    Window mWindow = 0;
};

// The window pixel of the centre of board cell (x, y): the board fills the
// square 600 pixels high on the right, 40 pixels a cell, y up.
int cellX(float x) { return int(200.0f + 40.0f * (x + 0.5f)); }
int cellY(float y) { return int(600.0f - 40.0f * (y + 0.5f)); }

// A ladybug in the cell centred on pixel (x, y). Its colour is the board's
// shuffled one, shown by the tile behind it; its spots, head, legs and
// outline are dark, which neither the floor nor the walls are.
bool ladybugAt(const XwdScreenshot& shot, int x, int y) {
    int dark = 0;
    for (int v = y - 16; v < y + 16; ++v) {
        for (int u = x - 16; u < x + 16; ++u) {
            dark += isDark(shot.at(u, v));
        }
    }
    return dark >= 60;
}

// Design-pixel rectangles of the menu bar's information panel: the inside
// of the frame that the bar picture draws, below the caption in its top
// edge; the help text's first and last lines (16 lines of 13 pixels from
// y 384); the piece's picture in the indent of the first four.
struct Rect {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
const Rect INFO_FRAME = {9, 377, 191, 596};
const Rect INFO_FIRST_LINE = {15, 384, 184, 397};
const Rect INFO_LAST_LINE = {15, 579, 184, 592};
const Rect INFO_PICTURE = {16, 400, 52, 436};

// What is wrong with the bar (x below 200) in a shot that shows a piece's
// help text, against one with the panel hidden: a changed pixel outside
// the frame's inside (over a button, the caption, the frame or the bar's
// edge), no text on the first or the last line, no picture.
std::string infoPanelFaults(const XwdScreenshot& hidden, const XwdScreenshot& shown) {
    std::string faults;
    int outside = 0, firstLine = 0, lastLine = 0, picture = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t p = shown.at(x, y);
            const bool changed = p != hidden.at(x, y);
            if (!INFO_FRAME.holds(x, y)) {
                if (changed && ++outside <= 5) {
                    char text[64];
                    std::snprintf(text, sizeof text, "(%d, %d) changed to %06x; ", x, y, p);
                    faults += text;
                }
                continue;
            }
            firstLine += INFO_FIRST_LINE.holds(x, y) && isTextGreen(p);
            lastLine += INFO_LAST_LINE.holds(x, y) && isTextGreen(p);
            picture += INFO_PICTURE.holds(x, y) && changed;
        }
    }
    if (outside > 5) faults += std::to_string(outside) + " pixels changed outside the frame; ";
    if (firstLine == 0) faults += "no text on the first line; ";
    if (lastLine == 0) faults += "no text on the last line; ";
    if (picture < 36 * 36 * 9 / 10) faults += "no picture beside the first lines; ";
    return faults;
}

struct ScriptEvent {
    int frame;
    std::string kind;
    float x = 0, y = 0;
};

// The events of a vantrel-board script: "FRAME target X Y", "FRAME press",
// "FRAME release", "FRAME end"; "#" starts a comment.
std::vector<ScriptEvent> readScript(const std::string& path) {
    std::vector<ScriptEvent> events;
    std::istringstream lines(readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        ScriptEvent e;
        if (!(words >> e.frame >> e.kind)) {
            continue;
        }
        if (e.kind == "target") {
            words >> e.x >> e.y;
        }
        events.push_back(e);
    }
    return events;
}

void copyInto(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The built archive, unless it holds a level text of its own: then an
// archive of the generated tree with the test's level set in it.
void placeArchive(const std::string& dir) {
    using namespace tovak;
    const std::string built = BUILD + "/vantrel-data.tdist";
    bool shipsLevels = false;
    {
        ref<io::TdistFileSystem> archive =
            io::openTdistFileSystem(ref<io::IStream>(new io::StdioFileStream(built, io::OpenMode::READ)), 0);
        shipsLevels = archive->exists(io::tepath("distdata/leveldata.txt"));
    }
    if (!shipsLevels) {
        copyInto(built, dir + "/vantrel-data.tdist");
        return;
    }
    ref<io::TdistFileSystem> archive = io::createTdistFileSystem(
        ref<io::IStream>(new io::StdioFileStream(dir + "/vantrel-data.tdist",
                                                 io::OpenMode::READ | io::OpenMode::WRITE | io::OpenMode::CREATE)),
        0);
    auto add = [&](const std::string& name, const std::string& bytes) {
        ref<Buffer> b(new Buffer(unsigned(bytes.size())));
        if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
        archive->addFile(name, ref<io::IStream>(new io::BufferInputStream(b)), unsigned(bytes.size()));
    };
    const fs::path tree = BUILD + "/distdata";
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        const std::string name = "distdata/" + fs::relative(entry.path(), tree).generic_string();
        if (!entry.is_regular_file() || name == "distdata/leveldata.txt" || name == "distdata/gc.dat") {
            continue;
        }
        add(name, readFile(entry.path().string()));
    }
    add("distdata/leveldata.txt", readFile(FIXTURE + "/leveldata.txt"));
    add("distdata/gc.dat", readFile(FIXTURE + "/gc.dat"));
    add("distdata/levels/startyard.png", readFile(BUILD + "/distdata/misc/grass_tile_128.png"));
    archive->commit();
}

// The records the game wrote, read back as the game reads them.
tovak::vantrel::CompletionData readRecords(const std::string& dir) {
    using namespace tovak;
    vantrel::g_fileSystem =
        ref<io::IFileSystem>(new io::ChrootFileSystem(ref<io::IFileSystem>(new io::StdFileSystem()), io::tepath(dir)));
    vantrel::CompletionData records = vantrel::loadCompletionData();
    vantrel::g_fileSystem = ref<io::IFileSystem>();
    return records;
}

class E2eGame : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        display = name && *name ? XOpenDisplay(name) : nullptr;
        if (!display) {
            VANTREL_NO_DISPLAY("cannot open DISPLAY");
        }
        // The window goes away while requests may still name it.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        VANTREL_NEED_X_TOOLS(true);
        for (const char* needed : {"/vantrel", "/vantrel-data.tdist", "/vantrel-board", "/distdata/misc/grass_tile_128.png"}) {
            ASSERT_TRUE(fs::exists(BUILD + needed)) << BUILD + needed;
        }
        // The fixture's solution still wins its board.
        ASSERT_EQ(run({BUILD + "/vantrel-board", "verify", FIXTURE + "/leveldata.txt", FIXTURE + "/solutions", "--gold",
                       FIXTURE + "/gc.dat"}),
                  0);
        placeArchive(dir.path());
        copyInto(FIXTURE + "/leveldata.txt", dir / "distdata/leveldata.txt");
        copyInto(FIXTURE + "/gc.dat", dir / "distdata/gc.dat");
        copyInto(BUILD + "/distdata/misc/grass_tile_128.png", dir / "distdata/levels/startyard.png");
    }
    void TearDown() override {
        if (display) {
            XCloseDisplay(display);
        }
        // A failed run's directory (logs, screenshots, files) stays for a
        // look: BUILD/e2e_game_failed.
        if (HasFailure()) {
            const std::string kept = BUILD + "/e2e_game_failed";
            std::error_code error;
            fs::remove_all(kept, error);
            fs::copy(dir.path(), kept, fs::copy_options::recursive, error);
        }
    }

    // Started, its window found, the movie skipped, the map on screen.
    void startToTheMap(PlayedGame& game) {
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(game.findWindow(display)) << game.log();
        ASSERT_TRUE(game.waitLog("show_movie()")) << game.log();
        // Clicks on an empty spot of the map, until one skips the movie.
        ASSERT_TRUE(eventually([&] {
            game.click(700, 100);
            return game.waitLog("[INFO] intro movie skipped", 500);
        })) << game.log();
        ASSERT_TRUE(game.waitLog("game state: LEVEL_MAP")) << game.log();
    }

    Display* display = nullptr;
    TempDir dir;
};

// The level's square on the map: (250, 250) to (350, 350) of 600, its frame
// 10 units around it, its medal under its right corner.
const int FRAME_X = 445, FRAME_Y = 300;
const int MEDAL_X = 550, MEDAL_Y = 380;

}  // namespace

TEST_F(E2eGame, PlaysABoardThroughAndQuitsThenShowsItsMedal) {
    {
        PlayedGame game(dir.path(), "vantrel.0.log");
        startToTheMap(game);
        EXPECT_NE(game.log().find("1 levels, 0 completion records, 1 gold records"), std::string::npos);
        // The pointer off the level, wherever the last test left it: a
        // level under it shows the brighter frame of a hovered level.
        game.moveTo(300, 100);
        std::string failed = game.screenUntil("map", {{"the menu bar", 100, 470, isDark},
                                                      {"the dirt of the map", 300, 100, isDirt},
                                                      {"the level's frame", FRAME_X, FRAME_Y, isFrameGreen},
                                                      {"no medal yet", MEDAL_X, MEDAL_Y, isDirt}});
        ASSERT_EQ(failed, "");

        // The level, its text dismissed, and its board.
        game.click(500, 300);
        ASSERT_TRUE(game.waitLog("chooser: level 'startyard' chosen")) << game.log();
        ASSERT_TRUE(game.waitLog("game state: LEVEL_VIEW")) << game.log();
        // The board at (10, 10) of the level of 100: pixels 260 to 350
        // across, 450 to 540 down. The first click dismisses the text.
        ASSERT_TRUE(eventually([&] {
            game.click(305, 495);
            return game.waitLog("chooser: board 'startyard.start1' chosen", 1500);
        })) << game.log();
        ASSERT_TRUE(game.waitLog("game state: PLAYING")) << game.log();
        failed = game.shotUntil("board", [](const XwdScreenshot& shot) {
            return probeFaults(shot, {{"the ledge's wall", cellX(1), cellY(7), isGrey},
                                      {"the floor", cellX(7), cellY(7),
                                       [](uint32_t p) { return red(p) > 160 && green(p) > 140; }}}) +
                   (ladybugAt(shot, cellX(3), cellY(8)) ? "" : "no ladybug on the ledge");
        });
        ASSERT_EQ(failed, "");

        // The board's description goes with a click. While it fades the
        // pieces take no input, so a grab that found the ladybug still in
        // its place after a while is let go and made again.
        game.click(cellX(12), cellY(12));
        ASSERT_TRUE(eventually([&] { return isDirt(game.pixel(500, 530)); })) << "the description stays";

        // A press on the ladybug shows its help text and picture in the
        // bar's information frame. The rest of the bar, the buttons and the
        // frame's caption among them, stays as the map showed it with the
        // panel hidden (once the bar's flash is over). A press that came
        // while the description was still fading is lost, so the press is
        // made again until the panel shows.
        XwdScreenshot map;
        ASSERT_TRUE(map.load(dir / "map.xwd"));
        game.moveTo(cellX(3), cellY(8));
        for (int attempt = 0; attempt < 10; ++attempt) {
            run({"xdotool", "mousedown", "1"});
            std::this_thread::sleep_for(100ms);
            run({"xdotool", "mouseup", "1"});
            failed = game.shotUntil(
                "information", [&](const XwdScreenshot& shot) { return infoPanelFaults(map, shot); }, 5000);
            if (failed.empty()) {
                break;
            }
        }
        ASSERT_EQ(failed, "");
        const std::vector<ScriptEvent> script = readScript(FIXTURE + "/solutions/startyard.start1.txt");
        ASSERT_FALSE(script.empty());
        const auto ladybugStays = [&] { return ladybugAt(game.shot(), cellX(3), cellY(8)); };
        bool won = false;
        for (int attempt = 0; attempt < 5 && !won; ++attempt) {
            // The recorded solution, paced as recorded; the button is let
            // go once the board has reported its victory.
            int frame = 0;
            for (const ScriptEvent& e : script) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50 * (e.frame - frame)));
                frame = e.frame;
                if (e.kind == "target") {
                    game.moveTo(cellX(e.x), cellY(e.y));
                } else if (e.kind == "press") {
                    run({"xdotool", "mousedown", "1"});
                } else if (e.kind == "release") {
                    if (!eventually([&] { return !ladybugStays(); }, 3000)) {
                        break;
                    }
                    won = game.waitLog("completion entry: startyard.start1, 2 moves");
                    break;
                }
            }
            run({"xdotool", "mouseup", "1"});
        }
        ASSERT_TRUE(won) << game.log();
        EXPECT_NE(game.log().find("player 'abcdefghijklmnopqrstuvwxyz'"), std::string::npos);
        // The high-score list over the board, the message under it, and the
        // statistics button in the bar now that every level is done.
        failed = game.screenUntil("victory", {{"the high-score list", 500, 280, isDark},
                                              {"the victory message", 500, 530, isDark},
                                              {"the statistics button", 60, 265,
                                               [](uint32_t p) { return green(p) > 100 && red(p) < green(p); }}});
        ASSERT_EQ(failed, "");

        // A name, confirmed with the enter key.
        run({"xdotool", "windowfocus", game.windowId()});
        run({"xdotool", "type", "--delay", "60", "Ada"});
        run({"xdotool", "key", "Return"});
        ASSERT_TRUE(game.waitLog("completion entry: startyard.start1, 2 moves")) << game.log();
        ASSERT_TRUE(game.waitLog("player 'Ada'")) << game.log();

        // A click leaves the board; the finished level sends the camera back
        // to the map by itself.
        game.click(cellX(12), cellY(12));
        ASSERT_TRUE(game.waitLog("game state: ZOOM_FROM_BOARD")) << game.log();
        ASSERT_TRUE(game.waitLog("game state: LEVEL_VIEW")) << game.log();
        ASSERT_TRUE(game.waitLog("game state: ZOOM_TO_MAP")) << game.log();
        ASSERT_TRUE(game.waitLog("game state: LEVEL_MAP")) << game.log();
        failed = game.screenUntil("medal", {{"the gold medal", MEDAL_X, MEDAL_Y,
                                             [](uint32_t p) { return red(p) > 200 && green(p) > 150 && blue(p) < 160; }}});
        ASSERT_EQ(failed, "");

        // The options: open, one toggle, closed.
        game.click(60, 336);
        ASSERT_TRUE(game.waitLog("menu button 6")) << game.log();
        ASSERT_TRUE(game.waitLog("a menu panel holds the game")) << game.log();
        failed = game.screenUntil("options", {{"the options panel", 400, 300, isDark}});
        ASSERT_EQ(failed, "");
        ASSERT_TRUE(eventually([&] {
            game.click(266, 194);
            return game.waitLog("option 0 on", 1500);
        })) << game.log();
        EXPECT_NE(readFile(dir / "options.dat").find("<no_animations option='true'/>"), std::string::npos);
        game.click(745, 46);
        ASSERT_TRUE(game.waitLog("menu button 17")) << game.log();
        ASSERT_TRUE(game.waitLog("the menu panel has closed")) << game.log();

        // The quit dialog, cancelled.
        game.click(139, 336);
        ASSERT_TRUE(game.waitLog("a menu panel holds the game")) << game.log();
        failed = game.screenUntil("quit", {{"the quit dialog", 400, 380, isDark}});
        ASSERT_EQ(failed, "");
        ASSERT_TRUE(eventually([&] {
            game.click(424, 425);
            return game.waitLog("the menu panel has closed", 1500);
        })) << game.log();
        ASSERT_EQ(game.screenUntil("no quit dialog", {{"the map", 400, 380, isDirt}}), "");

        // And quit.
        game.click(139, 336);
        ASSERT_TRUE(game.waitLog("a menu panel holds the game")) << game.log();
        ASSERT_EQ(game.screenUntil("quit again", {{"the quit dialog", 400, 380, isDark}}), "");
        ASSERT_TRUE(eventually([&] {
            game.click(584, 425);
            return game.waitLog("shutting down: user quit", 1500);
        })) << game.log();
        EXPECT_EQ(game.exitStatus(), 0) << readFile(dir / "stderr.txt");
        const std::string log = game.log();
        const size_t dump = log.find("profile dump:");
        EXPECT_NE(dump, std::string::npos);
        EXPECT_LT(log.find("shutting down: user quit"), dump);
        EXPECT_NE(log.find("[INFO] normal process termination", dump), std::string::npos);
    }

    // What the run left: the records, plain and encrypted, and the options.
    const tovak::vantrel::CompletionData records = readRecords(dir.path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.begin()->second.name, "startyard.start1");
    EXPECT_EQ(records.begin()->second.move_count, 2u);
    EXPECT_EQ(records.begin()->second.player_name, "Ada");
    EXPECT_NE(readFile(dir / "completion.dat").find("player_name='Ada'"), std::string::npos);
    {
        using namespace tovak;
        ref<io::IStream> in(new io::StdioFileStream(dir / "options.dat", io::OpenMode::READ));
        EXPECT_EQ(vantrel::readOptions(in), unsigned(vantrel::OPTION_NO_ANIMATIONS));
    }

    // The second run reads the records back: a completed, gold level.
    PlayedGame again(dir.path(), "vantrel.1.log");
    startToTheMap(again);
    EXPECT_NE(again.log().find("1 levels, 1 completion records, 1 gold records"), std::string::npos);
    again.moveTo(300, 100);
    std::string failed = again.screenUntil(
        "map again", {{"the gold medal", MEDAL_X, MEDAL_Y, [](uint32_t p) { return red(p) > 200 && green(p) > 150 && blue(p) < 160; }},
                      {"the completed level's frame", FRAME_X, FRAME_Y,
                       [](uint32_t p) { return isFrameGreen(p) && green(p) >= 200; }}});
    EXPECT_EQ(failed, "");
    // A playable level's frame pulses once a second between a dim and this
    // bright green; a completed one stays bright.
    for (int look = 0; look < 2; ++look) {
        std::this_thread::sleep_for(350ms);
        const uint32_t frame = again.pixel(FRAME_X, FRAME_Y);
        EXPECT_TRUE(isFrameGreen(frame) && green(frame) >= 200) << std::hex << frame;
    }
    // The window's close button asks first and quits once asked again with
    // the dialog open.
    again.sendClose(display);
    ASSERT_TRUE(again.waitLog("a menu panel holds the game")) << again.log();
    ASSERT_TRUE(eventually([&] {
        again.sendClose(display);
        return again.waitLog("shutting down: user quit", 1000);
    })) << again.log();
    EXPECT_EQ(again.exitStatus(), 0);
}
