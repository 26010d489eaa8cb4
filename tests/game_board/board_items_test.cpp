// Items: the colour rule and its chain, killer marks, death, falling pests
// and the ladybug's pull.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/cpp/gameobjects/fallingitem.h"
#include "game/cpp/gameobjects/normalitem.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardItems : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

Item* itemAt(BoardFixture& f, float x, float y) { return dynamic_cast<Item*>(f.at(x, y)); }

TEST_F(BoardItems, ColourRuleTable) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<std::pair<float, float>> dying;
        std::vector<std::pair<float, float>> living;
    };
    const Case cases[] = {
        {"two side by side", {"55", "##"}, {{0, 1}, {1, 1}}, {}},
        {"different colours", {"50", "##"}, {}, {{0, 1}, {1, 1}}},
        {"an L with a chained diagonal", {".55", "55#", "###"}, {{0, 1}, {1, 1}, {1, 2}, {2, 2}}, {}},
        {"diagonal only", {".5", "5#", "##"}, {}, {{0, 1}, {1, 2}}},
        {"one apart in a column", {"5", "5", "#"}, {{0, 1}, {0, 2}}, {}},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        f.start(c.rows);
        f.step(2);
        for (auto [x, y] : c.dying) {
            ASSERT_TRUE(f.at(x, y)) << c.what;
            EXPECT_EQ(f.at(x, y)->mItemState, ITEM_DYING) << c.what << " at " << x << "," << y;
        }
        for (auto [x, y] : c.living) {
            ASSERT_TRUE(f.at(x, y)) << c.what;
            EXPECT_EQ(f.at(x, y)->mItemState, ITEM_ALIVE) << c.what << " at " << x << "," << y;
        }
    }
}

TEST_F(BoardItems, AKillerMarkedPartnerDoesNotCountAColourMarkedOneDoes) {
    BoardFixture f;
    f.start({"555", "###"});
    GameBoard& b = f.board();
    (void)b;
    // The killers act before the colour checks of a tick; here by hand.
    itemAt(f, 1, 1)->markToDie(false);
    itemAt(f, 0, 1)->checkColorMatch();
    EXPECT_FALSE(f.at(0, 1)->mGonnaDieThisFrameFromColor);
    itemAt(f, 2, 1)->checkColorMatch();
    EXPECT_FALSE(f.at(2, 1)->mGonnaDieThisFrameFromColor);

    BoardFixture g;
    g.start({"55.", "###"});
    itemAt(g, 1, 1)->markToDie(true);
    itemAt(g, 0, 1)->checkColorMatch();
    EXPECT_TRUE(g.at(0, 1)->mGonnaDieThisFrameFromColor);
}

TEST_F(BoardItems, TheColourCheckLooksWhereTheItemStandsNow) {
    // The check keeps the hood cell of its last position: after a move it
    // must look at the new one.
    BoardFixture f;
    f.start({"5..5", "####"});
    GameObject* a = f.at(0, 1);
    ASSERT_TRUE(a);
    itemAt(f, 0, 1)->checkColorMatch();
    EXPECT_FALSE(a->mGonnaDieThisFrameFromColor);
    a->mPosition = a->mPrevPosition = BoardPoint{2, 1};
    f.board().initHood();
    dynamic_cast<Item*>(a)->checkColorMatch();
    EXPECT_TRUE(a->mGonnaDieThisFrameFromColor);
    EXPECT_TRUE(f.at(3, 1)->mGonnaDieThisFrameFromColor);
}

TEST_F(BoardItems, ItemsPassingEachOtherMeetHalfway) {
    BoardFixture f;
    f.start({"5...5", "....."});
    GameObject* a = f.piece(0);
    GameObject* c = f.piece(1);
    a->mPrevPosition = BoardPoint{3, 4.9f};
    a->mPosition = BoardPoint{3, 5.025f};
    c->mPrevPosition = BoardPoint{4, 5.1f};
    c->mPosition = BoardPoint{4, 4.975f};
    f.board().initHood();
    itemAt(f, 3, 5.025f)->checkColorMatch();
    EXPECT_FLOAT_EQ(a->mPosition.y, 5.0f);
    EXPECT_FLOAT_EQ(c->mPosition.y, 5.0f);
    EXPECT_TRUE(a->mGonnaDieThisFrameFromColor);
    EXPECT_TRUE(c->mGonnaDieThisFrameFromColor);
}

