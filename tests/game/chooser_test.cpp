// The chooser: its scene pieces (frames, arcs, board previews), which levels
// and boards can be played, the medals and frames the records give them,
// hovering, the level's text and a board's result box, escape, and input
// dropped while a menu panel holds the game.
#include <gtest/gtest.h>

#include <cmath>

#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/io/level_text.h"
#include "tests/game/game_fixture.h"

using namespace vantrel_test;

namespace {

// The positions of a primitive's first stream, as (x, y) pairs.
std::vector<float> positionsOf(MediaEnvironment& env, video::ISimple3DPrimitive& p) {
    return vertexFloats(env, p.getVertexStreams()[0].buffer.get());
}

geom::float2 f2(float x, float y) { return geom::float2{{x, y}}; }

}  // namespace

TEST_F(GameFixture, FramesAreEightQuadsWithABorderOfASixtiethOfTheScale) {
    start();
    struct Case {
        float scale;
        float border;
    };
    for (const Case& c : {Case{600.0f, 10.0f}, Case{60.0f, 1.0f}}) {
        ref<video::ISimple3DPrimitive> frame = makeFramePrimitive(f2(100, 200), 15.0f, c.scale);
        std::vector<float> p = positionsOf(env, *frame);
        ASSERT_EQ(p.size(), 32u);
        // Vertex 4 row + column; x by column, y by row.
        EXPECT_NEAR(p[0], 100.0f - c.border, 1e-3f);
        EXPECT_NEAR(p[2], 100.0f, 1e-3f);
        EXPECT_NEAR(p[4], 115.0f, 1e-3f);
        EXPECT_NEAR(p[6], 115.0f + c.border, 1e-3f);
        EXPECT_NEAR(p[1], 200.0f - c.border, 1e-3f);
        EXPECT_NEAR(p[2 * 12 + 1], 215.0f + c.border, 1e-3f);
        EXPECT_EQ(frame->getPrimitiveCount(), 16);
        EXPECT_EQ(frame->getIndexBuffer(), g_media->mChooserIndexBuffer);
    }
    // One index buffer for all: 48 indices.
    EXPECT_EQ(g_media->mChooserIndexBuffer->getSize(), 96);
}

TEST(ChooserArcs, BandsStandAcrossTheirLine) {
    MediaEnvironment env;
    // A vertical line gets horizontal offsets, never a division by zero.
    MeshData v = makeArcMesh(f2(10, 10), f2(10.0005f, 50), 2.0f);
    ASSERT_EQ(v.first.size(), 12u);
    EXPECT_FLOAT_EQ(v.first[0], 11.0f);   // A = from + (w/2, 0)
    EXPECT_FLOAT_EQ(v.first[2], 9.0f);    // B = from - (w/2, 0)
    EXPECT_FLOAT_EQ(v.first[11], 50.0f);  // D's y
    for (float t : v.second) {
        EXPECT_EQ(t, 0.0f);
    }
    // A horizontal one gets vertical offsets; a diagonal one offsets at right
    // angles to it.
    MeshData h = makeArcMesh(f2(0, 0), f2(10, 0), 2.0f);
    EXPECT_NEAR(h.first[0], 0.0f, 1e-5f);
    EXPECT_NEAR(h.first[1], 1.0f, 1e-5f);
    EXPECT_NEAR(h.first[3], -1.0f, 1e-5f);
    MeshData d = makeArcMesh(f2(0, 0), f2(10, 10), 2.0f);
    const float ax = d.first[0], ay = d.first[1];
    EXPECT_NEAR(ax * 10.0f + ay * 10.0f, 0.0f, 1e-4f);
    EXPECT_NEAR(std::sqrt(ax * ax + ay * ay), 1.0f, 1e-5f);
}

