// The board's spatial model and the type table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/cpp/gameboard/bitset.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/fallingitem.h"
#include "game/cpp/gameobjects/normalitem.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

// findNext(i) gives the smallest set index not below i, or -1. For example, from 4 it skips to 64,
// and from 225, past the last index, it returns -1.
TEST(BoardBitset, SetTestFindAndBounds) {
    Bitset b;
    EXPECT_EQ(b.findNext(0), -1);
    b.set(3, true);
    b.set(64, true);
    b.set(224, true);
    EXPECT_EQ(b.findNext(0), 3);
    EXPECT_EQ(b.findNext(4), 64);
    EXPECT_EQ(b.findNext(65), 224);
    EXPECT_EQ(b.findNext(225), -1);
    b.set(225, true);  // ASSERT "bitIndex<N", no change
    EXPECT_FALSE(b.test(225));
    EXPECT_EQ(b.count(), 3);
    Bitset c;
    c.set(64, true);
    Bitset d;
    // intersect writes into d only the bits set in both b and c, here index 64 alone.
    d.intersect(b, c);
    EXPECT_EQ(d.findNext(0), 64);
    EXPECT_EQ(d.count(), 1);
}

// count over sets that fill every word, densely or sparsely.
TEST(BoardBitset, CountOfDenseSets) {
    for (int step : {1, 2, 3, 7, 64}) {
        Bitset b;
        int expected = 0;
        // Sets every step-th index from 0 up to Bitset::N, counting as it goes. Step 1 fills every
        // bit, while step 64 leaves most of each word empty.
        for (int i = 0; i < Bitset::N; i += step) {
            b.set(i, true);
            expected += 1;
        }
        EXPECT_EQ(b.count(), expected) << "every " << step << "th index";
    }
}

TEST(BoardBitset, WalkFindsTheNextIndexBeforeTheVisit) {
    Bitset b;
    b.set(1, true);
    b.set(2, true);
    std::vector<int> seen;
    // forEachIndex has already found the next index before it calls the visit. Bit 10, set while
    // visiting 1, is therefore reached only after 2.
    forEachIndex(b, [&](int i) {
        seen.push_back(i);
        b.set(i, false);
        if (i == 1) {
            b.set(10, true);  // a higher bit set by a visit is visited later
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 10}));
}

TEST(BoardDirections, FourTablesAndInvalidArguments) {
    struct Row {
        int (*f)(int);
        int up, down, left, right;
    };
    const Row rows[] = {
        {&GameBoard::findNorthDirection, 0, 1, 3, 2},
        {&GameBoard::findSouthDirection, 1, 0, 2, 3},
        {&GameBoard::findEastDirection, 2, 3, 0, 1},
        {&GameBoard::findWestDirection, 3, 2, 1, 0},
    };
    // Each function maps a screen direction to an orientation index for its own board side. For
    // example, with the board north up, screen::right gives 2 and screen::left gives 3. Values
    // outside the screen directions, such as 0 and 5, give orientation::none.
    for (const Row& r : rows) {
        EXPECT_EQ(r.f(screen::up), r.up);
        EXPECT_EQ(r.f(screen::down), r.down);
        EXPECT_EQ(r.f(screen::left), r.left);
        EXPECT_EQ(r.f(screen::right), r.right);
        EXPECT_EQ(r.f(0), orientation::none);
        EXPECT_EQ(r.f(5), orientation::none);
    }
}

TEST(BoardTypeTable, NamesCodesFloorsAndFactory) {
    initGameObjectTypes();
    EXPECT_EQ(g_gameObjectTypes.size(), 164u);
    // Lookup is case-sensitive: "Wall" and "wall" give different codes.
    EXPECT_EQ(lookupGameObjectType("Wall"), 0);
    EXPECT_EQ(lookupGameObjectType("wall"), 1);
    EXPECT_EQ(lookupGameObjectType("hive_item_3_e"), 129);
    // Both hive item headings share code 129, and gameObjectTypeName(129) returns the "_n" name.
    // Looking up a name and naming its code therefore need not give back the same string.
    EXPECT_EQ(lookupGameObjectType("hive_item_3_w"), 129);
    EXPECT_EQ(lookupGameObjectType("draggable_w_spintile"), 57);
    EXPECT_EQ(lookupGameObjectType("teleport_exit_9"), 77);
    EXPECT_EQ(lookupGameObjectType("immobile_item_7"), 157);
    for (int code : {1, 19, 42}) {
        EXPECT_FALSE(needsFloor(code)) << code;
    }
    for (int code : {8, 9, 10, 18, 20, 46, 57, 78, 157}) {
        EXPECT_TRUE(needsFloor(code)) << code;
    }
    // Only these exact names count as empty; two spaces do not.
    EXPECT_TRUE(isEmptyCellName(" "));
    EXPECT_TRUE(isEmptyCellName("filler"));
    EXPECT_TRUE(isEmptyCellName("empty"));
    EXPECT_FALSE(isEmptyCellName("  "));
    // create() returns null for these codes. Code 105 gives a NormalItem whose initial colour is
    // 3.
    for (int code : {0, 2, 11, 21, 34, 158}) {
        EXPECT_FALSE(GameObject::create(code)) << code;
    }
    ref<GameObject> ladybug = GameObject::create(105);
    ASSERT_TRUE(dynamic_cast<NormalItem*>(ladybug.get()));
    EXPECT_EQ(dynamic_cast<Item*>(ladybug.get())->mInitialColor, 3);
    EXPECT_EQ(ladybug->mType, 105);
    EXPECT_TRUE(dynamic_cast<FallingItem*>(GameObject::create(117).get()));
    EXPECT_EQ(gameObjectTypeName(129), "hive_item_3_n");
    EXPECT_EQ(gameObjectTypeName(18), "boulder");
}

