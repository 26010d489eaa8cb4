// Play: victory and its once-only rule, both completion reports, medal
// texts, the name entry, fades, dialogs and the board's safety with its
// listeners.
#include <gtest/gtest.h>

#include "game/cpp/io/completion_data.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/io/tepath.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

// Two ladybugs one cell apart: pulling the left one a cell wins in one move.
const std::vector<std::string> ONE_MOVE = {"0.0", "###"};
// Two cockroaches that match at once: won in no move.
const std::vector<std::string> AT_ONCE = {"aa", "##"};

class BoardPlay : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_REQUIRE_BOARD_DATA();
        gLastPlayerName = PLACEHOLDER_PLAYER_NAME;
    }
    void TearDown() override { gLastPlayerName = PLACEHOLDER_PLAYER_NAME; }

    // Plays the one-move board to its victory.
    void winInOneMove(BoardFixture& f, int gold, const CompletionData& records = {}) {
        BoardSession& s = f.start(ONE_MOVE, PlayOptions(), {}, records, gold);
        s.target(0, 1);
        f.step();
        s.press();
        f.step();
        s.target(1.6f, 1);
        f.step();
        s.release();
        ASSERT_LT(f.stepUntil([&] { return f.board().mVictoryDeclared; }), 200);
    }
    static std::string textDialog(GameBoard& b) { return b.mTextDialog ? b.mTextDialog->mText->getText() : ""; }
};

// Every press of a pause key in a frame toggles the pause: two presses in
// one frame leave the board running.
TEST_F(BoardPlay, EachPausePressInAFrameCounts) {
    for (const char* key : {"pause", "p"}) {
        for (int presses : {1, 2, 3}) {
            SCOPED_TRACE(std::string(key) + " x" + std::to_string(presses));
            BoardFixture f;
            BoardSession& s = f.start({"a..", "#.."});
            f.step(3);
            for (int i = 0; i < presses; ++i) {
                s.key(key, true);
                s.key(key, false);
            }
            f.step();
            EXPECT_EQ(f.board().mPaused, presses % 2 == 1);
        }
    }
}

TEST_F(BoardPlay, VictoryHalfASecondAfterTheLastItemAndOnlyOnce) {
    BoardFixture f;
    BoardSession& s = f.start(AT_ONCE);
    GameBoard& b = f.board();
    f.stepUntil([&] { return b.mItemsLeft == 0; });
    const double lastItem = b.mLastItemTime;
    ASSERT_GE(lastItem, 0.0);
    f.stepUntil([&] { return b.mVictoryDeclared; });
    EXPECT_GE(GameBoard::now() - lastItem, 0.5);
    EXPECT_LT(GameBoard::now() - lastItem, 0.5 + 0.0502);
    EXPECT_EQ(s.allReports().size(), 1u);
    // The victory dialogs hold the board; no_auto_zoom's dismissal keeps it
    // on screen and the victory is not declared again.
    b.mFlags |= OPTION_NO_AUTO_ZOOM;
    f.step(5);
    const int ticks = b.mTicks;
    EXPECT_TRUE(b.isFrozen());
    // The first click settles the name, the second dismisses the dialogs.
    for (int click = 0; click < 2; ++click) {
        s.press();
        f.step();
        s.release();
        f.step();
    }
    f.step(30);
    EXPECT_TRUE(b.mFinished);
    EXPECT_FALSE(b.mTextDialog);
    EXPECT_GT(b.mTicks, ticks);
    EXPECT_EQ(s.allReports().size(), 2u);
    EXPECT_FALSE(s.left());
}

TEST_F(BoardPlay, GoldAndSilverTextsAndBothReports) {
    {
        BoardFixture f;
        winInOneMove(f, 1);
        GameBoard& b = f.board();
        EXPECT_EQ(b.mMoves, 1);
        EXPECT_EQ(b.mHighScorePlace, 0);
        EXPECT_EQ(textDialog(b).rfind("You got a gold medal!", 0), 0u) << textDialog(b);
        ASSERT_EQ(f.session->allReports().size(), 1u);
        EXPECT_EQ(f.session->allReports()[0].player_name, PLACEHOLDER_PLAYER_NAME);
        EXPECT_EQ(f.session->allReports()[0].move_count, 1u);
        EXPECT_EQ(f.session->allReports()[0].name, "yard.b");
    }
    {
        BoardFixture f;
        winInOneMove(f, 0);
        GameBoard& b = f.board();
        EXPECT_NE(textDialog(b).find("To get the gold, try to do this level in 0 moves."), std::string::npos)
            << textDialog(b);
        // The name: typed, confirmed with enter, reported a second time.
        f.session->typeText("Ada");
        f.step();
        EXPECT_EQ(b.mTypedName, "Ada");
        f.session->key("enter", true);
        f.step();
        ASSERT_EQ(f.session->allReports().size(), 2u);
        EXPECT_EQ(f.session->allReports()[1].player_name, "Ada");
        EXPECT_EQ(gLastPlayerName, "Ada");
        EXPECT_FALSE(b.mNameEntryActive);
        EXPECT_EQ(textDialog(b).rfind("You have taken your rightful place", 0), 0u);
        // The records hold the named entry only.
        const CompletionData& r = f.session->records();
        ASSERT_EQ(r.count("yard.b"), 1u);
        EXPECT_EQ(r.find("yard.b")->second.player_name, "Ada");
        EXPECT_EQ(b.mStatusDialog->mCells[BoardCompletionStatusDialog::nameCell(0)]->getText(), "Ada");
    }
}

