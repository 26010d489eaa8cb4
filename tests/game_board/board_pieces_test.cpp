// The piece bases: the root's attach, detach, heading turn and geometry
// tests; the picture's animation; the moving pieces' grid rules.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "game/cpp/gameobjects/boulder.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/gameobjects/pestkind.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardPieces : public ::testing::Test {
protected:
    // Each test of this fixture first runs the board-data requirement; the geometry test below
    // uses plain TEST because its pieces are built bare and never attached to a board.
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

// The piece stands at (3, 5), and a mover is in its way only when it is one cell behind it along
// the given direction. In the shown cases that gap may be short by 0.0009 but not by 0.002; the
// same cell, a diagonal cell or no direction never count.
TEST(BoardPieceGeometry, InWayAndPassesOver) {
    GameObject piece, mover;
    piece.mPosition = BoardPoint{3, 5};
    struct Case {
        float x, y;
        int direction;
        bool inWay;
    };
    const Case cases[] = {
        {3, 4, orientation::north, true},
        {3, 4 - 0.0009f, orientation::north, true},
        {3, 4 - 0.002f, orientation::north, false},
        {3, 5, orientation::north, false},
        {3, 6, orientation::south, true},
        {2, 5, orientation::east, true},
        {4, 5, orientation::west, true},
        {4, 4, orientation::north, false},
        {3, 4, orientation::none, false},
    };
    for (const Case& c : cases) {
        mover.mPosition = BoardPoint{c.x, c.y};
        EXPECT_EQ(piece.isInWay(mover, c.direction), c.inWay) << c.x << "," << c.y << " " << c.direction;
    }
    // A tile at (3, 5) and an item crossing it within one tick.
    GameObject tile, item;
    tile.mPosition = tile.mPrevPosition = BoardPoint{3, 5};
    // The item goes from 4.9 to 5.025, so it crosses the tile's y of 5 within the tick; ending at
    // 4.95 it never reaches it.
    item.mPrevPosition = BoardPoint{3, 4.9f};
    item.mPosition = BoardPoint{3, 5.025f};
    EXPECT_TRUE(tile.passesOver(item));
    item.mPosition = BoardPoint{3, 4.95f};
    EXPECT_FALSE(tile.passesOver(item));
}

TEST_F(BoardPieces, AttachResetsAndDetachLeavesEverything) {
    // Each test builds its own fixture, so boards never carry over between tests.
    BoardFixture f;
    f.start({"5.a", "###"});
    GameBoard& b = f.board();
    GameObject* bug = f.piece(0);
    GameObject* wall = f.at(0, 0);
    ASSERT_TRUE(wall);
    // Attach leaves exactly these two flags and no colour or heading on a plain wall.
    EXPECT_EQ(wall->mFlags, GameObject::ON_BOARD | GameObject::SHADOW);
    EXPECT_EQ(wall->mColor, NO_COLOR);
    EXPECT_EQ(wall->mStupidInfo.mHeading, orientation::none);
    EXPECT_EQ(wall->mHelpText.size(), 351u);
    EXPECT_EQ(bug->mHelpText.size(), 351u);
    EXPECT_EQ(bug->mHelpText.substr(0, 21), "     Ladybug         ");
    // Only the two coloured pieces count; the walls add nothing.
    EXPECT_EQ(b.mItemsLeft, 2);
    const int index = bug->mIndex;
    bug->detach();
    // Detach parks the piece off the board at (-100, -100), on both the current and the previous
    // position.
    EXPECT_FLOAT_EQ(bug->mPosition.x, -100.0f);
    EXPECT_FLOAT_EQ(bug->mPrevPosition.y, -100.0f);
    EXPECT_EQ(b.mItemsLeft, 1);
    for (Bitset* set : {&b.mDrawableSet, &b.mCollidableSet, &b.mMobileSet, &b.mTurningSet}) {
        EXPECT_FALSE(set->test(index));
    }
    // The piece's index must be gone from every neighbourhood cell, not just the one it stood on.
    for (int x = 0; x < GameBoard::HOOD_SIZE; ++x) {
        for (int y = 0; y < GameBoard::HOOD_SIZE; ++y) {
            ASSERT_FALSE(b.hood().cell(x, y).test(index));
        }
    }
    // Its callbacks do nothing now.
    f.step(5);
    EXPECT_FLOAT_EQ(bug->mPosition.y, -100.0f);
    // A piece without a colour does not change the count.
    wall->detach();
    EXPECT_EQ(b.mItemsLeft, 1);
}

