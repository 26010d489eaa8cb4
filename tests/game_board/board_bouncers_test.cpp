// Bouncer and elevator blocks: the travel, the turn on a bump at least as
// strong as the block, the ten paused ticks, pushing and lifting pests, and
// the travel along the board axis after a quarter turn of the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/ewbouncer.h"
#include "game/cpp/gameobjects/nsbouncer.h"
#include "game/cpp/media/media_globals.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardBouncers : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

const std::map<char, std::string> BLOCKS{{'E', "ewbouncer"}, {'N', "nsbouncer"}};

struct Sample {
    float x, y;
    int heading, pause;
};

// Runs frames until n more ticks have run (one tick a frame once the board
// runs; the first frame after a reset comes before the first tick is due).
void ticks(BoardFixture& f, int n) {
    const int until = f.board().mTicks + n;
    f.stepUntil([&] { return f.board().mTicks >= until; });
}

// One sample a tick of the block's position and state.
template <class Block>
std::vector<Sample> run(BoardFixture& f, Block* block, int count) {
    std::vector<Sample> out;
    for (int i = 0; i < count; ++i) {
        ticks(f, 1);
        out.push_back(Sample{block->mPosition.x, block->mPosition.y, block->mHeading, block->mPauseTicks});
    }
    return out;
}

TEST_F(BoardBouncers, TypeTableAndAttach) {
    EXPECT_TRUE(dynamic_cast<EWBouncer*>(GameObject::create(10).get()));
    EXPECT_TRUE(dynamic_cast<NSBouncer*>(GameObject::create(9).get()));
    BoardFixture f;
    f.start({"EN"}, PlayOptions(), BLOCKS);
    auto* ew = dynamic_cast<EWBouncer*>(f.piece(0));
    auto* ns = dynamic_cast<NSBouncer*>(f.piece(1));
    ASSERT_TRUE(ew && ns);
    for (MobileObject* block : {static_cast<MobileObject*>(ew), static_cast<MobileObject*>(ns)}) {
        EXPECT_TRUE(block->isCollidable());
        EXPECT_FALSE(block->hasFlag(GameObject::SELECTABLE));
        EXPECT_EQ(block->mMobility, MobileObject::DEFAULT_MOBILITY);
        EXPECT_EQ(block->mLevels[0], 110);
        EXPECT_EQ(block->mColor, NO_COLOR);
        EXPECT_EQ(block->mHelpText.size(), 351u);
        EXPECT_EQ(block->mStupidInfo.mHeading, orientation::none);
    }
    EXPECT_EQ(ew->mHeading, orientation::east);
    EXPECT_EQ(ns->mHeading, orientation::north);
    EXPECT_EQ(ew->mShader.get(), g_media->mObjectShaders[10].get());
    EXPECT_EQ(ns->mShader.get(), g_media->mObjectShaders[9].get());
    EXPECT_EQ(ew->mHelpText.substr(0, 21), "     Bouncer Block   ");
    EXPECT_EQ(ns->mHelpText.substr(0, 21), "     Elevator Block  ");
}

// Between two walls: eight ticks a cell, a turn at the wall, ten paused
// ticks, back the other way.
TEST_F(BoardBouncers, BouncerTravelsTurnsAndWaitsTenTicks) {
    BoardFixture f;
    f.start({"#E...#"}, PlayOptions(), BLOCKS);
    auto* b = dynamic_cast<EWBouncer*>(f.piece(1));
    ASSERT_TRUE(b);
    const std::vector<Sample> s = run(f, b, 60);
    // Ticks 1..24: 0.125 a tick, from x 1 to x 4.
    for (int t = 1; t <= 24; ++t) {
        ASSERT_FLOAT_EQ(s[size_t(t - 1)].x, 1.0f + 0.125f * float(t)) << t;
    }
    // Tick 25 runs into the wall and is pushed back: the west picture shows
    // at once, the heading flips in tick 26.
    EXPECT_FLOAT_EQ(s[24].x, 4.0f);
    EXPECT_EQ(s[24].heading, orientation::east);
    int still = 0;
    size_t i = 24;
    while (i < s.size() && s[i].x == 4.0f) {
        ++still;
        ++i;
    }
    // The bump tick and ten paused ticks.
    EXPECT_EQ(still, 11);
    EXPECT_EQ(s[25].heading, orientation::west);
    EXPECT_EQ(s[25].pause, 9);
    EXPECT_EQ(s[34].pause, 0);
    ASSERT_LT(i, s.size());
    EXPECT_FLOAT_EQ(s[i].x, 3.875f);
    EXPECT_FLOAT_EQ(s[i].y, 0.0f);
}

