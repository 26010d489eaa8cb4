// The pieces the player clicks: board rotators (a click turns the board and
// counts a move; the rotators on a board allow the rotation keys) and hive
// buttons (a press steers every bee, shows the pressed picture and clicks).
#include <gtest/gtest.h>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameobjects/espinner.h"
#include "game/cpp/gameobjects/goforwardhivebutton.h"
#include "game/cpp/gameobjects/hiveitem.h"
#include "game/cpp/gameobjects/nspinner.h"
#include "game/cpp/gameobjects/sspinner.h"
#include "game/cpp/gameobjects/stupiditem.h"
#include "game/cpp/gameobjects/turnaroundhivebutton.h"
#include "game/cpp/gameobjects/turnlefthivebutton.h"
#include "game/cpp/gameobjects/turnrighthivebutton.h"
#include "game/cpp/gameobjects/wspinner.h"
#include "game/cpp/media/media_globals.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

// The extra picture characters every test here passes to the fixture's start(). Each maps a
// character to the type name placed in the board record, ahead of legend(). For example, '^'
// places "n_spinner" and 'N' places "hive_item_2_n". The map is built once and returned by
// reference.
const std::map<char, std::string>& buttons() {
    static const std::map<char, std::string> B{
        {'^', "n_spinner"},   {'v', "s_spinner"},
        {'>', "e_spinner"},   {'<', "w_spinner"},
        {'F', "hive_button"}, {'L', "turn_left_hive_button"},
        {'R', "turn_right_hive_button"}, {'U', "turn_around_hive_button"},
        {'N', "hive_item_2_n"}, {'E', "hive_item_0_e"},
        {'C', "stupid_item_4"},
    };
    return B;
}

class BoardButtons : public ::testing::Test {
protected:
    // Each test is skipped, not failed, when the generated board data is missing.
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }

    // The fixture destroys the previous session before it builds the new one, so references such
    // as GameBoard& b must be fetched again after each start().
    BoardSession& start(const std::vector<std::string>& rows, PlayOptions options = PlayOptions()) {
        return f.start(rows, options, buttons());
    }
    // Puts the cursor's target on a board cell at the board's orientation
    // (the session's pointer values are those of orientation 0).
    void aim(float x, float y) {
        // Maps the board cell back to orientation-0 pointer values. For example, cell (3, 1)
        // becomes (11, 13) at orientation 1, (13, 3) at orientation 2 and (1, 11) at orientation
        // 3. At orientation 0 the values pass through unchanged.
        float x0 = x, y0 = y;
        switch (f.board().mOrientation) {
            case 1: x0 = 14 - x; y0 = 14 - y; break;
            case 2: x0 = 14 - y; y0 = x; break;
            case 3: x0 = y; y0 = 14 - x; break;
            default: break;
        }
        f.session->target(x0, y0);
    }
    // Aims at the cell and presses the button: the frame's sounds.
    std::vector<std::string> click(float x, float y) {
        // The frame after aiming lets the cursor move onto and highlight the cell before the
        // button goes down. The press then runs in a frame of its own, so the sounds returned are
        // only those of the press.
        aim(x, y);
        f.step();
        f.session->press();
        f.step();
        return f.session->lastOutcome().sounds;
    }
    std::vector<std::string> release() {
        // Returns only the sounds of the release frame.
        f.session->release();
        f.step();
        return f.session->lastOutcome().sounds;
    }

    BoardFixture f;
};

