// The Game's screen states over the null display and scripted input: the
// roots it gives the display, the zooms and their timing, entering and
// leaving boards, the completion records on their way to the chooser and the
// menu, the option toggles and hot keys, modal panels, and the quit paths.
#include <gtest/gtest.h>

#include "tests/game/game_fixture.h"

using namespace vantrel_test;

namespace {

const ref<video::IVideoRoot>& rootOf(const ref<video::VideoRootEntry>& e) { return e->root; }

}  // namespace

TEST_F(GameFixture, TheMapAndTheMenuShareTheWindow) {
    start();
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
    const video::VideoRootList& roots = env.display->getVideoRoots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], game->mChooserRoot);
    EXPECT_EQ(roots[1], game->mMenuRoot);
    EXPECT_EQ(rootOf(roots[0]).get(), static_cast<video::IVideoRoot*>(game->mChooser->getVideoRoot().get()));
    // The chooser in the square on the right, cleared black; the menu over
    // the whole window without clearing.
    EXPECT_EQ(roots[0]->x, 200);
    EXPECT_EQ(roots[0]->y, 0);
    EXPECT_EQ(roots[0]->width, 600);
    EXPECT_EQ(roots[0]->height, 600);
    EXPECT_TRUE(roots[0]->clear.clearColour);
    EXPECT_FALSE(roots[0]->clear.clearDepth);
    EXPECT_EQ(roots[0]->clear.colour[0], 0.0f);
    EXPECT_EQ(roots[0]->clear.colour[3], 0.0f);
    EXPECT_EQ(roots[1]->width, 0);
    EXPECT_FALSE(roots[1]->clear.clearColour);
    EXPECT_FALSE(roots[1]->clear.clearDepth);
    // Nothing completed yet: the statistics rows are there, the HELP
    // button is not.
    EXPECT_EQ(game->mMenu->mStatistics.count("Overall"), 1u);
    EXPECT_FALSE(game->mMenu->mGameCompleted);
}

TEST_F(GameFixture, ZoomsTakeOneSecondAndPlayTheirHums) {
    start();
    clickMap(125, 125);
    ASSERT_EQ(game->getState(), GameState::ZOOM_TO_LEVEL);
    EXPECT_EQ(plays(MediaSound::HUM_UP), 1u);
    const double began = game->mChooser->mZoomStartTime;
    while (env.engine.time + 0.05 < began + 0.99) {
        pass(0.05);
        ASSERT_EQ(game->getState(), GameState::ZOOM_TO_LEVEL) << env.engine.time - began;
    }
    runFor(0.05);
    EXPECT_EQ(game->getState(), GameState::LEVEL_VIEW);
    // The level's text, and the camera on the level.
    ASSERT_TRUE(game->mChooser->mDialog);
    EXPECT_NEAR(game->mChooser->mCamera->eye[0], 125.0f, 1e-3);
    EXPECT_NEAR(game->mChooser->mCamera->eye[1], 125.0f, 1e-3);

    // Escape steps back to the map.
    click(700, 100);
    tap("esc");
    EXPECT_EQ(game->getState(), GameState::ZOOM_TO_MAP);
    EXPECT_EQ(plays(MediaSound::HUM_DOWN), 1u);
    runFor(1.1);
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
    EXPECT_FALSE(game->mChooser->mDialog);
    EXPECT_NEAR(game->mChooser->mCamera->eye[0], 300.0f, 1e-3);
}

TEST_F(GameFixture, EachVisitOfABoardPlaysAFreshOne) {
    start();
    zoomToLevel("start");
    zoomToBoard("start");
    EXPECT_EQ(plays(MediaSound::HUM_UP_HIGH), 1u);
    ref<GameBoard> first = game->getBoard();
    ASSERT_TRUE(first);
    const video::VideoRootList& roots = env.display->getVideoRoots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], game->mBoardRoot);
    EXPECT_EQ(rootOf(roots[0]).get(), static_cast<video::IVideoRoot*>(first->mVideoRoot.get()));
    EXPECT_EQ(roots[0]->x, 200);
    EXPECT_EQ(roots[0]->width, 600);
    EXPECT_FALSE(roots[0]->clear.clearColour);
    // The board's info panel is drawn in the menu's bar.
    ASSERT_EQ(game->mMenu->mOverlay->getChildren().size(), 1u);
    EXPECT_EQ(game->mMenu->mOverlay->getChildren()[0].get(),
              static_cast<video::IEntity*>(first->mInfoGroup.get()));

    // BACK abandons the board: fade out, fade in, then the zoom out.
    game->onMenuButton(Menu::BUTTON::BACK);
    ASSERT_TRUE(runUntil([this] { return game->getState() != GameState::PLAYING; }, 1.5));
    EXPECT_EQ(game->getState(), GameState::ZOOM_FROM_BOARD);
    EXPECT_FALSE(game->getBoard());
    EXPECT_TRUE(game->mMenu->mOverlay->getChildren().empty());
    EXPECT_EQ(env.display->getVideoRoots()[0], game->mChooserRoot);
    runFor(1.1);
    EXPECT_EQ(game->getState(), GameState::LEVEL_VIEW);

    zoomToBoard("start");
    EXPECT_TRUE(game->getBoard());
    EXPECT_NE(game->getBoard(), first);
    // Nothing of the game holds the left board any more (no observer, menu
    // overlay, video root or piece): it goes with the test's reference.
    EXPECT_EQ(first->getRefCount__(), 1);
}

