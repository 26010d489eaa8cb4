// A whole Game over the null display, null sound and scripted input: a small
// level set of its own written into the test's working directory (the
// generated data tree's level text and gold records, once there are any, are
// hidden from it), the engine's loop time under the test's control, and the
// pointer and keys fed in window pixels and key names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/cpp/sound/null_sound.h"
#include "game/cpp/game/game.h"
#include "game/cpp/gir/gir.h"
#include "game/cpp/io/completion_data.h"
#include "game/cpp/media/media_util.h"
#include "tests/game_data/media_test_support.h"

namespace vantrel_test {

// 225 cell names, top row first, from the cells named by (x, y) with y up;
// every other cell is "empty".
inline std::string boardTilesText(const std::map<std::pair<int, int>, std::string>& cells) {
    std::string text = "[";
    for (int r = 0; r < 15; ++r) {
        for (int x = 0; x < 15; ++x) {
            auto found = cells.find({x, 14 - r});
            text += (r || x ? ", '" : "'") + (found == cells.end() ? std::string("empty") : found->second) + "'";
        }
    }
    return text + "]";
}

// Two ladybugs of one colour on a floor of walls, which the player brings
// together with one move.
inline std::string twoLadybugsTiles() {
    std::map<std::pair<int, int>, std::string> cells;
    for (int x = 3; x < 12; ++x) {
        cells[{x, 3}] = "wall";
    }
    cells[{4, 4}] = "normal_item_0";
    cells[{6, 4}] = "normal_item_0";
    cells[{9, 6}] = "boulder";
    return boardTilesText(cells);
}

// Levels: "start" (a square of 50 at (100, 100)) with the boards "start"
// (at (10, 10)) and "next" (at (30, 10)), joined; "second" (100 at
// (300, 300)), joined to "start", with the board "start" (at (40, 40));
// and "lone" (50 at (450, 50)) without boards.
inline std::string fixtureLevelText() {
    const std::string tiles = twoLadybugsTiles();
    std::string t;
    t += "levelConnections = [('start', 'second')]\n";
    t += "start.name = \"Start\"\n";
    t += "start.position = (100, 100)\n";
    t += "start.level_size = 50\n";
    t += "start.levelText = \"The first level\"\n";
    t += "start.boardConnections = [('start', 'next')]\n";
    t += "start.boardLayout.start = (10, 10)\n";
    t += "start.start.boardText = \"First board\"\n";
    t += "start.start.boardTiles = " + tiles + "\n";
    t += "start.boardLayout.next = (30, 10)\n";
    t += "start.next.boardText = \"Second board\"\n";
    t += "start.next.boardTiles = " + tiles + "\n";
    t += "second.name = \"Second\"\n";
    t += "second.position = (300, 300)\n";
    t += "second.level_size = 100\n";
    t += "second.levelText = \"The second level\"\n";
    t += "second.boardConnections = ()\n";
    t += "second.boardLayout.start = (40, 40)\n";
    t += "second.start.boardText = \"Its board\"\n";
    t += "second.start.boardTiles = " + tiles + "\n";
    t += "lone.name = \"Lone\"\n";
    t += "lone.position = (450, 50)\n";
    t += "lone.level_size = 50\n";
    t += "lone.levelText = \"Nothing here\"\n";
    t += "lone.boardConnections = ()\n";
    return t;
}

// Gold: "start.start" in 1 move, "start.next" in 1, "second.start" in 1,
// and one record of a level the level data lacks.
inline std::string fixtureGoldText() {
    return "<completion-data>\n"
           "    <completion-entry name='start.start' move_count='1' game_frames='40' player_name='gold'/>\n"
           "    <completion-entry name='start.next' move_count='1' game_frames='40' player_name='gold'/>\n"
           "    <completion-entry name='second.start' move_count='1' game_frames='40' player_name='gold'/>\n"
           "    <completion-entry name='gone.start' move_count='1' game_frames='40' player_name='gold'/>\n"
           "</completion-data>\n";
}

inline BoardCompletionEntry entryOf(const std::string& key, uint32_t moves, uint32_t ticks, const std::string& player) {
    BoardCompletionEntry e(key);
    e.move_count = moves;
    e.game_frames = ticks;
    e.player_name = player;
    return e;
}

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_REQUIRE_DATA_TREE();
        // The test's own levels and gold records, whatever the tree holds.
        for (const char* name : {"distdata/leveldata.txt", "distdata/gc.dat", "options.dat", "completion.bin"}) {
            env.data->hidden.insert(name);
        }
        writeLevelData(fixtureLevelText(), fixtureGoldText());
        g_closeRequested = false;
    }
    void TearDown() override {
        g_game.reset();
        game = ref<Game>();
        g_closeRequested = false;
    }

    void writeLevelData(const std::string& levels, const std::string& gold) {
        std::filesystem::create_directories(env.work / "distdata/levels");
        env.work.write("distdata/leveldata.txt", levels);
        if (!gold.empty()) {
            env.work.write("distdata/gc.dat", gold);
        }
        for (const char* name : {"start", "second", "lone"}) {
            std::filesystem::copy_file(dataTree() / "misc/grass_tile_128.png",
                                       env.work / (std::string("distdata/levels/") + name + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // init_media, a Game in g_game, reset at engine time 10.
    void start() {
        init_media();
        env.engine.time = 10.0;
        game = ref<Game>(new Game());
        g_game = game;
        game->reset();
    }

    // One pass of the main loop's Game part, dt seconds after the last.
    void pass(double dt = 0.02) {
        env.engine.time += dt;
        game->update();
    }
    // Passes until the condition holds, at most for the given time; whether
    // it held.
    template <class F>
    bool runUntil(F condition, double seconds, double dt = 0.02) {
        const double end = env.engine.time + seconds;
        while (!condition()) {
            if (env.engine.time >= end) {
                return false;
            }
            pass(dt);
        }
        return true;
    }
    void runFor(double seconds, double dt = 0.02) {
        const double end = env.engine.time + seconds;
        while (env.engine.time < end) {
            pass(dt);
        }
    }

    // Pointer events in window pixels (800 x 600, y down), stamped just
    // after the loop time.
    void feed(const char* object, float value) {
        eventTime = std::max(eventTime, float(env.engine.time)) + 0.0001f;
        env.display->getScriptedPointer()->feed(object, eventTime, value);
    }
    void pointAt(float px, float py) {
        feed("x-axis", (px / 400.0f - 1.0f) * 4.0f / 3.0f);
        feed("y-axis", 1.0f - py / 300.0f);
        pass();
    }
    void click(float px, float py) {
        pointAt(px, py);
        feed("button 0", 1.0f);
        pass();
        feed("button 0", -1.0f);
        pass();
    }
    void key(const char* name, float value) {
        eventTime = std::max(eventTime, float(env.engine.time)) + 0.0001f;
        env.input->feed("keyboard", name, eventTime, value);
    }
    void tap(const char* name) {
        key(name, 1.0f);
        key(name, -1.0f);
        pass();
    }

    // Window pixels of a point on the map (600 x 600 map units), and of a
    // point of the current level's view.
    static std::pair<float, float> mapPixel(float x, float y) { return {200.0f + x, 600.0f - y}; }
    std::pair<float, float> levelPixel(float x, float y) const {
        const Level& level = *game->mChooser->mCurrentLevel;
        const float k = 600.0f / level.mSize;
        return {200.0f + (x - level.mPosition[0]) * k, 600.0f - (y - level.mPosition[1]) * k};
    }
    void clickMap(float x, float y) {
        auto p = mapPixel(x, y);
        click(p.first, p.second);
    }
    void clickLevel(float x, float y) {
        auto p = levelPixel(x, y);
        click(p.first, p.second);
    }

    // From the map into a level (its text dismissed) and onto a board.
    void zoomToLevel(const std::string& name) {
        const Level& level = *game->mChooser->mLevelData->mLevels.at(name);
        clickMap(level.mPosition[0] + level.mSize / 2, level.mPosition[1] + level.mSize / 2);
        runFor(1.1);
        ASSERT_EQ(game->getState(), GameState::LEVEL_VIEW);
        if (game->mChooser->mDialog) {
            click(700, 100);
            runFor(0.6);
        }
    }
    void zoomToBoard(const std::string& name) {
        const Level& level = *game->mChooser->mCurrentLevel;
        const Board& board = *level.mBoards.at(name);
        clickLevel(level.mPosition[0] + board.mPosition[0] + 7.5f, level.mPosition[1] + board.mPosition[1] + 7.5f);
        runFor(1.1);
        ASSERT_EQ(game->getState(), GameState::PLAYING);
    }
    // The board reports a result as at its victory and is then left.
    void finishBoard(uint32_t moves, const std::string& player = "Ada") {
        const std::string key = game->getBoard()->mBoardRecord->getKey();
        game->getBoard()->mCompletionEntryObservers.notify(entryOf(key, moves, 60, player));
        game->onMenuButton(Menu::BUTTON::BACK);
        ASSERT_TRUE(runUntil([this] { return game->getState() == GameState::LEVEL_VIEW; }, 3.0));
    }

    uint32_t plays(int sound) {
        return checked_cast<engine::sound::NullSoundSample>(g_media->mSounds[sound].get())->getPlayCount();
    }
    ref<IndirectShader> frameShaderOf(const std::string& level) {
        return game->mChooser->mLevelFrames.at(game->mChooser->mLevelData->mLevels.at(level))->getShader();
    }
    ref<IndirectShader> boardFrameShaderOf(const std::string& level, const std::string& board) {
        return game->mChooser->mBoardFrames.at(game->mChooser->mLevelData->mLevels.at(level)->mBoards.at(board))
            ->getShader();
    }
    static const ref<IndirectShader>& named(int shader) { return g_media->mShaders[shader]; }

    MediaEnvironment env;
    ref<Game> game;
    float eventTime = 0.0f;
};

}  // namespace vantrel_test