TEST_F(BoardPlay, NameEntryWidthLimitAnonymousAndTheLastName) {
    BoardFixture f;
    winInOneMove(f, 5);
    GameBoard& b = f.board();
    ASSERT_TRUE(b.mNameEntryActive);
    EXPECT_EQ(b.mTypedName, "");  // the first entry starts empty
    f.session->typeText("Bo");
    f.step();
    f.session->typeText(std::string(60, 'W'));
    f.step();
    EXPECT_EQ(b.mTypedName, "Bo");  // too wide: refused
    EXPECT_EQ(g_inputDriver->getText(), "Bo");
    // "p" is typed, not a pause.
    f.session->key("p", true);
    f.step();
    EXPECT_FALSE(b.mPaused);
    f.session->typeText(std::string(2, '\b'));
    f.step();
    EXPECT_EQ(b.mTypedName, "");
    f.session->press();
    f.step();
    ASSERT_EQ(f.session->allReports().size(), 2u);
    EXPECT_EQ(f.session->allReports()[1].player_name, "Anonymous");
    EXPECT_EQ(gLastPlayerName, PLACEHOLDER_PLAYER_NAME);

    // The next entry starts with the last name entered.
    gLastPlayerName = "Cy";
    BoardFixture g;
    winInOneMove(g, 5);
    EXPECT_EQ(g.board().mTypedName, "Cy");
    EXPECT_EQ(g_inputDriver->getText(), "Cy");
}

TEST_F(BoardPlay, AResultThatDoesNotRankGetsNoNameEntry) {
    CompletionData records;
    for (int i = 0; i < 7; ++i) {
        BoardCompletionEntry e(std::string("yard.b"));
        e.move_count = 0;
        e.game_frames = uint32_t(i);
        e.player_name = "Ace";
        addCompletionEntry(records, e);
    }
    // A placeholder left under a key that sorts first does not move this
    // board's place.
    BoardCompletionEntry stale(std::string("aaa.first"));
    stale.player_name = PLACEHOLDER_PLAYER_NAME;
    records.emplace(stale.name, stale);
    BoardFixture f;
    winInOneMove(f, 5, records);
    GameBoard& b = f.board();
    EXPECT_EQ(b.mHighScorePlace, -1);
    EXPECT_FALSE(b.mNameEntryActive);
    EXPECT_EQ(textDialog(b).rfind("Congratulations on your victory!", 0), 0u) << textDialog(b);
    EXPECT_EQ(f.session->records().count("yard.b"), 7u);

    // With fewer results the place is the rank among this board's entries.
    CompletionData three;
    for (int i = 0; i < 3; ++i) {
        BoardCompletionEntry e(std::string("yard.b"));
        e.move_count = uint32_t(i == 0 ? 0 : 9);
        e.player_name = "Ace";
        addCompletionEntry(three, e);
    }
    three.emplace(stale.name, stale);
    BoardFixture g;
    winInOneMove(g, 5, three);
    EXPECT_EQ(g.board().mHighScorePlace, 1);
    EXPECT_FLOAT_EQ(g.board().mNameLineY, 27.3f - 1.304f);
}

TEST_F(BoardPlay, RestartAndAbandonFades) {
    BoardFixture f;
    BoardSession& s = f.start({"a..", "#.."});
    GameBoard& b = f.board();
    f.step(3);
    s.key("r", true);
    f.step();
    EXPECT_EQ(b.mFadeState, FadeState::RESTART_OUT);
    const double start = b.mFadeStart;
    f.stepUntil([&] { return b.mFadeState != FadeState::RESTART_OUT; });
    EXPECT_GE(GameBoard::now() - start, 0.5);
    EXPECT_EQ(b.mFadeState, FadeState::RESTART_IN);
    EXPECT_EQ(b.mTicks, 0);  // reset
    EXPECT_TRUE(b.isFrozen());
    const double in = b.mFadeStart;
    f.stepUntil([&] { return b.mFadeState == FadeState::PLAYING; });
    EXPECT_GE(GameBoard::now() - in, 1.0);
    EXPECT_LT(GameBoard::now() - in, 1.0 + 0.0502);
    EXPECT_FALSE(b.mFader->isVisible());
    EXPECT_FALSE(s.left());

    // Restart during pause: from half darkness, back unpaused.
    b.togglePause();
    b.restart();
    f.step();
    EXPECT_GE(b.mFaderColour->getStaticValue().getFloat4()[3], 0.5f);
    f.stepUntil([&] { return b.mFadeState == FadeState::PLAYING; });
    EXPECT_FALSE(b.mPaused);

    // Abandon: out 0.5 s, a short fade-in of 0.5 s, then the board is left,
    // and a listener may release it.
    s.key("esc", true);
    f.step();
    EXPECT_EQ(b.mFadeState, FadeState::ABANDON_OUT);
    const int frames = f.stepUntil([&] { return s.left(); });
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(b.mFadeState, FadeState::ABANDON_IN);
}