TEST_F(BoardItems, DeathAfterTwentyTicksWithOnePopEach) {
    BoardFixture f;
    BoardSession& s = f.start({"55", "##"});
    GameBoard& b = f.board();
    f.step(2);  // the mark in tick 1
    ASSERT_EQ(f.piece(0)->mItemState, ITEM_DYING);
    EXPECT_EQ(b.mItemsLeft, 2);
    EXPECT_EQ(f.piece(0)->mLevels[0], 1000);
    EXPECT_FALSE(f.piece(0)->hasFlag(GameObject::SELECTABLE));
    const float markClock = f.piece(0)->mClock;
    int removedAtTick = -1;
    std::vector<int> pops;
    for (int i = 0; i < 40; ++i) {
        f.step();
        if (removedAtTick < 0 && b.mItemsLeft == 0) {
            removedAtTick = b.mTicks;
            // Removed at the first tick at least one second after the mark.
            EXPECT_GE(float(GameBoard::now()) - markClock, 1.0f);
            EXPECT_LT(float(GameBoard::now()) - markClock, 1.0f + 0.0502f);
        }
        for (const std::string& sound : s.lastOutcome().sounds) {
            if (sound.rfind("pop", 0) == 0) {
                pops.push_back(b.mTicks);
            }
        }
    }
    ASSERT_GT(removedAtTick, 0);
    EXPECT_EQ(f.piece(0)->mItemState, ITEM_DEAD);
    EXPECT_FLOAT_EQ(f.piece(0)->mPosition.x, -100.0f);
    EXPECT_EQ(pops, (std::vector<int>{removedAtTick, removedAtTick + 1}));
}

TEST_F(BoardItems, FreezingHalfwayHoldsTheDeath) {
    BoardFixture f;
    f.start({"55", "##"});
    GameBoard& b = f.board();
    f.step(10);
    b.togglePause();
    f.step(60);  // three seconds paused
    EXPECT_EQ(b.mItemsLeft, 2);
    b.togglePause();
    f.step(16);
    EXPECT_EQ(b.mItemsLeft, 0);
}

// Dying is started again every tick the item is still on the board: a
// caterpillar whose heading fix-up lowered its levels stands at 1000 again
// before the next drag test, so the ant below cannot push it.
TEST_F(BoardItems, ADyingCaterpillarStaysUnpushable) {
    BoardFixture f;
    BoardSession& s = f.start({".......CC", ".......A", "", "", "", ""}, PlayOptions(),
                              {{'C', "stupid_item_3"}, {'A', "free_item_0"}});
    GameBoard& b = f.board();
    GameObject* ant = f.at(7, 4);
    ASSERT_TRUE(ant);
    s.target(7, 4);
    f.step(2);
    s.press();
    f.step();
    s.target(7, 9);
    const int frames = f.stepUntil([&] { return b.mItemsLeft == 1; }, 40);
    EXPECT_EQ(b.mTicks, 20);
    EXPECT_LT(frames, 40);
    EXPECT_FLOAT_EQ(ant->mPosition.x, 7.0f);
    EXPECT_FLOAT_EQ(ant->mPosition.y, 4.0f);
    EXPECT_EQ(b.mMoves, 0);
}

// The death's length follows the tick length: with the speed-up held from
// just after the mark, the item goes after a quarter of a second, and by
// then its picture has turned and swollen as a full death's does.
TEST_F(BoardItems, ASpedUpDeathStillSpinsAndSwells) {
    BoardFixture f;
    BoardSession& s = f.start({"55", "##"});
    GameBoard& b = f.board();
    f.step(2);  // the mark in tick 1
    GameObject* bug = f.piece(0);
    ASSERT_EQ(bug->mItemState, ITEM_DYING);
    const float markClock = bug->mClock;
    s.button1(true);
    float largestScale = 0.0f;
    f.stepUntil([&] {
        if (b.mItemsLeft > 0) {
            largestScale = std::max(largestScale, bug->mScale);
        }
        return b.mItemsLeft == 0;
    }, 40);
    ASSERT_EQ(b.mItemsLeft, 0);
    EXPECT_LT(float(GameBoard::now()) - markClock, 0.3f);
    EXPECT_GT(largestScale, 2.0f);
}

