// The tick: its timing, the freeze, the phases and the collision fix-up.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <stdexcept>
#include <vector>

#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardTick : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }

    // One frame of the board at an engine time.
    void frameAt(BoardFixture& f, double t) {
        f.env.mEngine->mTime = t;
        f.board().update();
    }
};

TEST_F(BoardTick, AtMostOneTickAFrameAndCatchUpWithoutTicks) {
    BoardFixture f;
    f.start({"#"});
    GameBoard& b = f.board();
    const double t0 = b.mClock;
    frameAt(f, t0 + 0.04);
    EXPECT_EQ(b.mTicks, 0);  // the first tick runs one tick length after the reset
    frameAt(f, t0 + 0.3);    // 0.3 s late: one tick, the clock skips past the rest
    EXPECT_EQ(b.mTicks, 1);
    const double now = double(float(t0 + 0.3));  // the loop time is a float
    EXPECT_LT(now - b.mClock, 0.05 + 1e-6);
    EXPECT_GE(now - b.mClock, 0.0);
    frameAt(f, t0 + 0.31);
    EXPECT_EQ(b.mTicks, 1);
    frameAt(f, t0 + 0.36);
    EXPECT_EQ(b.mTicks, 2);
    // A stall of an hour costs one tick and no hang.
    frameAt(f, t0 + 3600.0);
    EXPECT_EQ(b.mTicks, 3);
    EXPECT_LT(t0 + 3600.0 - b.mClock, 0.05 + 1e-3);
}

TEST_F(BoardTick, LongUptimesNeverStallTheTickLoop) {
    BoardFixture f;
    f.env.mEngine->mTime = 4194304.0;  // 48 days: the loop time moves in 0.5 s steps
    f.start({"a", "#"});
    GameBoard& b = f.board();
    for (int i = 1; i <= 40; ++i) {
        frameAt(f, 4194304.0 + 0.05 * i);
    }
    EXPECT_GT(b.mTicks, 0);
    EXPECT_LE(double(float(GameBoard::now())) - b.mClock, 0.05 + 1e-3);
}

TEST_F(BoardTick, NewTickLengthFromTheNextTick) {
    BoardFixture f;
    BoardSession& s = f.start({"#"});
    f.step(2);
    EXPECT_FLOAT_EQ(UPDATE_TIME, 0.05f);
    s.button1(true);
    f.step();
    EXPECT_FLOAT_EQ(UPDATE_TIME, 0.0125f);
    s.button1(false);
    f.step();
    EXPECT_FLOAT_EQ(UPDATE_TIME, 0.05f);
    // ignore_keyboard turns the key off, not the button.
    PlayOptions options;
    options.options = OPTION_IGNORE_KEYBOARD;
    BoardSession& s2 = f.start({"#"}, options);
    f.step();
    s2.key("left ctrl", true);
    f.step();
    EXPECT_FLOAT_EQ(UPDATE_TIME, 0.05f);
    s2.button1(true);
    f.step();
    EXPECT_FLOAT_EQ(UPDATE_TIME, 0.0125f);
    // The slow option: four times the tick length, speed-up to 0.05.
    options.options = OPTION_SLOW;
    BoardSession& s3 = f.start({"#"}, options);
    EXPECT_FLOAT_EQ(UPDATE_TIME, 0.2f);
    s3.button1(true);
    f.env.mEngine->mTime = f.board().mClock + 0.25;
    f.board().update();
    EXPECT_FLOAT_EQ(UPDATE_TIME, 0.05f);
}

TEST_F(BoardTick, NoTickWhileFrozenAndOneAtOnceAfter) {
    BoardFixture f;
    f.start({"#"});
    GameBoard& b = f.board();
    double t = b.mClock;
    frameAt(f, t += 0.06);
    ASSERT_EQ(b.mTicks, 1);
    b.togglePause();
    for (int i = 0; i < 10; ++i) {
        frameAt(f, t += 0.06);
    }
    EXPECT_EQ(b.mTicks, 1);
    EXPECT_DOUBLE_EQ(b.mClock, double(float(t)) - double(UPDATE_TIME));
    b.togglePause();
    frameAt(f, t += 0.001);
    EXPECT_EQ(b.mTicks, 2);
    // MODAL freezes too.
    b.mFlags |= GameBoard::MODAL;
    frameAt(f, t += 0.06);
    EXPECT_EQ(b.mTicks, 2);
}