TEST_F(GameFixture, BoardPreviewsDrawEveryCellUnderItsShader) {
    start();
    const ref<Level>& level = game->mChooser->mLevelData->mLevels.at("start");
    Board board;
    board.mLevel = level.get();
    board.mName = "p";
    board.mPosition[0] = 10;
    board.mPosition[1] = 10;
    std::map<std::pair<int, int>, std::string> cells;
    cells[{0, 14}] = "wall";
    cells[{1, 14}] = "hive_item_2_n";
    cells[{2, 14}] = "hive_item_2_w";
    cells[{3, 14}] = "boulder";
    cells[{4, 14}] = "filler";
    std::string text = boardTilesText(cells);
    board.mTiles = parseTiles(text);
    MeshBatches meshes;
    addBoardPreview(meshes, board);
    auto quads = [&](const ref<IndirectShader>& s) {
        auto found = meshes.find(s);
        return found == meshes.end() ? 0 : int(found->second.first.size() / 12);
    };
    EXPECT_EQ(quads(named(MediaShader::BGDIRT)), 1);
    EXPECT_EQ(quads(g_media->mObjectShaders.at(1)), 1);
    // A bee's "n" is its first turned picture; "w" takes its own.
    EXPECT_EQ(quads(g_media->mRotatedBeeShaders[3 * 2 + 0]), 1);
    EXPECT_EQ(quads(g_media->mObjectShaders.at(128)), 1);
    // A floor under the bees and the rock (and under every "empty" cell);
    // none under the wall or the filler.
    EXPECT_EQ(quads(g_media->mInteriorShader), 225 - 5 + 3);
    // The rock's square sits at the level's and board's offset plus its cell,
    // one unit, over 0.625 of its texture.
    const MeshData& rock = meshes.at(g_media->mObjectShaders.at(18));
    EXPECT_FLOAT_EQ(rock.first[0], 100 + 10 + 3);
    EXPECT_FLOAT_EQ(rock.first[1], 100 + 10 + 14);
    float maxU = 0.0f;
    for (size_t i = 0; i < rock.second.size(); i += 2) {
        maxU = std::max(maxU, rock.second[i]);
    }
    EXPECT_FLOAT_EQ(maxU, 0.625f);
}

TEST_F(GameFixture, WhatCanBePlayedAndWhatTheFramesSay) {
    start();
    Chooser& chooser = *game->mChooser;
    // "start" by its name, "second" only through a completed neighbour; a
    // level without boards is complete.
    EXPECT_EQ(frameShaderOf("start"), named(MediaShader::CHOOSER_BORDER_CANPLAY));
    EXPECT_EQ(frameShaderOf("second"), named(MediaShader::CHOOSER_BORDER_CANTPLAY));
    EXPECT_EQ(frameShaderOf("lone"), named(MediaShader::CHOOSER_BORDER_COMPLETE));
    EXPECT_EQ(boardFrameShaderOf("start", "next"), named(MediaShader::CHOOSER_BORDER_CANTPLAY));

    // A refused level only buzzes.
    clickMap(350, 350);
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
    EXPECT_EQ(plays(MediaSound::BUZZ), 1u);
    game->toggleMute();
    clickMap(350, 350);
    EXPECT_EQ(plays(MediaSound::BUZZ), 1u);
    game->toggleMute();

    zoomToLevel("start");
    // A refused board too.
    const std::pair<float, float> next = levelPixel(100 + 30 + 7.5f, 100 + 10 + 7.5f);
    click(next.first, next.second);
    EXPECT_EQ(game->getState(), GameState::LEVEL_VIEW);
    EXPECT_EQ(plays(MediaSound::BUZZ), 2u);

    zoomToBoard("start");
    finishBoard(3);
    EXPECT_EQ(boardFrameShaderOf("start", "start"), named(MediaShader::CHOOSER_BORDER_COMPLETE));
    EXPECT_EQ(boardFrameShaderOf("start", "next"), named(MediaShader::CHOOSER_BORDER_CANPLAY));
    zoomToBoard("next");
    finishBoard(1);
    runUntil([this] { return game->getState() == GameState::LEVEL_MAP; }, 3.0);
    EXPECT_EQ(frameShaderOf("start"), named(MediaShader::CHOOSER_BORDER_COMPLETE));
    EXPECT_EQ(frameShaderOf("second"), named(MediaShader::CHOOSER_BORDER_CANPLAY));
    EXPECT_EQ(chooser.mLevelData->mLevels.at("start")->mBoards.at("start")->mGoldMoves, 1);
}