TEST_F(BoardButtons, NamesBuildTheirClassesWithWallLevelsAndHelpTexts) {
    start({"^v><", "FLRU"});
    struct Case {
        float x, y;
        const char* title;
        bool selectable;
    };
    // The picture's top row "^v><" is y = 1 and the last row "FLRU" is y = 0.
    const Case cases[] = {
        {0, 1, "     Board Rotator   ", true}, {1, 1, "     Board Rotator   ", true},
        {2, 1, "     Board Rotator   ", true}, {3, 1, "     Board Rotator   ", true},
        {0, 0, "     Bee Button      ", true}, {1, 0, "     Bee Button      ", true},
        {2, 0, "     Bee Button      ", true}, {3, 0, "     Bee Button      ", true},
    };
    for (const Case& c : cases) {
        GameObject* p = f.at(c.x, c.y);
        ASSERT_TRUE(p) << c.x << "," << c.y;
        EXPECT_EQ(p->mLevels[0], 10000);
        EXPECT_TRUE(p->isCollidable());
        EXPECT_TRUE(p->hasFlag(GameObject::SHADOW));
        EXPECT_EQ(p->hasFlag(GameObject::SELECTABLE), c.selectable);
        EXPECT_EQ(p->mColor, NO_COLOR);
        EXPECT_EQ(p->mHelpText.size(), 351u);
        EXPECT_EQ(p->mHelpText.substr(0, 21), c.title);
        // Checks a line end every 22 characters from index 21 through 329. The 351 characters are
        // therefore 16 lines of 21 characters with 15 line ends between them, and no line end
        // after the last.
        for (size_t i = 21; i < p->mHelpText.size(); i += 22) {
            ASSERT_EQ(p->mHelpText[i], '\n') << c.title << " line end at " << i;
        }
    }
    EXPECT_TRUE(dynamic_cast<NSpinner*>(f.at(0, 1)));
    EXPECT_EQ(dynamic_cast<SSpinner*>(f.at(1, 1))->mTargetOrientation, orientation::south);
    EXPECT_EQ(dynamic_cast<ESpinner*>(f.at(2, 1))->mTargetOrientation, orientation::east);
    EXPECT_EQ(dynamic_cast<WSpinner*>(f.at(3, 1))->mTargetOrientation, orientation::west);
    EXPECT_FALSE(dynamic_cast<MediaObject*>(f.at(0, 1)));  // drawn in the static mesh
    EXPECT_TRUE(dynamic_cast<GoForwardHiveButton*>(f.at(0, 0)));
    EXPECT_TRUE(dynamic_cast<TurnLeftHiveButton*>(f.at(1, 0)));
    EXPECT_TRUE(dynamic_cast<TurnRightHiveButton*>(f.at(2, 0)));
    EXPECT_TRUE(dynamic_cast<TurnAroundHiveButton*>(f.at(3, 0)));
    // One bit per orientation index. With all four rotators on the board all four bits are set;
    // RotationKeysNeedAnAllowedSide sets only bit 1 to allow south.
    EXPECT_EQ(f.board().mAllowedOrientations, 0xFu);
}

TEST_F(BoardButtons, ClickedRotatorTurnsTheBoardCountsAMoveAndStaysSelectedUntilReleased) {
    start({"^..>", "...."});
    GameBoard& b = f.board();
    auto* north = dynamic_cast<Spinner*>(f.at(0, 1));
    auto* east = dynamic_cast<Spinner*>(f.at(3, 1));

    // The rotator of the orientation the board has: nothing at all.
    EXPECT_TRUE(click(0, 1).empty());
    EXPECT_FALSE(b.mRotating);
    EXPECT_EQ(b.mMoves, 0);
    EXPECT_FALSE(north->hasFlag(GameObject::SELECTED));
    release();

    // A rotator has no picture part: the click turns the board, no crash.
    const std::vector<std::string> sounds = click(3, 1);
    EXPECT_TRUE(b.mRotating);
    EXPECT_EQ(b.mPendingOrientation, orientation::east);
    EXPECT_EQ(b.mMoves, 1);
    EXPECT_TRUE(east->hasFlag(GameObject::SELECTED));
    // The cursor is in state 3 while the rotator is held and drops back to 2 (highlighted) after
    // the release.
    EXPECT_EQ(b.mCursor->mState, 3);
    EXPECT_FLOAT_EQ(b.mCursor->mPosition.x, 3.0f);  // the square stays on the rotator
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "grind"), 1);
    // Recorded to show below that no board tick runs while the turn is under way.
    const int ticks = b.mTicks;
    // stepUntil gives up after 2000 frames, so a turn that never ends leaves the board's
    // orientation unchanged and the next check fails.
    f.stepUntil([&] { return !b.mRotating; });
    EXPECT_EQ(b.mOrientation, orientation::east);
    EXPECT_EQ(b.mTicks, ticks);  // the board stood still while it turned
    EXPECT_EQ(b.mMoves, 1);
    EXPECT_TRUE(east->hasFlag(GameObject::SELECTED));
    release();
    EXPECT_FALSE(east->hasFlag(GameObject::SELECTED));
    EXPECT_EQ(b.mCursor->mState, 2);

    // Clicking it again at its own orientation does nothing.
    EXPECT_TRUE(click(3, 1).empty());
    EXPECT_FALSE(b.mRotating);
    EXPECT_EQ(b.mMoves, 1);
    release();
    // The north rotator turns it back.
    click(0, 1);
    EXPECT_EQ(b.mPendingOrientation, orientation::north);
    EXPECT_EQ(b.mMoves, 2);

    // With mute the turn makes no sound.
    PlayOptions mute;
    mute.options = OPTION_MUTE;
    // This session replaces the last, so the checks below use f.board() rather than b.
    start({">"}, mute);
    EXPECT_TRUE(click(0, 0).empty());
    EXPECT_TRUE(f.board().mRotating);
}