TEST_F(BoardTick, PhaseMapHoldsTheBoardPhasesAndThePiecesInOrder) {
    BoardFixture f;
    f.start({"a"});
    GameBoard& b = f.board();
    // The board's nine and the cockroach's: a piece's 1, 21 and 25, a
    // mobile piece's 9, 16 and 18, an item's 8, 15, 17 and 24, a picture's 23.
    std::vector<int> keys;
    for (auto& e : b.updatePhases()) {
        keys.push_back(e.first);
    }
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 3, 5, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26}));
    // One entry of the cockroach in each of its keys, after the board's.
    EXPECT_EQ(b.updatePhases().at(Phase::HEADING)->size(), 1u);
    EXPECT_EQ(b.updatePhases().at(Phase::NORMALIZE_V)->size(), 1u);
    // An owner's second callback under one key replaces its first.
    int calls = 0;
    b.addUpdatePhase(40, &calls, [&] { calls += 1; });
    b.addUpdatePhase(40, &calls, [&] { calls += 10; });
    b.updateGameFrame();
    EXPECT_EQ(calls, 10);
}

// Every phase reads the engine's loop time of its own frame: the next tick
// the new time, and after a tick ended by an exception the engine's time as
// it is.
TEST_F(BoardTick, TicksReadTheLoopTimeOfTheirOwnFrame) {
    BoardFixture f;
    f.start({"a"});
    GameBoard& b = f.board();
    auto* roach = dynamic_cast<MediaObject*>(f.piece(0));
    ASSERT_TRUE(roach);
    std::vector<double> seen;
    bool fail = false;
    int owner = 0;
    b.addUpdatePhase(40, &owner, [&] {
        seen.push_back(GameBoard::now());
        if (fail) {
            throw std::runtime_error("phase failed");
        }
    });
    f.env.mEngine->mTime = 2.25;
    b.updateGameFrame();
    EXPECT_EQ(roach->mAnimStart, 2.25f);
    f.env.mEngine->mTime = 2.5;
    EXPECT_EQ(GameBoard::now(), 2.5);
    b.updateGameFrame();
    EXPECT_EQ(roach->mAnimStart, 2.5f);
    fail = true;
    f.env.mEngine->mTime = 2.75;
    EXPECT_THROW(b.updateGameFrame(), std::runtime_error);
    f.env.mEngine->mTime = 3.0;
    EXPECT_EQ(GameBoard::now(), 3.0);
    EXPECT_EQ(seen, (std::vector<double>{2.25, 2.5, 2.75}));
}

// A falling piece in the middle of the board, placed by hand.
struct Placed {
    GameObject* piece;
    float y;
};