TEST_F(GameFixture, AResultReachesTheChooserTheBoardAndTheMenu) {
    start();
    zoomToLevel("start");
    zoomToBoard("start");
    const std::string key = "start.start";
    game->getBoard()->mCompletionEntryObservers.notify(entryOf(key, 3, 80, PLACEHOLDER_PLAYER_NAME));
    EXPECT_EQ(game->mChooser->mCompletionData.count(key), 1u);
    EXPECT_EQ(game->getBoard()->mCompletionData.count(key), 1u);
    EXPECT_EQ(game->mMenu->mStatistics.at("start")->mSilverCount, 1);
    // The records are saved at once, both files.
    EXPECT_TRUE(std::filesystem::exists(env.work / "completion.bin"));
    EXPECT_TRUE(std::filesystem::exists(env.work / "completion.dat"));
    // The name entry's report replaces the placeholder entry.
    game->getBoard()->mCompletionEntryObservers.notify(entryOf(key, 3, 80, "Ada"));
    ASSERT_EQ(game->mChooser->mCompletionData.count(key), 1u);
    EXPECT_EQ(game->mChooser->mCompletionData.find(key)->second.player_name, "Ada");
    EXPECT_NE(env.work.read("completion.dat").find("player_name='Ada'"), std::string::npos);
}

TEST_F(GameFixture, ACompletedLevelZoomsBackToTheMapUnlessNoAutoZoom) {
    for (bool autoZoom : {true, false}) {
        SCOPED_TRACE(autoZoom);
        game = ref<Game>();
        g_game.reset();
        g_media.reset();
        std::filesystem::remove(env.work / "completion.bin");
        std::filesystem::remove(env.work / "options.dat");
        start();
        if (!autoZoom) {
            game->toggleNoAutoZoom();
        }
        zoomToLevel("start");
        zoomToBoard("start");
        finishBoard(1);
        // The first board done: the level is not, and the view stays.
        runFor(1.5);
        ASSERT_EQ(game->getState(), GameState::LEVEL_VIEW);
        zoomToBoard("next");
        finishBoard(2);
        runFor(1.2);
        EXPECT_EQ(game->getState(), autoZoom ? GameState::LEVEL_MAP : GameState::LEVEL_VIEW);
    }
}

TEST_F(GameFixture, OptionTogglesApplySaveAndShowInTheMenu) {
    start();
    zoomToLevel("start");
    zoomToBoard("start");
    GameBoard& board = *game->getBoard();
    struct Case {
        int index;
        uint32_t bit;
    };
    for (const Case& c : {Case{0, OPTION_NO_ANIMATIONS}, Case{1, OPTION_IGNORE_KEYBOARD}, Case{3, OPTION_MUTE},
                          Case{4, OPTION_SLOW}, Case{5, OPTION_NO_AUTO_ZOOM}, Case{6, OPTION_HIDE_TIMER},
                          Case{7, OPTION_HIDE_DESCRIPTIONS}}) {
        SCOPED_TRACE(c.index);
        game->toggleOption(c.index);
        EXPECT_TRUE(game->getOptions() & c.bit);
        EXPECT_TRUE(board.mFlags & c.bit);
        EXPECT_TRUE(game->mMenu->mOptionBits & c.bit);
        std::string saved = env.work.read("options.dat");
        EXPECT_NE(saved.find("option='true'"), std::string::npos) << saved;
    }
    EXPECT_TRUE(game->mChooser->mIgnoreKeyboard);
    EXPECT_TRUE(game->mChooser->mMute);
    EXPECT_FALSE(game->mChooser->mAutoZoom);
    EXPECT_FALSE(game->mChooser->mShowDescriptions);
    EXPECT_FLOAT_EQ(board.mSpeedFactor, 4.0f);
    EXPECT_FALSE(board.mHudGroup->isVisible());
    // Applying all options at once shows no hot-key notice.
    game->applyOptions();
    EXPECT_EQ(game->mMenu->mNoticeStart, -999.0f);
    // And the file reads back as what was set.
    ref<io::IStream> in = g_fileSystem->open(io::tepath("options.dat"), io::OpenMode::READ);
    EXPECT_EQ(readOptions(in), game->getOptions() & OPTION_SAVED_BITS);
}