TEST_F(BoardBouncers, TheBumpingPieceDecidesWhetherTheBouncerTurns) {
    struct Case {
        std::vector<std::string> picture;  // the bouncer first, the other piece second
        int ticks;
        float bouncerX;  // where each stands after the ticks
        float otherX;
        bool turns;
    };
    const Case cases[] = {
        // A ladybug (10) is pushed along, one cell ahead of the block.
        {{"E.0....", "#######"}, 16, 2.0f, 3.0f, false},
        // Against a wall it cannot give way: the block turns.
        {{"E.0#", "####"}, 12, 1.0f, 2.0f, true},
        // A rock (120) turns it.
        {{"E.o.", "####"}, 12, 1.0f, 2.0f, true},
        // An elevator held between floor and ceiling is 110 across its travel.
        {{"..#.", "E.N.", "####"}, 12, 1.0f, 2.0f, true},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        f.start(c.picture, PlayOptions(), BLOCKS);
        auto* b = dynamic_cast<EWBouncer*>(f.at(0, 1));
        GameObject* other = f.at(2, 1);
        ASSERT_TRUE(b && other) << c.picture[0];
        ticks(f, c.ticks);
        EXPECT_EQ(b->mHeading, c.turns ? orientation::west : orientation::east) << c.picture[0];
        EXPECT_FLOAT_EQ(b->mPosition.x, c.bouncerX) << c.picture[0];
        EXPECT_FLOAT_EQ(other->mPosition.x, c.otherX) << c.picture[0];
        EXPECT_FLOAT_EQ(other->mPosition.y, 1.0f) << c.picture[0];
    }
}

TEST_F(BoardBouncers, ElevatorLiftsALadybugAndTurnsUnderTheCeiling) {
    BoardFixture f;
    // The ceiling at y 5; the elevator at y 1 carries the ladybug at y 2.
    f.start({"#", ".", ".", "0", "N", "#"}, PlayOptions(), BLOCKS);
    auto* e = dynamic_cast<NSBouncer*>(f.at(0, 1));
    GameObject* bug = f.at(0, 2);
    ASSERT_TRUE(e && bug);
    float bugTop = 0.0f, elevatorTop = 0.0f;
    bool turned = false;
    for (int i = 0; i < 40; ++i) {
        f.step();
        bugTop = std::max(bugTop, bug->mPosition.y);
        elevatorTop = std::max(elevatorTop, e->mPosition.y);
        if (!turned && e->mHeading == orientation::south) {
            turned = true;
            EXPECT_EQ(e->mShader.get(), g_media->mBouncerSouthShader.get());
        }
        // Carried up, then down again.
        EXPECT_FLOAT_EQ(bug->mPosition.y, e->mPosition.y + 1.0f) << i;
    }
    EXPECT_FLOAT_EQ(bugTop, 4.0f);
    EXPECT_FLOAT_EQ(elevatorTop, 3.0f);
    EXPECT_TRUE(turned);
    EXPECT_EQ(bug->mItemState, ITEM_ALIVE);
}

TEST_F(BoardBouncers, OneTurnATickAndWeakBumpsDoNothing) {
    BoardFixture f;
    f.start({"E"}, PlayOptions(), BLOCKS);
    auto* b = dynamic_cast<EWBouncer*>(f.piece(0));
    b->onBump(nullptr, orientation::west, 10);  // weaker than its level
    EXPECT_EQ(b->mNextHeading, orientation::none);
    b->onBump(nullptr, orientation::east, 10000);  // pushed the way it goes
    EXPECT_EQ(b->mNextHeading, orientation::none);
    b->onBump(nullptr, orientation::west, 10000);
    EXPECT_EQ(b->mNextHeading, orientation::west);
    EXPECT_EQ(b->mShader.get(), g_media->mBouncerWestShader.get());
    b->turnTo(orientation::east);  // a second turn in the same tick
    EXPECT_EQ(b->mNextHeading, orientation::west);
    ticks(f, 1);
    EXPECT_EQ(b->mHeading, orientation::west);
    EXPECT_EQ(b->mPauseTicks, 9);
    EXPECT_FALSE(b->mTurnedThisTick);
    b->onBump(nullptr, orientation::east, 10000);  // the next tick may turn again
    EXPECT_EQ(b->mNextHeading, orientation::east);
    EXPECT_EQ(b->mShader.get(), g_media->mObjectShaders[10].get());
}