TEST_F(BoardItems, CockroachPictureFollowsItsSupport) {
    BoardFixture f;
    f.start({"a", ".", "#"});
    auto* roach = dynamic_cast<FallingItem*>(f.piece(0));
    ASSERT_TRUE(roach);
    f.step(2);
    EXPECT_LT(roach->mPosition.y, 2.0f);  // falling
    EXPECT_FALSE(roach->isBlocked(screen::down, roach->mLevels[0], false));
    f.step(10);
    EXPECT_FLOAT_EQ(roach->mPosition.y, 1.0f);
    EXPECT_TRUE(roach->isBlocked(screen::down, roach->mLevels[0], false));
    EXPECT_EQ(roach->mFlags & GameObject::ROTATES_WITH_BOARD, GameObject::ROTATES_WITH_BOARD);
    EXPECT_EQ(roach->mMobility, MobileObject::ALL_MOBILITY);
}

TEST_F(BoardItems, LadybugPullOneCellAMove) {
    BoardFixture f;
    BoardSession& s = f.start({"0....", "#####"});
    auto* bug = dynamic_cast<NormalItem*>(f.piece(0));
    ASSERT_TRUE(bug);
    s.target(0, 1);
    f.step();
    s.press();
    f.step();
    ASSERT_TRUE(bug->hasFlag(GameObject::SELECTED));
    s.target(0.4f, 1);  // within half a cell: nothing
    f.step(3);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 0.0f);
    s.target(3.0f, 1);
    f.step(2);  // the cursor reads the pointer after the frame's tick
    EXPECT_FLOAT_EQ(bug->mPosition.x, 0.125f);
    EXPECT_EQ(f.board().mMoves, 1);
    EXPECT_EQ(f.board().mFreeDragKeys, 0xFu & ~2u);
    f.step(7);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 1.0f);
    EXPECT_EQ(f.board().mMoves, 1);
    EXPECT_EQ(f.board().mFreeDragKeys, 0xFu);
    s.release();
    f.step(12);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 2.0f);  // the pull that started goes on to the grid line
    EXPECT_EQ(f.board().mMoves, 2);
    EXPECT_FALSE(bug->hasFlag(GameObject::SELECTED));
}

TEST_F(BoardItems, LadybugInMidAirCannotBePulledAndSlipperyLetsGo) {
    BoardFixture f;
    BoardSession& s = f.start({"0....", ".....", "#####"});
    auto* bug = dynamic_cast<NormalItem*>(f.piece(0));
    s.target(0, 2);
    f.step();
    s.press();
    s.target(2.0f, 2);
    f.step(3);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 0.0f);
    EXPECT_EQ(f.board().mMoves, 0);

    PlayOptions slippery;
    slippery.options = OPTION_SLIPPERY_CURSOR;
    BoardSession& t = f.start({"0....", "#####"}, slippery);
    bug = dynamic_cast<NormalItem*>(f.piece(0));
    t.target(0, 1);
    f.step();
    t.press();
    f.step();
    t.target(3, 1);
    f.step(20);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 1.0f);  // let go after one pull
    EXPECT_EQ(f.board().mMoves, 1);
    EXPECT_FALSE(bug->hasFlag(GameObject::SELECTED));
}

TEST_F(BoardItems, PullIntoAWallIsRefusedAndADetachedPullerGivesItsKeyBack) {
    BoardFixture f;
    BoardSession& s = f.start({"0#", "##"});
    auto* bug = dynamic_cast<NormalItem*>(f.piece(0));
    s.target(0, 1);
    f.step();
    s.press();
    s.target(1.0f, 1);
    f.step(3);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 0.0f);
    EXPECT_EQ(f.board().mMoves, 0);

    BoardSession& t = f.start({"0...", "####"});
    bug = dynamic_cast<NormalItem*>(f.piece(0));
    t.target(0, 1);
    f.step();
    t.press();
    f.step();
    t.target(2, 1);
    f.step(2);
    ASSERT_TRUE(bug->hasKeyH());
    bug->detach();
    EXPECT_EQ(f.board().mFreeDragKeys, 0xFu);
    EXPECT_EQ(f.board().mItemsLeft, 0);
}

}  // namespace