TEST_F(BoardTick, CollisionResolutionAlongY) {
    BoardFixture f;
    // Two cockroaches, a rock and a wall, far apart; moved by hand.
    f.start({"a...a...o...#"});
    GameBoard& b = f.board();
    GameObject* low = f.at(0, 0);
    GameObject* high = f.at(4, 0);
    GameObject* rock = f.at(8, 0);
    GameObject* wall = f.at(12, 0);
    auto place = [&](GameObject* p, float x, float y) {
        p->mPosition = BoardPoint{x, y};
        p->resetSideLevels();
    };

    // Equal levels: each gives way by half the overlap, the levels rise.
    place(low, 5, 5);
    place(high, 5, 5.5f);
    b.initHood();
    b.resolveY(low);
    EXPECT_FLOAT_EQ(low->mPosition.y, 4.75f);
    EXPECT_FLOAT_EQ(high->mPosition.y, 5.75f);
    EXPECT_EQ(low->mLevels[1], 11);
    EXPECT_EQ(high->mLevels[2], 10);
    EXPECT_EQ(high->mLevels[1], 11);

    // A weaker piece is put flush against a stronger one and takes its side
    // level.
    place(low, 12, 0.5f);
    place(high, 4, 9);
    b.initHood();
    b.resolveY(low);
    EXPECT_FLOAT_EQ(low->mPosition.y, 1.0f);
    EXPECT_EQ(low->mLevels[1], 10000);

    // The strength passes along a row: the rock's push moves both cockroaches.
    place(rock, 3, 7.875f);
    place(high, 3, 7);
    place(low, 3, 6);
    b.initHood();
    b.resolveY(high);
    EXPECT_FLOAT_EQ(high->mPosition.y, 6.875f);
    EXPECT_FLOAT_EQ(low->mPosition.y, 5.875f);
    EXPECT_EQ(low->mLevels[2], 120);
    EXPECT_FLOAT_EQ(rock->mPosition.y, 7.875f);

    // A pass colour equal to the mover's colour lets it through.
    wall->mPassColor = 0;
    place(low, 12, 0.5f);
    place(high, 4, 9);
    place(rock, 8, 9);
    b.initHood();
    b.resolveY(low);
    EXPECT_FLOAT_EQ(low->mPosition.y, 0.5f);
}

// Contacts by where the two pieces stand: exactly on cells (the same one,
// or next to each other) or between cells.
TEST_F(BoardTick, CollisionResolutionFindsContactsOnAndBetweenCells) {
    struct Case {
        BoardPoint low, high;
        float lowY, highY;  // after resolveY(low)
    };
    // In a contact the mover gives way by half the overlap, and its raised
    // strength then pushes the other piece flush.
    const Case cases[] = {
        {{5, 5}, {5, 5}, 4.5f, 5.5f},          // one cell
        {{5, 5}, {5, 6}, 5.0f, 6.0f},          // next cells: no contact
        {{5, 5}, {5.5f, 5.5f}, 4.75f, 5.75f},  // between cells
        {{5, 5}, {6, 5.5f}, 5.0f, 5.5f},       // one cell apart along x: no contact
    };
    for (const Case& c : cases) {
        BoardFixture f;
        f.start({"a...a...#"});
        GameBoard& b = f.board();
        GameObject* low = f.at(0, 0);
        GameObject* high = f.at(4, 0);
        low->mPosition = c.low;
        high->mPosition = c.high;
        b.initHood();
        b.resolveY(low);
        EXPECT_FLOAT_EQ(low->mPosition.y, c.lowY) << c.high.x << "," << c.high.y;
        EXPECT_FLOAT_EQ(high->mPosition.y, c.highY) << c.high.x << "," << c.high.y;
    }
}

// The same within a tick's fix-up: two grubs on one cell.
TEST_F(BoardTick, FixupFindsTwoPiecesOnOneCell) {
    BoardFixture f;
    f.start({"gg"}, PlayOptions(), {{'g', "immobile_item_0"}});
    GameBoard& b = f.board();
    GameObject* first = f.at(0, 0);
    GameObject* second = f.at(1, 0);
    ASSERT_TRUE(first && second);
    for (GameObject* p : {first, second}) {
        p->mPosition = p->mPrevPosition = BoardPoint{3, 3};
    }
    b.initHood();
    const int ticks = b.mTicks;
    f.stepUntil([&] { return b.mTicks > ticks; }, 5);
    ASSERT_EQ(b.mTicks, ticks + 1);
    EXPECT_TRUE(first->mFlags & GameObject::MOBILE);
    EXPECT_TRUE(first->isCollidable());
    EXPECT_FLOAT_EQ(first->mPosition.y, 2.5f);
    EXPECT_FLOAT_EQ(second->mPosition.y, 3.5f);
    EXPECT_FLOAT_EQ(first->mPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(second->mPosition.x, 3.0f);
}

TEST_F(BoardTick, CollisionResolutionAlongXPushesSideways) {
    BoardFixture f;
    f.start({"a...a...#"});
    GameBoard& b = f.board();
    GameObject* left = f.at(0, 0);
    GameObject* right = f.at(4, 0);
    left->mPosition = BoardPoint{7.5f, 0};
    right->mPosition = BoardPoint{7.6f, 3};
    b.initHood();
    b.resolveX(left);
    EXPECT_FLOAT_EQ(left->mPosition.x, 7.0f);  // flush west of the wall at 8
    EXPECT_EQ(left->mLevels[4], 10000);         // it takes over the wall's west side
}

// A piece whose bump throws the mover back into it: without a bound the
// resolution would never end.
class Spring : public GameObject {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        GameObject::attach(board, position);
        setCollidable(true);
        setLevels(10000);
    }
    void onBump(GameObject* other, int, int) override {
        ++bumps;
        other->mPosition.y = mPosition.y - 0.5f;
    }
    int bumps = 0;
};