TEST_F(BoardButtons, RotatorsGateTheRotationKeys) {
    struct Case {
        const char* board;
        const char* key;
        int target;  // 4: no rotation
    };
    const Case cases[] = {
        {">", "a", orientation::east},   {">", "left arrow", orientation::east},
        {">", "d", orientation::none},   {">", "w", orientation::none},
        {"^v><", "d", orientation::west}, {"^v><", "up arrow", orientation::south},
        {"^v><", "right arrow", orientation::west}, {"v", "w", orientation::south},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " " + c.key);
        // Each case gets a fresh board, so mMoves starts at 0. A key whose orientation has no
        // rotator on the board neither turns the board nor counts a move.
        BoardSession& s = start({c.board});
        GameBoard& b = f.board();
        f.step();
        s.key(c.key, true);
        f.step();
        if (c.target == orientation::none) {
            EXPECT_FALSE(b.mRotating);
            EXPECT_EQ(b.mMoves, 0);
        } else {
            EXPECT_TRUE(b.mRotating);
            EXPECT_EQ(b.mPendingOrientation, c.target);
            EXPECT_EQ(b.mMoves, 1);
        }
    }
}

TEST_F(BoardButtons, HiveButtonsSteerEveryBeeShowThePressedPictureAndClick) {
    struct Case {
        float x;
        uint32_t command;
        bool countsMove;
        // A pointer to the Media member holding the pressed picture for this button; it is read
        // through (*g_media).*c.pressed below.
        ref<engine::video::shader::IndirectShader> Media::*pressed;
    };
    const Case cases[] = {
        {0, HiveItem::COMMAND_GO, true, &Media::mHiveButtonDownShader},
        {1, HiveItem::COMMAND_TURN_LEFT, false, &Media::mTurnLeftHiveButtonDownShader},
        {2, HiveItem::COMMAND_TURN_RIGHT, false, &Media::mTurnRightHiveButtonDownShader},
        {3, HiveItem::COMMAND_TURN_AROUND, false, &Media::mTurnAroundHiveButtonDownShader},
    };
    // Runs every button once with two bees and once with none, so a press must click, swap the
    // picture and count its move even when there is no bee to steer.
    for (const char* bees : {"N...E", "....."}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(bees) + " button " + std::to_string(int(c.x)));
            // In this picture the bees stand on y = 2 and the buttons on y = 0, with F at x = 0
            // through U at x = 3.
            start({bees, ".....", "FLRU."});
            GameBoard& b = f.board();
            auto* button = dynamic_cast<HiveButton*>(f.at(c.x, 0));
            ASSERT_TRUE(button);
            // The button's resting picture is the shader registered for its type. It must be shown
            // before the press and again after the release.
            const auto up = g_media->mObjectShaders.at(button->mType);
            EXPECT_EQ(button->mShader.get(), up.get());
            EXPECT_EQ(click(c.x, 0), std::vector<std::string>{"click_down"});
            EXPECT_TRUE(button->hasFlag(GameObject::SELECTED));
            EXPECT_EQ(button->mShader.get(), ((*g_media).*c.pressed).get());
            // Only the go button counts a move; the three turn buttons leave mMoves at 0.
            EXPECT_EQ(b.mMoves, c.countsMove ? 1 : 0);
            // Walks mBeeSet with findNext until it returns -1. With the empty first row the body
            // never runs.
            for (int i = b.mBeeSet.findNext(0); i != -1; i = b.mBeeSet.findNext(i + 1)) {
                EXPECT_EQ(b.mObjects[i]->mCommandBits, c.command);  // acted on in the next tick
            }
            EXPECT_EQ(release(), std::vector<std::string>{"click_up"});
            EXPECT_FALSE(button->hasFlag(GameObject::SELECTED));
            EXPECT_EQ(button->mShader.get(), up.get());
        }
    }

    // With mute the buttons are silent.
    PlayOptions mute;
    mute.options = OPTION_MUTE;
    start({"F"}, mute);
    EXPECT_TRUE(click(0, 0).empty());
    EXPECT_TRUE(release().empty());
    // Muting silences the button but still counts the go press as a move.
    EXPECT_EQ(f.board().mMoves, 1);
}

TEST_F(BoardButtons, GoButtonMovesTheBeesOneCellAndNoPestEntersAButtonOrARotator) {
    // The east-facing bee starts at (0, 2) and the go button sits at (0, 0).
    start({"E..", "...", "F.."});
    auto* bee = dynamic_cast<HiveItem*>(f.at(0, 2));
    click(0, 0);
    release();
    f.step(20);
    EXPECT_FLOAT_EQ(bee->mPosition.x, 1.0f);
    // The command is cleared once the bee has acted on it, so it carries it out only once.
    EXPECT_EQ(bee->mCommandBits, 0u);

    // Each row places a cockroach at (0, 0) with a rotator or a button two cells east. Heading
    // east for 30 frames, it stops at x = 1 and keeps its heading instead of turning away.
    for (const char* row : {"C.>", "C.F"}) {
        start({row});
        auto* cat = dynamic_cast<StupidItem*>(f.at(0, 0));
        cat->mStupidInfo.setNextHeading(orientation::east);
        f.step(30);
        EXPECT_FLOAT_EQ(cat->mPosition.x, 1.0f) << row;
        EXPECT_EQ(cat->mStupidInfo.mHeading, orientation::east) << row;
    }
}

}  // namespace