TEST_F(GameFixture, MedalsFollowTheRecordsAndTheGoldCounts) {
    CompletionData records;
    addCompletionEntry(records, entryOf("start.start", 1, 50, "Ada"));
    addCompletionEntry(records, entryOf("start.next", 4, 50, "Ada"));
    addCompletionEntry(records, entryOf("second.start", 1, 50, "Ada"));
    saveCompletionData(records);
    start();
    Chooser& chooser = *game->mChooser;
    auto board = [&](const char* level, const char* name) {
        return chooser.mBoardMedals.at(chooser.mLevelData->mLevels.at(level)->mBoards.at(name));
    };
    auto level = [&](const char* name) { return chooser.mLevelMedals.at(chooser.mLevelData->mLevels.at(name)); };
    EXPECT_EQ(board("start", "start")->getShader(), named(MediaShader::CHOOSER_GOLD_MEDAL));
    EXPECT_EQ(board("start", "next")->getShader(), named(MediaShader::CHOOSER_SILVER_MEDAL));
    EXPECT_TRUE(board("start", "next")->isVisible());
    // A level is gold when every board is, silver when completed.
    EXPECT_EQ(level("start")->getShader(), named(MediaShader::CHOOSER_SILVER_MEDAL));
    EXPECT_EQ(level("second")->getShader(), named(MediaShader::CHOOSER_GOLD_MEDAL));
    EXPECT_TRUE(level("second")->isVisible());
    // The level medal sits below the level's right corner, 25 x 50.
    std::vector<float> p = positionsOf(env, *level("second"));
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        minX = std::min(minX, p[i]);
        maxX = std::max(maxX, p[i]);
        minY = std::min(minY, p[i + 1]);
        maxY = std::max(maxY, p[i + 1]);
    }
    EXPECT_NEAR(minX, 300 + 100 - 12.5f, 1e-3f);
    EXPECT_NEAR(maxX - minX, 25.0f, 1e-3f);
    EXPECT_NEAR(minY, 300 - 43.333332f, 1e-3f);
    EXPECT_NEAR(maxY - minY, 50.0f, 1e-3f);
    // Every level complete: the HELP button shows.
    EXPECT_TRUE(game->mMenu->mGameCompleted);

    // A better result turns the silver medal gold.
    zoomToLevel("start");
    zoomToBoard("next");
    finishBoard(1);
    EXPECT_EQ(board("start", "next")->getShader(), named(MediaShader::CHOOSER_GOLD_MEDAL));
    EXPECT_EQ(level("start")->getShader(), named(MediaShader::CHOOSER_GOLD_MEDAL));
}

TEST_F(GameFixture, HoverChangesFramesAndMedals) {
    CompletionData records;
    addCompletionEntry(records, entryOf("start.start", 1, 50, "Ada"));
    saveCompletionData(records);
    start();
    auto centre = mapPixel(125, 125);
    pointAt(centre.first, centre.second);
    EXPECT_EQ(frameShaderOf("start"), named(MediaShader::CHOOSER_BORDER_CANPLAY_HOVER));
    pointAt(700, 50);
    EXPECT_EQ(frameShaderOf("start"), named(MediaShader::CHOOSER_BORDER_CANPLAY));

    zoomToLevel("start");
    auto onBoard = levelPixel(100 + 10 + 7.5f, 100 + 10 + 7.5f);
    pointAt(onBoard.first, onBoard.second);
    EXPECT_EQ(boardFrameShaderOf("start", "start"), named(MediaShader::CHOOSER_BORDER_COMPLETE_HOVER));
    auto onMedal = levelPixel(100 + 10 + 14 + 1.8f, 100 + 10 - 6.5f + 3.7f);
    pointAt(onMedal.first, onMedal.second);
    EXPECT_EQ(boardFrameShaderOf("start", "start"), named(MediaShader::CHOOSER_BORDER_COMPLETE));
    const ref<Board>& board = game->mChooser->mLevelData->mLevels.at("start")->mBoards.at("start");
    EXPECT_EQ(game->mChooser->mBoardMedals.at(board)->getShader(), named(MediaShader::CHOOSER_GOLD_MEDAL_HOVER));

    // A click on the medal of a finished board shows its results; on the
    // medal button of an unfinished one nothing.
    feed("button 0", 1.0f);
    pass();
    feed("button 0", -1.0f);
    pass();
    ASSERT_TRUE(game->mChooser->mDialog);
    EXPECT_TRUE(dynamic_cast<BoardCompletionStatusDialog*>(game->mChooser->mDialog.get()));
    click(700, 100);
    runFor(0.6);
    auto otherMedal = levelPixel(100 + 30 + 14 + 1.8f, 100 + 10 - 6.5f + 3.7f);
    ref<Dialog> before = game->mChooser->mDialog;
    click(otherMedal.first, otherMedal.second);
    EXPECT_EQ(game->mChooser->mDialog, before);
}