// The forward picture is the catalogue's picture of the block's type at the
// turn, also after the type has changed since the last forward turn.
TEST_F(BoardBouncers, TheForwardPictureIsTheCataloguesForTheTypeAtTheTurn) {
    BoardFixture f;
    f.start({"E"}, PlayOptions(), BLOCKS);
    auto* b = dynamic_cast<EWBouncer*>(f.piece(0));
    ASSERT_TRUE(b);
    ASSERT_NE(g_media->mObjectShaders[9].get(), g_media->mObjectShaders[10].get());
    for (int type : {10, 9, 9, 10}) {
        b->onBump(nullptr, orientation::west, 10000);
        EXPECT_EQ(b->mShader.get(), g_media->mBouncerWestShader.get());
        EXPECT_EQ(b->mEntity->getShader().get(), b->mShader.get());
        ticks(f, 1);
        b->setType(type);
        b->onBump(nullptr, orientation::east, 10000);
        EXPECT_EQ(b->mShader.get(), g_media->mObjectShaders[type].get()) << type;
        EXPECT_EQ(b->mEntity->getShader().get(), b->mShader.get()) << type;
        ticks(f, 1);
    }
}

// A block that turns back and forth shows each picture on the piece and on
// its square, and holds the two pictures no more after many turns than
// after its first two.
TEST_F(BoardBouncers, TurnsBackAndForthShowBothPicturesAndKeepTheirCounts) {
    BoardFixture f;
    f.start({"E"}, PlayOptions(), BLOCKS);
    auto* b = dynamic_cast<EWBouncer*>(f.piece(0));
    ASSERT_TRUE(b);
    const auto& east = g_media->mObjectShaders[10];
    const auto& west = g_media->mBouncerWestShader;
    int32_t eastCount = 0, westCount = 0;
    for (int turn = 0; turn < 10; ++turn) {
        const bool toWest = turn % 2 == 0;
        b->onBump(nullptr, toWest ? orientation::west : orientation::east, 10000);
        const auto& shown = toWest ? west : east;
        EXPECT_EQ(b->mShader.get(), shown.get()) << turn;
        EXPECT_EQ(b->mEntity->getShader().get(), shown.get()) << turn;
        ticks(f, 1);
        if (turn == 1) {
            eastCount = east->getRefCount__();
            westCount = west->getRefCount__();
        }
    }
    EXPECT_EQ(east->getRefCount__(), eastCount);
    EXPECT_EQ(west->getRefCount__(), westCount);
}

// After a quarter turn the bouncer's travel still runs along board x (now
// the screen's vertical) and the elevator's along board y.
TEST_F(BoardBouncers, AfterAQuarterTurnTheBlocksKeepTheirBoardAxis) {
    BoardFixture f;
    f.start({"E...N", "....."}, PlayOptions(), BLOCKS);
    GameBoard& b = f.board();
    auto* ew = dynamic_cast<EWBouncer*>(f.at(0, 1));
    auto* ns = dynamic_cast<NSBouncer*>(f.at(4, 1));
    ASSERT_TRUE(ew && ns);
    b.startRotation(2, false);
    f.step(20);  // the turn takes 0.75 s
    ASSERT_EQ(b.mOrientation, 2);
    const float x0 = ew->mPosition.x, y0 = ns->mPosition.y;
    f.step(4);
    EXPECT_FLOAT_EQ(ew->mPosition.x, x0 + 0.5f);
    EXPECT_FLOAT_EQ(ew->mPosition.y, 1.0f);
    EXPECT_FLOAT_EQ(ns->mPosition.y, y0 + 0.5f);
    EXPECT_FLOAT_EQ(ns->mPosition.x, 4.0f);
}

}  // namespace

// Blocks that share a picture turn one after another: the picture's turn
// and scale overrides are the last block's, until another piece of the
// picture sets its own.
TEST_F(BoardBouncers, TurnsLeaveTheLastBlocksOverrides) {
    BoardFixture f;
    f.start({"E", "E"}, PlayOptions(), BLOCKS);
    auto* a = dynamic_cast<EWBouncer*>(f.piece(0));
    auto* b = dynamic_cast<EWBouncer*>(f.piece(1));
    ASSERT_TRUE(a && b);
    engine::video::shader::ShaderParameterOverrider* west = g_media->mBouncerWestShader->target->overrider.get();
    const engine::video::shader::ShaderParameter* rotation = g_media->mTemplateParams[TemplateParam::ROTATION].get();
    const engine::video::shader::ShaderParameter* scale = g_media->mTemplateParams[TemplateParam::SCALE].get();
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        ticks(f, 1);
        // Both going east, with the east picture.
        for (EWBouncer* block : {a, b}) {
            block->mHeading = orientation::east;
            block->turnTo(orientation::east);
            block->mTurnedThisTick = false;
            block->mNextHeading = orientation::none;
        }
        a->onBump(nullptr, orientation::west, 10000);
        b->onBump(nullptr, orientation::west, 10000);
        if (direct) {
            a->setRotation(1.0f);
        }
        MediaObject* last = direct ? static_cast<MediaObject*>(a) : b;
        EXPECT_EQ(west->getOverride(rotation), last->mRotationParam.get());
        EXPECT_EQ(west->getOverride(scale), b->mScaleParam.get());
    }
}
