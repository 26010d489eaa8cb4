// The board cursor: pointer to board, highlight, drags, dialogs, and pieces
// without a picture.
#include <gtest/gtest.h>

#include "game/cpp/cursor/cursor.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardCursor : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

// A selectable piece without a picture part (as a board rotator is), whose
// select updates the cursor at once.
class Knob : public GameObject {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        GameObject::attach(board, position);
        mFlags |= SELECTABLE;
        setCollidable(true);
    }
    void select() override {
        GameObject::select();
        ++selects;
        mBoard->mCursor->update();
    }
    int selects = 0;
};

Knob* addKnob(GameBoard& b, float x, float y) {
    ref<Knob> knob(new Knob());
    const int index = b.mObjectCount++;
    knob->mIndex = index;
    b.mObjects[index] = knob;
    knob->attach(&b, BoardPoint{x, y});
    b.addToHood(knob.get());
    return knob.get();
}

TEST_F(BoardCursor, PointerToBoardAtEveryOrientation) {
    for (int o = 0; o < 4; ++o) {
        const float left = Cursor::fromXAxis(o, -2.0f / 3.0f);
        const float right = Cursor::fromXAxis(o, 4.0f / 3.0f);
        EXPECT_NEAR(std::min(left, right), -0.5f, 1e-5) << o;
        EXPECT_NEAR(std::max(left, right), 14.5f, 1e-5) << o;
    }
    EXPECT_NEAR(Cursor::fromYAxis(0, 1.0f), 14.5f, 1e-5);
    EXPECT_NEAR(Cursor::fromYAxis(0, -1.0f), -0.5f, 1e-5);
    EXPECT_NEAR(Cursor::fromXAxis(0, BoardSession::xAxisValueFor(3.0f)), 3.0f, 1e-6);
    EXPECT_NEAR(Cursor::fromYAxis(0, BoardSession::yAxisValueFor(4.0f)), 4.0f, 1e-6);

    BoardFixture f;
    BoardSession& s = f.start({"#"});
    f.board().mOrientation = 2;  // east up: moving right changes y
    const BoardPoint before = f.board().mCursor->mTarget;
    s.target(5, before.y);
    f.step();
    EXPECT_FLOAT_EQ(f.board().mCursor->mTarget.x, before.x);
    EXPECT_NE(f.board().mCursor->mTarget.y, before.y);
}

TEST_F(BoardCursor, HighlightBoundsAndStates) {
    BoardFixture f;
    BoardSession& s = f.start({"...", ".0.", "###"});
    Cursor& c = *f.board().mCursor;
    struct Case {
        float x, y;
        int state;
    };
    // The ladybug at (1, 1): highlighted for 0.5 < x < 1.5 and 0.5 < y < 1.5.
    const Case cases[] = {{1, 1, 2}, {0.55f, 1.45f, 2}, {1.52f, 1, 0}, {1, 0.48f, 0}, {1.45f, 0.55f, 2}};
    for (const Case& k : cases) {
        s.target(k.x, k.y);
        f.step();
        EXPECT_EQ(c.mState, k.state) << k.x << "," << k.y;
    }
    // The focus stays with the last highlighted piece.
    EXPECT_TRUE(f.piece(0)->hasFlag(GameObject::FOCUSED));
    EXPECT_EQ(f.board().mInfoTypeCode, 102);
    // The button over nothing: yellow.
    s.target(2, 2);
    s.press();
    f.step();
    EXPECT_EQ(c.mState, 1);
    // A press and a release in one frame count as a release.
    s.release();
    s.target(1, 1);
    f.step();
    s.press();
    s.release();
    f.step();
    EXPECT_FALSE(c.mButtonHeld);
    EXPECT_FALSE(f.piece(0)->hasFlag(GameObject::SELECTED));
}

TEST_F(BoardCursor, TheSelectablePieceWinsWhateverItsIndex) {
    BoardFixture f;
    BoardSession& s = f.start({"#..", "###"});
    GameBoard& b = f.board();
    Knob* knob = addKnob(b, 0, 1);  // under the wall at (0, 1), higher index
    s.target(0, 1);
    f.step();
    EXPECT_EQ(b.mCursor->mHighlighted.get(), knob);
    EXPECT_EQ(b.mCursor->mState, 2);
}

TEST_F(BoardCursor, APieceWithoutAPictureIsSelectedWithoutACrash) {
    BoardFixture f;
    BoardSession& s = f.start({"...", "###"});
    GameBoard& b = f.board();
    Knob* knob = addKnob(b, 1, 1);
    s.target(1, 1);
    f.step();
    s.press();
    f.step();
    EXPECT_EQ(knob->selects, 1);
    EXPECT_TRUE(knob->hasFlag(GameObject::SELECTED));
    EXPECT_EQ(b.mCursor->mState, 3);
    EXPECT_FALSE(b.mCursor->mDraggedPicture);
    s.target(2.4f, 1);
    f.step();
    EXPECT_FLOAT_EQ(b.mCursor->mPosition.x, 1.0f);  // the square stays on the piece
    s.release();
    f.step();
    EXPECT_FALSE(knob->hasFlag(GameObject::SELECTED));
    EXPECT_FALSE(b.mCursor->mDragging);
}

TEST_F(BoardCursor, ADialogHoldsTheCursorAndDropsItsClicks) {
    BoardFixture f;
    PlayOptions options;
    options.description = true;
    BoardSession& s = f.start({".0.", "###"}, options);
    Cursor& c = *f.board().mCursor;
    s.target(1, 1);
    f.step(3);
    EXPECT_FLOAT_EQ(c.mTarget.x, -5.0f);
    EXPECT_EQ(c.mState, 0);
    s.press();  // dismisses the description; the cursor never sees it
    f.step();
    s.release();
    f.step(12);
    s.target(1, 1);
    f.step();
    EXPECT_EQ(c.mState, 2);
    EXPECT_FALSE(c.mButtonHeld);
}

}  // namespace