TEST_F(BoardPieces, RockHelpTextAndLevels) {
    BoardFixture f;
    f.start({"o", "#"});
    GameObject* rock = f.piece(0);
    ASSERT_TRUE(dynamic_cast<Boulder*>(rock));
    EXPECT_EQ(rock->mHelpText.size(), 373u);
    EXPECT_EQ(rock->mLevels[0], 120);
    EXPECT_EQ(dynamic_cast<MobileObject*>(rock)->mMobility, MobileObject::ALL_MOBILITY);
    EXPECT_TRUE(rock->hasFlag(GameObject::ROTATES_WITH_BOARD));
}

TEST_F(BoardPieces, PestKindsAndTheirHelpTexts) {
    // Pest kinds start eight codes apart, and each one answers for its base code up to base + 7,
    // so 93 lies below every kind.
    for (int base : {94, 102, 110, 118, 126, 134, 142, 150}) {
        const PestKind& k = pestKind(base);
        const std::string text = k.helpText;
        const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
        // The texts are lines of 21 characters joined by newlines: 16 lines give 16 * 21 + 15 =
        // 351 characters, and 15 lines give 15 * 21 + 14 = 329.
        EXPECT_EQ(lines, base == 150 ? 15u : 16u) << base;
        EXPECT_EQ(text.size(), base == 150 ? 329u : 351u) << base;
        // The title sits at column 5 of the first line.
        EXPECT_EQ(text.substr(5, std::string(k.title).size()), k.title) << base;
        EXPECT_EQ(findPestKind(base + 7), &k);
    }
    EXPECT_EQ(findPestKind(93), nullptr);
}

TEST_F(BoardPieces, SetColourChangesTypeAndIgnoresItsOwnAndNegative) {
    BoardFixture f;
    f.start({"3", "#"});
    GameObject* bug = f.piece(0);
    bug->setColor(3);
    bug->setColor(-1);
    // The ladybug picture '3' starts at type 105, so re-setting its own colour and setting -1 both
    // leave it there; colour 6 then gives 102 + 6 = 108.
    EXPECT_EQ(bug->mType, 105);
    bug->setColor(6);
    EXPECT_EQ(bug->mColor, 6);
    EXPECT_EQ(bug->mType, 108);
}

TEST_F(BoardPieces, HeadingTurnsTheShortWay) {
    BoardFixture f;
    f.start({"a"});
    GameObject* p = f.piece(0);
    p->mStupidInfo.mHeading = orientation::south;
    p->mStupidInfo.setNextHeading(orientation::west);
    p->updateHeading();
    // Going from south to west sets the target angle at once, and the current angle reaches it
    // once three ticks of engine time have passed.
    EXPECT_FLOAT_EQ(p->mStupidInfo.mAngleTo, PI_F / 2);
    f.env.mEngine->mTime += THREE_TICKS;
    p->updateHeading();
    EXPECT_NEAR(p->mStupidInfo.mAngle, PI_F / 2, 1e-5);
    // From 1 (angle 0) to 2 (3pi/2): through -pi/2.
    p->mStupidInfo.mHeading = orientation::south;
    // All three angles are reset to 0 so this turn starts from angle 0, whatever the first turn
    // left behind.
    p->mStupidInfo.mAngleFrom = p->mStupidInfo.mAngle = p->mStupidInfo.mAngleTo = 0;
    p->mStupidInfo.setNextHeading(orientation::east);
    p->updateHeading();
    EXPECT_NEAR(p->mStupidInfo.mAngleFrom - p->mStupidInfo.mAngleTo, PI_F / 2, 1e-5);
}