TEST_F(BoardTick, CollisionResolutionEndsOnABoardThatNeverSettles) {
    BoardFixture f;
    f.start({"a"});
    GameBoard& b = f.board();
    ref<Spring> spring(new Spring());
    const int index = b.mObjectCount++;
    spring->mIndex = index;
    b.mObjects[index] = spring;
    spring->attach(&b, BoardPoint{5, 5});
    GameObject* roach = f.piece(0);
    roach->mPosition = BoardPoint{5, 4.5f};
    b.initHood();
    b.resolveY(roach);  // returns, with a WARN
    EXPECT_GT(spring->bumps, 10);
    EXPECT_LT(spring->bumps, 100000);
}

TEST_F(BoardTick, RockFallsAndRestsOnALadybug) {
    BoardFixture f;
    f.start({"o", ".", "1", "#"});
    f.step(40);
    GameObject* rock = f.piece(0);
    GameObject* ladybug = f.piece(1);
    EXPECT_FLOAT_EQ(rock->mPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(ladybug->mPosition.y, 1.0f);
    EXPECT_EQ(ladybug->mItemState, ITEM_ALIVE);
}

}  // namespace

// The phases are rebuilt with the board: a board rebuilt without mobile
// pieces has no mobile phases and ticks, and one rebuilt with them again
// plays as the first build did.
TEST_F(BoardTick, PhasesFollowTheBoardAcrossRebuilds) {
    const std::map<char, std::string> legend{{'C', "stupid_item_4"}};
    BoardFixture f;
    f.start({"C...", "####"}, PlayOptions(), legend);
    GameBoard& b = f.board();
    const ref<Board> first = f.record;
    auto has = [&](int key) { return b.updatePhases().count(key) != 0; };
    for (int key : {Phase::NORMALIZE_V, Phase::NORMALIZE_H, Phase::VELOCITY, Phase::EARLY_COLOR_CHECK}) {
        EXPECT_TRUE(has(key)) << key;
    }
    f.step(12);
    const BoardPoint walked = f.piece(0)->mPosition;
    const BoardPoint velocity = dynamic_cast<MobileObject*>(f.piece(0))->mVelocity;

    b.reset(makeBoard({"####"}), false, false, 0);
    for (int key : {Phase::NORMALIZE_V, Phase::NORMALIZE_H, Phase::VELOCITY, Phase::EARLY_COLOR_CHECK}) {
        EXPECT_FALSE(has(key)) << key;
    }
    EXPECT_EQ(b.updatePhases().at(Phase::HEADING)->size(), 4u);  // the walls'
    f.step(3);

    b.reset(first, false, false, 0);
    EXPECT_EQ(b.updatePhases().at(Phase::HEADING)->size(), 5u);
    f.step(12);
    EXPECT_EQ(std::bit_cast<uint64_t>(f.piece(0)->mPosition), std::bit_cast<uint64_t>(walked));
    EXPECT_EQ(std::bit_cast<uint64_t>(dynamic_cast<MobileObject*>(f.piece(0))->mVelocity),
              std::bit_cast<uint64_t>(velocity));
}