TEST_F(BoardPlay, AFinishedListenerMayReleaseTheBoard) {
    BoardFixture f;
    f.start({"#"});
    // A board of its own, held only here, as the Game holds it.
    ref<GameBoard> board(new GameBoard());
    board->initMedia();
    board->reset(f.record, false, false, 0);
    GameBoard* raw = board.get();
    bool called = false;
    raw->mBoardFinishedObservers.addObserver(&called, [&] {
        called = true;
        board = nullptr;  // the last reference goes inside the board's update
    });
    raw->abandon();
    for (int i = 0; i < 40 && !called; ++i) {
        f.env.mEngine->mTime += 0.05;
        raw->update();
    }
    EXPECT_TRUE(called);
    EXPECT_FALSE(board);
}

TEST_F(BoardPlay, DescriptionHoldsUntilAClickAndRestartFromVictoryIsNotFrozen) {
    BoardFixture f;
    PlayOptions options;
    options.description = true;
    BoardSession& s = f.start(AT_ONCE, options);
    GameBoard& b = f.board();
    f.step(10);
    EXPECT_EQ(b.mTicks, 0);
    EXPECT_EQ(textDialog(b), "A test board");
    s.press();
    f.step();
    s.release();
    f.step(10);  // 0.5 s of fading, then the board runs
    EXPECT_FALSE(b.mTextDialog);
    EXPECT_GT(b.mTicks, 0);

    // A restart from the victory dialogs with descriptions hidden: the old
    // dialogs go with the reset, so nothing holds the new run.
    PlayOptions hidden;
    hidden.options = OPTION_HIDE_DESCRIPTIONS;
    BoardFixture g;
    BoardSession& t = g.start({"aa...a", "######"}, hidden);
    GameBoard& c = g.board();
    g.stepUntil([&] { return c.mItemsLeft == 1; });
    c.mLastItemTime = GameBoard::now();  // as if the board had been cleared
    g.stepUntil([&] { return c.mVictoryDeclared; });
    ASSERT_TRUE(c.mNameEntryActive);
    t.key("r", true);  // typed into the name, not a restart
    g.step();
    EXPECT_EQ(c.mFadeState, FadeState::PLAYING);
    c.restart();  // the menu's restart
    EXPECT_EQ(t.allReports().back().player_name, "Anonymous");
    g.stepUntil([&] { return c.mFadeState == FadeState::PLAYING; });
    EXPECT_FALSE(c.mTextDialog);
    EXPECT_FALSE(c.mStatusDialog);
    const int ticks = c.mTicks;
    g.step(3);
    EXPECT_EQ(c.mTicks, ticks + 3);
}

TEST_F(BoardPlay, NamesWithMarkupRoundTripThroughBothFiles) {
    BoardFixture f;  // the runner's file system writes into its own directory
    CompletionData records;
    const std::vector<std::string> names = {"<b>", "Tom & Jerry", "O'Neil", "say \"hi\"", PLACEHOLDER_PLAYER_NAME};
    for (size_t i = 0; i < names.size(); ++i) {
        BoardCompletionEntry e(std::string("yard.b") + char('a' + i));
        e.player_name = names[i];
        e.move_count = uint32_t(i);
        addCompletionEntry(records, e);
    }
    saveCompletionData(records);
    CompletionData back = loadCompletionData();
    ASSERT_EQ(back.size(), names.size());
    size_t i = 0;
    for (const auto& item : back) {
        EXPECT_EQ(item.second.player_name, i + 1 == names.size() ? std::string("Anonymous") : names[i]);
        ++i;
    }
    ref<io::IStream> text = g_fileSystem->open(io::tepath(COMPLETION_TEXT_FILE_NAME), io::OpenMode::READ);
    CompletionData plain = readCompletionData(text);
    EXPECT_EQ(plain.find("yard.ba")->second.player_name, "<b>");
    EXPECT_EQ(plain.find("yard.bb")->second.player_name, "Tom & Jerry");
}

}  // namespace