TEST_F(BoardPieces, BlockingLevelsAndTheChain) {
    BoardFixture f;
    f.start({"a.aa#", "....."});
    GameObject* mover = f.at(0, 1);
    GameObject* weak = f.at(2, 1);
    GameObject* backed = f.at(3, 1);
    // The mover is moved by hand, so the neighbourhood is rebuilt before the blocking queries read
    // it.
    mover->mPosition = BoardPoint{1, 1};
    f.board().initHood();
    // 5 against 10: blocked; 20 against 10 backed by a wall of 10000: blocked.
    EXPECT_TRUE(mover->isBlockedLocal(orientation::east, 5, false));
    EXPECT_TRUE(mover->isBlockedLocal(orientation::east, 20, false));
    backed->detach();
    f.board().initHood();
    // With the backing piece gone, the weaker piece has an empty cell behind it and can be pushed.
    EXPECT_FALSE(mover->isBlockedLocal(orientation::east, 20, false));
    // A pass colour lets its colour through whatever the levels.
    weak->mPassColor = 0;
    weak->mLevels[0] = 100000;
    EXPECT_FALSE(mover->isBlockedLocal(orientation::east, 5, false));
}

TEST_F(BoardPieces, PictureGlidesOverOneTick) {
    BoardFixture f;
    f.start({"a"});
    auto* p = dynamic_cast<MediaObject*>(f.piece(0));
    const float start = float(GameBoard::now());
    p->startAnimation(BoardPoint{3, 4.125f}, BoardPoint{3, 4}, 0.1f, 3 * PI_F / 2 + 0.1f, 1, 1);
    // The start time is pinned to the clock value read just before, so half a tick gives exactly
    // half the glide.
    p->mAnimStart = start;
    f.env.mEngine->mTime = start + UPDATE_TIME / 2;
    p->animate();
    EXPECT_FLOAT_EQ(p->mDrawPosition.y, 4.0625f);
    // At half a tick the position is halfway from 4 to 4.125. The rotation has gone pi/4 of a pi/2
    // turn, so the end angle 3pi/2 + 0.1 + pi/2 wraps to 0.1.
    EXPECT_NEAR(p->mDrawRotation, 3 * PI_F / 2 + 0.1f + PI_F / 4, 1e-4);  // forward, through 2pi
    // At three ticks the glide is held at its end values.
    f.env.mEngine->mTime = start + UPDATE_TIME * 3;
    p->animate();
    EXPECT_FLOAT_EQ(p->mDrawPosition.y, 4.125f);
    EXPECT_NEAR(p->mDrawRotation, 0.1f, 1e-4);
}