class BoardSpace : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

TEST_F(BoardSpace, HoodFootprintsAndQueries) {
    BoardFixture f;
    // With four rows the top picture row is y = 3, and its two cockroaches become pieces 0 and 1.
    f.start({"a.............a", "...............", "...............", "..............."}, PlayOptions(), {},
            CompletionData());
    // The top-left grid cell of the picture holds a cockroach at (0, 3) and
    // one at (14, 3); move them to the corners and re-hood.
    GameBoard& b = f.board();
    GameObject* first = f.piece(0);
    GameObject* second = f.piece(1);
    first->mPosition = BoardPoint{0, 0};
    second->mPosition = BoardPoint{14, 14};
    // initHood rebuilds every hood cell from the current positions; moving pieces alone does not
    // update the hood.
    b.initHood();
    for (int h = 0; h < GameBoard::HOOD_SIZE; ++h) {
        // The hood grid is finer than the board's. The piece at (0, 0) sits in hood cells 0 to 3
        // along x, and the piece at (14, 14) in the diagonal cells from 26 up.
        EXPECT_EQ(b.hood().cell(h, 0).test(0), h <= 3) << h;
        EXPECT_EQ(b.hood().cell(h, h).test(1), h >= 26) << h;
    }
    EXPECT_EQ(&b.getHood(BoardPoint{-0.6f, 3}), &b.hood().cell(0, 7));
    // Points just outside the reach of the grid, and NaN, all resolve to the single shared empty
    // cell rather than to an edge cell.
    EXPECT_EQ(&b.getHood(BoardPoint{-1.0f, 3}), &b.hood().empty());
    EXPECT_EQ(&b.getHood(BoardPoint{14.5f, 3}), &b.hood().empty());
    EXPECT_EQ(&b.getHood(BoardPoint{std::nanf(""), 3}), &b.hood().empty());
    // Found from within 1.5 cells on each axis, half-open.
    EXPECT_TRUE(b.getHood(BoardPoint{1.49f, 1.49f}).test(0));
    EXPECT_FALSE(b.getHood(BoardPoint{1.5f, 0}).test(0));
}

TEST_F(BoardSpace, RehoodLeavesTheCellsAFreshHoodWouldHave) {
    // After every move of a walk (small steps along one axis and both,
    // standing still, jumps, partly and wholly off the grid) the hood phase
    // leaves the cells a hood built afresh from the positions has.
    BoardFixture f;
    f.start({"a.a", "..."});
    GameBoard& b = f.board();
    GameObject* walker = f.piece(0);
    const BoardPoint walk[] = {{3.0f, 3.0f},  {3.2f, 3.0f},  {3.6f, 3.1f},   {4.0f, 3.5f},   {4.0f, 3.5f},
                               {4.0f, 4.45f}, {5.5f, 5.5f},  {0.0f, 0.0f},   {-0.5f, 0.2f},  {0.3f, -2.0f},
                               {0.3f, -5.0f}, {0.3f, -4.0f}, {14.0f, 14.0f}, {13.9f, 14.0f}, {14.6f, 13.4f},
                               {2.0f, 1.0f},  {1.0f, 1.0f},  {350.0f, 2.0f}, {7.0f, 7.0f},   {7.49f, 6.51f}};
    for (const BoardPoint& to : walk) {
        // The previous position is set before the move, and the walker is removed before it is
        // added, following the order in which a tick moves pieces.
        walker->mPrevPosition = walker->mPosition;
        walker->mPosition = to;
        b.removeFromHood(walker);
        b.addToHood(walker);
        // A copy taken before initHood overwrites the hood with a fresh build.
        const Hood moved = b.hood();
        b.initHood();
        for (int x = 0; x < GameBoard::HOOD_SIZE; ++x) {
            for (int y = 0; y < GameBoard::HOOD_SIZE; ++y) {
                // Only the walker's own bit is compared; the other piece stays put.
                ASSERT_EQ(b.hood().cell(x, y).test(walker->mIndex), moved.cell(x, y).test(walker->mIndex))
                    << "at " << to.x << "," << to.y << " cell " << x << "," << y;
            }
        }
    }
}