TEST_F(GameFixture, HotKeysFlipMuteAndSlowUnlessTheKeyboardIsIgnored) {
    start();
    tap("f5");
    EXPECT_TRUE(game->getOptions() & OPTION_MUTE);
    EXPECT_TRUE(game->mMenu->mOptionBits & OPTION_MUTE);
    EXPECT_EQ(game->mMenu->mNotice->getText(), "F5 - Mute ON");
    EXPECT_NE(env.work.read("options.dat").find("<mute option='true'/>"), std::string::npos);
    tap("f9");
    EXPECT_TRUE(game->getOptions() & OPTION_SLOW);
    EXPECT_EQ(game->mMenu->mNotice->getText(), "F9 - Slo-Mo ON");
    // Two presses in one pass cancel out.
    key("f5", 1.0f);
    key("f5", -1.0f);
    key("f5", 1.0f);
    pass();
    EXPECT_TRUE(game->getOptions() & OPTION_MUTE);
    EXPECT_EQ(game->mMenu->mNotice->getText(), "F5 - Mute ON");

    game->toggleIgnoreKeyboard();
    tap("f5");
    tap("f9");
    EXPECT_TRUE(game->getOptions() & OPTION_MUTE);
    EXPECT_TRUE(game->getOptions() & OPTION_SLOW);
}

TEST_F(GameFixture, AnOpenPanelHoldsTheChooserAndTheBoard) {
    start();
    zoomToLevel("start");
    zoomToBoard("start");
    game->onMenuButton(Menu::BUTTON::OPTIONS);
    EXPECT_TRUE(game->getOptions() & Game::MODAL);
    EXPECT_TRUE(game->mChooser->mModal);
    EXPECT_TRUE(game->getBoard()->mFlags & GameBoard::MODAL);
    runFor(0.5);
    EXPECT_EQ(game->mMenu->mState, Menu::State::OPTIONS_OPEN);
    // Still held while it closes; free once it has.
    game->onMenuButton(Menu::BUTTON::OPTIONS_CLOSE);
    pass();
    EXPECT_TRUE(game->getOptions() & Game::MODAL);
    runFor(0.5);
    EXPECT_EQ(game->mMenu->mState, Menu::State::IDLE);
    EXPECT_FALSE(game->getOptions() & Game::MODAL);
    EXPECT_FALSE(game->mChooser->mModal);
    EXPECT_FALSE(game->getBoard()->mFlags & GameBoard::MODAL);
    // MODAL is never saved.
    game->onMenuButton(Menu::BUTTON::OPTIONS);
    game->toggleMute();
    ref<io::IStream> in = g_fileSystem->open(io::tepath("options.dat"), io::OpenMode::READ);
    EXPECT_EQ(readOptions(in), unsigned(OPTION_MUTE));
}

TEST_F(GameFixture, QuitPathsAndTheEarlyCloseRequest) {
    start();
    try {
        game->onMenuButton(Menu::BUTTON::QUIT);
        ADD_FAILURE() << "no shutdown";
    } catch (const engine::NormalComponentShutdown& e) {
        EXPECT_EQ(e.getMessage(), "user quit");
    }
    // A close request that came before the menu stood opens the quit dialog
    // on the first pass, once.
    g_closeRequested = true;
    pass();
    EXPECT_FALSE(g_closeRequested);
    EXPECT_EQ(game->mMenu->mState, Menu::State::QUIT_OPENING);
    EXPECT_TRUE(game->getOptions() & Game::MODAL);
    runFor(0.5);
    EXPECT_EQ(game->mMenu->mState, Menu::State::QUIT_OPEN);
    // A help page that is not there is only a warning.
    EXPECT_NO_THROW(game->onMenuButton(Menu::BUTTON::WEB_HELP));
}

TEST_F(GameFixture, MissingRecordsAreWarningsAndTheGameStarts) {
    std::filesystem::remove(env.work / "distdata/gc.dat");
    env.work.write("completion.bin", "not an encrypted file");
    start();
    EXPECT_TRUE(game->mChooser->mCompletionData.empty());
    EXPECT_TRUE(game->mChooser->mGoldCompletionData.empty());
    EXPECT_EQ(game->getState(), GameState::LEVEL_MAP);
}

TEST_F(GameFixture, MissingLevelDataEndsTheStart) {
    std::filesystem::remove(env.work / "distdata/leveldata.txt");
    init_media();
    game = ref<Game>(new Game());
    g_game = game;
    EXPECT_THROW(game->reset(), io::FileNotFoundException);
}

TEST_F(GameFixture, SavedRecordsComeBackAtTheNextStart) {
    start();
    zoomToLevel("start");
    zoomToBoard("start");
    finishBoard(1);
    game = ref<Game>();
    g_game.reset();
    g_media.reset();
    start();
    const CompletionData& records = game->mChooser->mCompletionData;
    ASSERT_EQ(records.count("start.start"), 1u);
    EXPECT_EQ(records.find("start.start")->second.player_name, "Ada");
    const ref<Board>& board = game->mChooser->mLevelData->mLevels.at("start")->mBoards.at("start");
    EXPECT_TRUE(game->mChooser->mBoardMedals.at(board)->isVisible());
    EXPECT_EQ(game->mChooser->mBoardMedals.at(board)->getShader(), named(MediaShader::CHOOSER_GOLD_MEDAL));
}