TEST_F(GameFixture, TheLevelTextFadesOnAPressAndHoldsTheBoardsUntilThen) {
    start();
    clickMap(125, 125);
    runFor(1.1);
    ASSERT_EQ(game->getState(), GameState::LEVEL_VIEW);
    ref<Dialog> text = game->mChooser->mDialog;
    ASSERT_TRUE(dynamic_cast<TextDialog*>(text.get()));
    const ref<EntityGroup>& content = game->mChooser->mLevelGroups.at(game->mChooser->mCurrentLevel);
    auto shown = [&] {
        for (const auto& e : content->getChildren()) {
            if (e.get() == static_cast<video::IEntity*>(text->mGroup.get())) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(shown());
    // While the text stands the boards take no clicks.
    auto onBoard = levelPixel(100 + 10 + 7.5f, 100 + 10 + 7.5f);
    pointAt(onBoard.first, onBoard.second);
    EXPECT_EQ(boardFrameShaderOf("start", "start"), named(MediaShader::CHOOSER_BORDER_CANPLAY));
    // A press starts the half-second fade; a second one does not restart it.
    feed("button 0", 1.0f);
    feed("button 0", -1.0f);
    pass();
    const float fadeStart = game->mChooser->mDialogFadeStart;
    EXPECT_GT(fadeStart, 0.0f);
    runFor(0.2);
    feed("button 0", 1.0f);
    feed("button 0", -1.0f);
    pass();
    EXPECT_EQ(game->mChooser->mDialogFadeStart, fadeStart);
    EXPECT_TRUE(shown());
    runFor(0.4);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(game->mChooser->mDialog);
}

TEST_F(GameFixture, EscapeStepsBackOnlyFromALevelAndWhenKeysCount) {
    start();
    tap("esc");
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
    zoomToLevel("start");
    game->toggleIgnoreKeyboard();
    tap("esc");
    runFor(0.1);
    EXPECT_EQ(game->getState(), GameState::LEVEL_VIEW);
    game->toggleIgnoreKeyboard();
    tap("esc");
    EXPECT_EQ(game->getState(), GameState::ZOOM_TO_MAP);
}

TEST_F(GameFixture, InputWhileAPanelIsOpenIsDroppedNotDeferred) {
    start();
    game->onMenuButton(Menu::BUTTON::OPTIONS);
    runFor(0.5);
    // A click on the level (under the panel), then escape: nothing now...
    auto p = mapPixel(125, 125);
    feed("x-axis", (p.first / 400.0f - 1.0f) * 4.0f / 3.0f);
    feed("y-axis", 1.0f - p.second / 300.0f);
    feed("button 0", 1.0f);
    feed("button 0", -1.0f);
    pass();
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
    EXPECT_EQ(frameShaderOf("start"), named(MediaShader::CHOOSER_BORDER_CANPLAY));
    // ...and nothing once the panel is gone.
    game->onMenuButton(Menu::BUTTON::OPTIONS_CLOSE);
    runFor(0.5);
    ASSERT_FALSE(game->mChooser->mModal);
    runFor(0.1);
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
}

TEST_F(GameFixture, GoldRecordsOfUnknownBoardsAreSkipped) {
    writeLevelData(fixtureLevelText(),
                   "<completion-data>\n"
                   "    <completion-entry name='start.start' move_count='7' game_frames='40' player_name='g'/>\n"
                   "    <completion-entry name='start.gone' move_count='1' game_frames='40' player_name='g'/>\n"
                   "    <completion-entry name='gone.start' move_count='1' game_frames='40' player_name='g'/>\n"
                   "</completion-data>\n");
    start();
    const Level& level = *game->mChooser->mLevelData->mLevels.at("start");
    EXPECT_EQ(level.mBoards.at("start")->mGoldMoves, 7);
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
}

TEST_F(GameFixture, PointerValuesBecomeViewUnits) {
    start();
    Chooser& chooser = *game->mChooser;
    engine::input::InputEvent e{0.0f, -2.0f / 3.0f};
    chooser.pointerToViewX(&e);
    EXPECT_NEAR(e.value, 0.0f, 1e-4f);
    e.value = 4.0f / 3.0f;
    chooser.pointerToViewX(&e);
    EXPECT_NEAR(e.value, 600.0f, 1e-3f);
    e.value = 0.0f;
    chooser.pointerToViewY(&e);
    EXPECT_NEAR(e.value, 300.0f, 1e-3f);
    // In a level, the level's size.
    zoomToLevel("start");
    e.value = 1.0f;
    chooser.pointerToViewY(&e);
    EXPECT_NEAR(e.value, 50.0f, 1e-3f);
}