TEST_F(BoardSpace, TouchingExcludesItselfAndPiecesOneCellAway) {
    BoardFixture f;
    // Pieces stand at (0, 1), (1, 1) and (0, 0); a is the one at (0, 1).
    f.start({"aa", "a."});
    GameBoard& b = f.board();
    GameObject* a = f.at(0, 1);
    Bitset touching;
    b.getTouchingObjects(touching, a);
    EXPECT_FALSE(touching.any());  // (1, 1) and (0, 0) are one cell away
    // Moving the right-hand piece 0.1 closer brings it within touching distance of a, so it alone
    // is reported.
    f.at(1, 1)->mPosition.x = 0.9f;
    b.getTouchingObjects(touching, a);
    EXPECT_EQ(touching.count(), 1);
    EXPECT_FALSE(touching.test(a->mIndex));
}

TEST_F(BoardSpace, RotationAcceptanceAndEndAngles) {
    BoardFixture f;
    f.start({"#"});
    GameBoard& b = f.board();
    b.mAllowedOrientations = 0xF;
    // Within one tick the smallest orientation wins; east after south is refused.
    b.startRotation(3, true);
    // Each accepted call counts a move, so mMoves reaches 2 even though only one rotation stays
    // pending.
    b.startRotation(1, true);
    b.startRotation(2, true);
    EXPECT_EQ(b.mPendingOrientation, 1);
    EXPECT_EQ(b.mMoves, 2);
    EXPECT_TRUE(b.mRotating);
    // After the tick no new rotation starts until this one ends.
    b.mRotationStartedThisTick = false;
    b.startRotation(0, true);
    EXPECT_EQ(b.mPendingOrientation, 1);

    struct Case {
        int from, to;
        float end;
    };
    // Each case gives the start and end orientations and the board angle expected 0.75 seconds
    // after the start. For example, 0 to 3 ends at a quarter turn the negative way, while 1 to 0
    // ends at a full turn.
    const Case cases[] = {{0, 3, -PI_F / 2}, {0, 1, -PI_F}, {1, 0, TWO_PI_F}, {0, 2, PI_F / 2}};
    for (const Case& c : cases) {
        b.mRotating = false;
        // Resets the board to idle with no rotation pending (4) before each case starts its
        // rotation.
        b.mPendingOrientation = 4;
        b.mOrientation = c.from;
        b.mRotationStartedThisTick = false;
        b.startRotation(c.to, false);
        ASSERT_TRUE(b.mRotating) << c.from << "->" << c.to;
        f.env.mEngine->mTime = b.mRotationStartTime + 0.75;
        EXPECT_NEAR(b.getBoardAngle(), c.end, 1e-5) << c.from << "->" << c.to;
    }
    // The frame after the rotation time ends the rotation.
    f.env.mEngine->mTime = b.mRotationStartTime + 0.8;
    b.updateRotation();
    EXPECT_FALSE(b.mRotating);
    EXPECT_EQ(b.mOrientation, 2);
    EXPECT_EQ(b.mPendingOrientation, 4);
}

TEST_F(BoardSpace, RotationKeysNeedAnAllowedSide) {
    BoardFixture f;
    BoardSession& s = f.start({"#"});
    GameBoard& b = f.board();
    s.key("w", true);
    f.step();
    // A board with only a wall has no rotator, so no orientation is allowed yet.
    EXPECT_FALSE(b.mRotating);  // no rotator allows south
    b.mAllowedOrientations = 1u << 1;
    s.key("w", true);
    f.step();
    EXPECT_TRUE(b.mRotating);
    EXPECT_EQ(b.mPendingOrientation, orientation::south);
    EXPECT_EQ(b.mMoves, 1);
}

TEST_F(BoardSpace, ColourPermutationOfTypeCodes) {
    BoardFixture f;
    f.start({"#"});
    GameBoard& b = f.board();
    // With the starting permutation every code from 1 to 157 maps to itself.
    for (int code = 1; code <= 157; ++code) {
        EXPECT_EQ(b.permutedTypeCode(code), code);
    }
    for (int i = 0; i < 8; ++i) {
        // Reverses the colours: colour i becomes 7 - i.
        b.mColourPermutation[i] = 7 - i;
    }
    EXPECT_EQ(b.permutedTypeCode(80), 80);
    EXPECT_EQ(b.permutedTypeCode(24), 31);
    EXPECT_EQ(b.permutedTypeCode(103), 108);
    EXPECT_EQ(b.permutedTypeCode(157), 150);
    EXPECT_EQ(b.permutedColour(9), 6);
}