TEST_F(BoardPieces, GridStopSnapNormalizeAndResume) {
    BoardFixture f;
    f.start({"a"});
    auto* m = dynamic_cast<MobileObject*>(f.piece(0));
    m->mMobility = MobileObject::ALL_MOBILITY;
    struct Step {
        float from, velocity, to;
    };
    // Stop on a grid line, move between them, snap onto a crossed one.
    const Step steps[] = {{3.0f, 0.125f, 3.0f}, {3.125f, 0.125f, 3.25f}, {2.9f, 0.15f, 3.0f}, {3.05f, -0.12f, 3.0f}};
    for (const Step& s : steps) {
        m->mPosition = m->mPrevPosition = BoardPoint{s.from, 5};
        m->mVelocity = BoardPoint{s.velocity, 0};
        m->updateH();
        EXPECT_FLOAT_EQ(m->mPosition.x, s.to) << s.from << " + " << s.velocity;
    }
    // Coming from the parked position, the crossing check does not apply.
    m->mPrevPosition = BoardPoint{-100, -100};
    m->mPosition = BoardPoint{2.9f, 5};
    m->mVelocity = BoardPoint{0.15f, 0};
    m->updateH();
    EXPECT_FLOAT_EQ(m->mPosition.x, 3.05f);  // never snapped from off the board
    // x is 0.0005 above 4 and is snapped. y truncates to 3, which is not within the epsilon, so it
    // stays.
    m->mPosition = BoardPoint{4.0005f, 3.9995f};
    m->normalizePosition();
    EXPECT_FLOAT_EQ(m->mPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(m->mPosition.y, 3.9995f);
    // Pushed to 5.5 and left still: it goes on with its last velocity.
    m->mLastVelocity = BoardPoint{0.125f, 0};
    m->mPrevPosition = m->mPosition = BoardPoint{5.5f, 5};
    m->updateVelocity();
    EXPECT_FLOAT_EQ(m->mVelocity.x, 0.125f);
}

// normalizePosition follows the trunc rule on either axis for every kind of
// coordinate (negative, far, NaN), whatever the position before; a piece
// left still resumes its last velocity only off a grid line.
TEST_F(BoardPieces, NormalizeAndResumeFollowEveryMove) {
    BoardFixture f;
    f.start({"a"});
    auto* m = dynamic_cast<MobileObject*>(f.piece(0));
    m->mMobility = MobileObject::ALL_MOBILITY;
    // Bits are compared so that -0.0 is told apart from 0.0 and a NaN matches itself; -0.0004, for
    // example, truncates to -0.0.
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    auto normalized = [](float c) {
        const float t = std::trunc(c);
        // Only a value near the integer it truncates to is snapped; an exact integer is returned
        // as it is, and a NaN fails the comparison and is kept.
        return std::fabs(t - c) < GRID_EPSILON && t != c ? t : c;
    };
    const float eps = GRID_EPSILON;
    const float coordinates[] = {4.0f,        4.0005f,    3.9995f,     -2.0004f,  -0.0004f, 0.0004f,
                                 7.0f + eps,  7.0f - eps, 7.0f + eps / 2, 5.5f,   1.0e7f,   -1.0e9f,
                                 std::nanf(""), 4.0f};
    BoardPoint before{4.0f, 5.0f};
    for (float c : coordinates) {
        for (const BoardPoint& p : {BoardPoint{c, 5.0f}, BoardPoint{5.0f, c}}) {
            // A previous coordinate is normalized first, so the result must not depend on what
            // came before.
            m->mPosition = before;
            m->normalizePosition();
            m->mPosition = p;
            m->normalizePosition();
            // A second call must change nothing.
            m->normalizePosition();
            EXPECT_EQ(bits(m->mPosition.x), bits(normalized(p.x))) << p.x << ", " << p.y;
            EXPECT_EQ(bits(m->mPosition.y), bits(normalized(p.y))) << p.x << ", " << p.y;
        }
        // The next coordinate starts from this one on both axes.
        before = BoardPoint{c, c};
    }
    // Still on a grid line, then left still off it, then still on it again:
    // it resumes with its last velocity only off the line.
    m->mLastVelocity = BoardPoint{0.125f, -0.125f};
    const BoardPoint stills[] = {{5, 5}, {5.5f, 5}, {5, 5}, {5, 5.5f}, {5, 5}};
    for (const BoardPoint& p : stills) {
        m->mPrevPosition = m->mPosition = p;
        m->updateVelocity();
        // Only the axis standing at 5.5, off its grid line, takes back its last velocity; on a
        // line the velocity stays 0.
        EXPECT_EQ(m->mVelocity.x, p.x == 5.5f ? 0.125f : 0.0f) << p.x << ", " << p.y;
        EXPECT_EQ(m->mVelocity.y, p.y == 5.5f ? -0.125f : 0.0f) << p.x << ", " << p.y;
    }
    // Moved onto the line it stood on: the new velocity becomes the last one.
    m->mLastVelocity = BoardPoint{0.25f, 0};
    // The move from 4.875 to 5 is 0.125, and it replaces the older 0.25 as the last velocity.
    m->mPrevPosition = BoardPoint{4.875f, 5};
    m->mPosition = BoardPoint{5, 5};
    m->updateVelocity();
    EXPECT_EQ(m->mLastVelocity.x, 0.125f);
    EXPECT_EQ(m->mVelocity.x, 0.125f);
}

TEST_F(BoardPieces, RockFallsAlongXAtOrientationTwo) {
    BoardFixture f;
    f.start({"...", ".o.", "..."});
    GameBoard& b = f.board();
    // The orientation is set by hand after start, so the rock's fall turns from y onto -x.
    b.mOrientation = 2;
    GameObject* rock = f.piece(0);
    f.step(2);
    // It has moved one eighth of a cell toward smaller x, and y is unchanged.
    EXPECT_FLOAT_EQ(rock->mPosition.x, 1.0f - 0.125f);
    EXPECT_FLOAT_EQ(rock->mPosition.y, 1.0f);
}

}  // namespace
