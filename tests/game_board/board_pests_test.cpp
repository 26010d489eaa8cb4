// The pests that do not fall (ant, mosquito, grub) and the heading-driven
// ones (caterpillar, snail, bee): drags along both axes, the drag keys, the
// pull rules against what stands in the way, headings, commands and the
// head-on swap.
#include <gtest/gtest.h>

#include <cmath>

#include "game/cpp/gameobjects/freeitem.h"
#include "game/cpp/gameobjects/hiveitem.h"
#include "game/cpp/gameobjects/immobileitem.h"
#include "game/cpp/gameobjects/normalitem.h"
#include "game/cpp/gameobjects/pestkind.h"
#include "game/cpp/gameobjects/pushoveritem.h"
#include "game/cpp/gameobjects/slideritem.h"
#include "game/cpp/gameobjects/stupiditem.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

// Picture characters of these boards, beside the fixture's own.
const std::map<char, std::string>& pests() {
    static const std::map<char, std::string> P{
        {'A', "free_item_0"},      {'B', "free_item_1"},       {'M', "pushover_item_2"}, {'G', "immobile_item_3"},
        {'C', "stupid_item_4"},    {'S', "slider_item_5"},     {'T', "slider_item_6"},   {'E', "hive_item_0_e"},
        {'W', "hive_item_1_w"},    {'N', "hive_item_2_n"},     {'Z', "hive_item_3_s"},
    };
    return P;
}

class BoardPests : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }

    BoardSession& start(const std::vector<std::string>& rows, PlayOptions options = PlayOptions()) {
        return f.start(rows, options, pests());
    }
    // Holds the piece at the cell: the cursor on it, the button pressed.
    void hold(float x, float y) {
        f.session->target(x, y);
        f.step();
        f.session->press();
        f.step();
        GameObject* p = f.at(x, y);
        ASSERT_TRUE(p && p->hasFlag(GameObject::SELECTED)) << x << "," << y;
    }
    template <class T>
    T* get(float x, float y) {
        T* p = dynamic_cast<T*>(f.at(x, y));
        EXPECT_TRUE(p) << x << "," << y;
        return p;
    }

    BoardFixture f;
};

TEST_F(BoardPests, EveryPestNameBuildsItsClassWithItsColour) {
    for (int code = 94; code <= 157; ++code) {
        ref<GameObject> p = GameObject::create(code);
        ASSERT_TRUE(p) << code;
        const PestKind* kind = findPestKind(code);
        ASSERT_TRUE(kind);
        EXPECT_EQ(dynamic_cast<Item*>(p.get())->mInitialColor, code - kind->baseCode);
        EXPECT_EQ(p->mType, code);
        const bool rightClass = (kind->baseCode == 94 && dynamic_cast<FreeItem*>(p.get())) ||
                                (kind->baseCode == 102 && dynamic_cast<NormalItem*>(p.get())) ||
                                (kind->baseCode == 110 && !dynamic_cast<NormalItem*>(p.get())) ||
                                (kind->baseCode == 118 && dynamic_cast<PushoverItem*>(p.get())) ||
                                (kind->baseCode == 126 && dynamic_cast<HiveItem*>(p.get())) ||
                                (kind->baseCode == 134 && dynamic_cast<StupidItem*>(p.get()) &&
                                 !dynamic_cast<SliderItem*>(p.get())) ||
                                (kind->baseCode == 142 && dynamic_cast<SliderItem*>(p.get())) ||
                                (kind->baseCode == 150 && dynamic_cast<ImmobileItem*>(p.get()));
        EXPECT_TRUE(rightClass) << code;
    }
}

TEST_F(BoardPests, FixedParametersAfterAttach) {
    start({"A.M.G.C.S.E"});
    struct Case {
        float x;
        int level;
        uint32_t mobility;
        bool turns, redirectable;
        int frames, target;
        float rate;
    };
    const Case cases[] = {
        {0, 70, 0x3f, false, false, 8, 0, 40},  {2, 20, 0x3f, true, false, 4, 0, 30},
        {4, 10000, 0x3d, true, false, 3, 0, 1}, {6, 50, 0x3f, false, true, 7, -1, 25},
        {8, 50, 0x3f, false, true, 6, 0, 10},   {10, 80, 0x3f, false, true, 8, 0, 40},
    };
    for (const Case& c : cases) {
        auto* p = get<MobileObject>(c.x, 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->mLevels[0], c.level) << c.x;
        EXPECT_EQ(p->mMobility, c.mobility) << c.x;
        EXPECT_EQ(p->hasFlag(GameObject::ROTATES_WITH_BOARD), c.turns) << c.x;
        EXPECT_EQ(p->mStupidInfo.mFollowsRedirectors, c.redirectable) << c.x;
        EXPECT_EQ(p->mFrameCount, c.frames) << c.x;
        EXPECT_EQ(p->mTargetFrame, c.target) << c.x;
        EXPECT_FLOAT_EQ(p->mFrameRate, c.rate) << c.x;
        EXPECT_TRUE(p->isCollidable()) << c.x;
        EXPECT_EQ(p->mHelpText.size(), c.x == 4 ? 329u : 351u) << c.x;
        for (size_t i = 21; i < p->mHelpText.size(); i += 22) {
            ASSERT_EQ(p->mHelpText[i], '\n') << c.x << ": lines of 21 characters";
        }
    }
    EXPECT_EQ(get<HiveItem>(10, 0)->mHelpText.substr(0, 22), "     Bee             \n");
    EXPECT_EQ(get<HiveItem>(10, 0)->mHelpText.substr(351 - 4 * 22 + 1),
              get<FreeItem>(0, 0)->mHelpText.substr(351 - 4 * 22 + 1));  // the ant's last four lines
    // The bee's first heading comes from its name's last letter.
    auto* bee = get<HiveItem>(10, 0);
    EXPECT_EQ(bee->mStupidInfo.mHeading, orientation::east);
    EXPECT_FLOAT_EQ(bee->mStupidInfo.mAngle, 4.712389f);
    EXPECT_EQ(bee->mCommandBits, 0u);
    EXPECT_TRUE(f.board().mBeeSet.test(bee->mIndex));
    EXPECT_EQ(get<StupidItem>(6, 0)->mStupidInfo.mHeading, orientation::none);
}

TEST_F(BoardPests, AntIsPulledAlongTheFartherAxisOneMoveACell) {
    BoardSession& s = start({".....", ".....", ".....", ".A...", "....."});
    auto* ant = get<FreeItem>(1, 1);
    GameBoard& b = f.board();
    hold(1, 1);
    EXPECT_EQ(ant->mLevels[0], FreeItem::SELECTED_LEVEL);
    s.target(1.45f, 1.2f);  // the dead zone
    f.step(4);
    EXPECT_FLOAT_EQ(ant->mPosition.y, 1.0f);
    EXPECT_EQ(b.mMoves, 0);
    s.target(2, 3);  // two up, one right: up
    f.step(2);
    EXPECT_FLOAT_EQ(ant->mPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(ant->mPosition.y, 1.125f);
    EXPECT_EQ(b.mMoves, 1);
    EXPECT_EQ(b.mFreeDragKeys, 0xFu & ~uint32_t(FreeItem::DRAG_KEY));
    f.step(5);
    // Farther along x than along y from the next cell: right.
    s.target(3, 2.2f);
    f.step(2);
    EXPECT_FLOAT_EQ(ant->mPosition.y, 2.0f);
    EXPECT_EQ(b.mFreeDragKeys, 0xFu);
    EXPECT_EQ(ant->mStupidInfo.mHeading, orientation::north);  // its picture faces the pull
    f.step(18);
    EXPECT_FLOAT_EQ(ant->mPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(ant->mPosition.y, 2.0f);
    EXPECT_EQ(b.mMoves, 3);
    EXPECT_EQ(ant->mStupidInfo.mHeading, orientation::east);
    // Released between cells, it finishes the cell and never falls.
    s.target(5, 2);
    f.step(2);
    s.release();
    f.step(20);
    EXPECT_FLOAT_EQ(ant->mPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(ant->mPosition.y, 2.0f);
    EXPECT_EQ(b.mMoves, 4);
    EXPECT_FALSE(ant->hasFlag(GameObject::SELECTED));
    EXPECT_EQ(ant->mLevels[0], FreeItem::LEVEL);
}

TEST_F(BoardPests, PullRefusedAgainstAnEqualOrStrongerWayAndAllowedIntoAWeakerPiece) {
    // The puller stands at (0, 1) and is pulled east; what stands at (1, 1)
    // and (2, 1) decides.
    struct Case {
        const char* what;
        const char* row;
        bool moves;
    };
    const Case cases[] = {
        {"ant into a wall", "A#..", false},
        {"ant into a free ladybug", "A1..", true},
        {"ant into a ladybug backed by a wall", "A1#.", false},
        {"ant into a mosquito", "AM..", true},
        {"ant into a caterpillar", "AC..", true},
        {"ant into another ant", "AB..", false},
        {"ant into a bee", "AW..", false},
        {"ant into a grub", "AG..", false},
        {"ladybug into an equal ladybug", "01..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start({c.row, "####"});
        GameObject* puller = f.at(0, 1);
        GameObject* other = f.at(1, 1);
        hold(0, 1);
        f.session->target(1.4f, 1);  // one cell: the next pull would be in the dead zone
        f.step(12);
        if (c.moves) {
            EXPECT_FLOAT_EQ(puller->mPosition.x, 1.0f) << c.what;
            EXPECT_FLOAT_EQ(other->mPosition.x, 2.0f) << c.what;  // pushed ahead
            EXPECT_EQ(f.board().mMoves, 1) << c.what;
        } else {
            EXPECT_FLOAT_EQ(puller->mPosition.x, 0.0f) << c.what;
            EXPECT_EQ(f.board().mMoves, 0) << c.what;
            EXPECT_EQ(f.board().mFreeDragKeys, 0xFu) << c.what;
        }
    }
}

TEST_F(BoardPests, TheDragKeyIsSharedByAntsAndLadybugsButNotBySnails) {
    // An ant's pull goes on to its grid line after the release; meanwhile a
    // ladybug cannot be pulled, a snail can.
    BoardSession& s = start({"A....", ".....", "0...S", "#####"});
    auto* ant = get<FreeItem>(0, 3);
    auto* bug = get<NormalItem>(0, 1);
    auto* snail = get<SliderItem>(4, 1);
    hold(0, 3);
    s.target(2, 3);
    f.step(2);
    s.release();
    f.step();
    ASSERT_TRUE(ant->hasKeyH());
    hold(0, 1);
    s.target(2, 1);
    f.step(3);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 0.0f);  // waits for the key
    EXPECT_GT(ant->mPosition.x, 0.0f);
    f.step(8);
    EXPECT_FLOAT_EQ(ant->mPosition.x, 1.0f);
    EXPECT_GT(bug->mPosition.x, 0.0f);  // the key came back: the ladybug goes
    s.release();
    f.step(10);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 1.0f);

    start({"A....", ".....", "....S", "#####"});
    ant = get<FreeItem>(0, 3);
    snail = get<SliderItem>(4, 1);
    hold(0, 3);
    f.session->target(2, 3);
    f.step(2);
    f.session->release();
    f.step();
    ASSERT_TRUE(ant->hasKeyH());
    hold(4, 1);
    f.session->target(2, 1);
    f.step(3);
    EXPECT_LT(snail->mPosition.x, 4.0f);
    EXPECT_FALSE(f.board().mFreeDragKeys & uint32_t(SliderItem::DRAG_KEY));
}

TEST_F(BoardPests, LadybugHeldInTheAirIsPulledOnlyOnceItHasLanded) {
    BoardSession& s = start({"0....", ".....", ".....", "#####"});
    auto* bug = get<NormalItem>(0, 3);
    s.target(0, 3);
    f.step();
    s.press();
    f.step();
    ASSERT_TRUE(bug->hasFlag(GameObject::SELECTED));
    s.target(2.4f, 1);
    int landedAt = -1;
    for (int i = 0; i < 40; ++i) {
        f.step();
        if (bug->mPosition.y > 1.0f) {
            ASSERT_FLOAT_EQ(bug->mPosition.x, 0.0f) << "pulled in the air at y " << bug->mPosition.y;
        } else if (landedAt < 0) {
            landedAt = f.board().mTicks;
            EXPECT_FLOAT_EQ(bug->mPosition.x, 0.0f);  // the support is taken before the move
        }
    }
    ASSERT_GT(landedAt, 0);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 2.0f);
    EXPECT_EQ(f.board().mMoves, 2);
}

TEST_F(BoardPests, ADyingAntOrMosquitoNeitherMovesNorIsDragged) {
    BoardSession& s = start({"A....", "M....", "....."});
    auto* ant = get<FreeItem>(0, 2);
    auto* mosquito = get<PushoverItem>(0, 1);
    hold(0, 2);
    ant->markToDie(false);
    mosquito->mVelocity = BoardPoint{0.125f, 0};
    mosquito->markToDie(false);
    EXPECT_FLOAT_EQ(ant->mFrameRate, 60.0f);
    EXPECT_FLOAT_EQ(mosquito->mFrameRate, 40.0f);
    s.target(3, 2);
    f.step(5);
    EXPECT_EQ(ant->mItemState, ITEM_DYING);
    EXPECT_FLOAT_EQ(ant->mPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(mosquito->mPosition.x, 0.0f);
    EXPECT_EQ(f.board().mMoves, 0);
    EXPECT_FALSE(ant->hasFlag(GameObject::SELECTED));
}

TEST_F(BoardPests, MosquitoHoversAndBobsGrubNeverMoves) {
    start({"..o..", ".....", "..G..", ".....", ".M...", "....."});
    auto* mosquito = get<PushoverItem>(1, 1);
    auto* grub = get<ImmobileItem>(2, 3);
    f.step(30);
    EXPECT_FLOAT_EQ(mosquito->mPosition.y, 1.0f);  // no gravity
    EXPECT_FLOAT_EQ(grub->mPosition.y, 3.0f);
    // The rock rests on the grub; the grub is not pushed.
    GameObject* rock = f.piece(0);
    EXPECT_FLOAT_EQ(rock->mPosition.y, 4.0f);
    EXPECT_GE(mosquito->mHoverStart, 0.0f);
    const engine::video::shader::ShaderValue* offset = mosquito->mOffsetParam->resolve(nullptr);
    ASSERT_TRUE(offset);
    const float y = -offset->getFloat3().v[1];  // setOffset stores (-x, -y, 0)
    EXPECT_LE(y, 0.0f);
    EXPECT_GE(y, -0.04f - 1e-6f);

    // With no_animations the picture does not bob.
    PlayOptions still;
    still.options = OPTION_NO_ANIMATIONS;
    start({"M"}, still);
    f.step(10);
    EXPECT_LT(get<PushoverItem>(0, 0)->mHoverStart, 0.0f);
}

TEST_F(BoardPests, CaterpillarWalksItsHeadingForEverAndPressesOnWhenBlocked) {
    start({"C...#", "#####"});
    auto* cat = get<StupidItem>(0, 1);
    f.step(10);
    EXPECT_FLOAT_EQ(cat->mPosition.x, 0.0f);  // no heading: it stands
    EXPECT_FALSE(cat->isAnimated());
    cat->mStupidInfo.setNextHeading(orientation::east);
    f.step(2);
    EXPECT_FLOAT_EQ(cat->mPosition.x, 0.25f);
    EXPECT_EQ(cat->mLevels[0], 30);  // along its heading after the x fixup
    f.step(40);
    EXPECT_FLOAT_EQ(cat->mPosition.x, 3.0f);  // put back by the wall every tick
    EXPECT_EQ(cat->mStupidInfo.mHeading, orientation::east);
    f.at(4, 1)->detach();
    f.step(8);
    EXPECT_FLOAT_EQ(cat->mPosition.x, 4.0f);  // on as soon as the way is free

    // Without a heading it is pushed like a piece of level 50.
    start({"A.C.", "####"});
    cat = get<StupidItem>(2, 1);
    hold(0, 1);
    f.session->target(2.4f, 1);
    f.step(20);
    EXPECT_FLOAT_EQ(cat->mPosition.x, 3.0f);
}

TEST_F(BoardPests, SnailRunsUntilStoppedThenGivesItsKeyBack) {
    BoardSession& s = start({"S....#", "T.....", "######"});
    auto* snail = get<SliderItem>(0, 2);
    auto* other = get<SliderItem>(0, 1);
    GameBoard& b = f.board();
    hold(0, 2);
    s.target(2, 2);
    f.step(2);
    s.release();  // one drag step is enough
    f.step();
    EXPECT_EQ(b.mMoves, 1);
    EXPECT_EQ(snail->mStupidInfo.mHeading, orientation::east);
    EXPECT_FALSE(b.mFreeDragKeys & uint32_t(SliderItem::DRAG_KEY));
    // A second snail cannot be pulled while the first runs.
    hold(0, 1);
    s.target(0, 3.5f);
    f.step(10);
    EXPECT_FLOAT_EQ(other->mPosition.y, 1.0f);
    EXPECT_TRUE(snail->isAnimated());
    f.step(40);
    EXPECT_FLOAT_EQ(snail->mPosition.x, 4.0f);  // stopped at the wall
    EXPECT_EQ(snail->mStupidInfo.mHeading, orientation::none);
    EXPECT_FALSE(snail->hasKeyH());
    EXPECT_EQ(b.mMoves, 2);  // the held second snail went as soon as the key was back
    EXPECT_GT(other->mPosition.y, 1.0f);
}

TEST_F(BoardPests, SnailKeepsItsKeyOnGridLinesAndGivesItBackWhenRemoved) {
    BoardSession& s = start({"S.....", "######"});
    auto* snail = get<SliderItem>(0, 1);
    hold(0, 1);
    s.target(2, 1);
    f.step(2);
    s.release();
    f.step(16);
    EXPECT_GT(snail->mPosition.x, 1.0f);  // past the first grid line with the key
    EXPECT_TRUE(snail->hasKeyH());
    // In transit through a teleporter it does not stop, whatever its
    // velocity.
    snail->mVelocity = BoardPoint{0, 0};
    snail->mFlags |= GameObject::WAS_TELEPORTING;
    snail->checkStopped();
    EXPECT_EQ(snail->mStupidInfo.mHeading, orientation::east);
    EXPECT_TRUE(snail->hasKeyH());
    snail->mFlags &= ~GameObject::WAS_TELEPORTING;
    snail->checkStopped();
    EXPECT_EQ(snail->mStupidInfo.mHeading, orientation::none);
    EXPECT_FALSE(snail->hasKeyH());
    f.step(8);
    EXPECT_FLOAT_EQ(snail->mPosition.x, 3.0f);  // it finishes the cell on its velocity
    hold(3, 1);
    s.target(0, 1);
    f.step(3);
    ASSERT_TRUE(snail->hasKeyH());  // pulled back west: a new run
    snail->detach();
    EXPECT_EQ(f.board().mFreeDragKeys, 0xFu);
}

TEST_F(BoardPests, BeeTurnCommandsByPriorityAndGoOneCell) {
    struct Case {
        uint32_t commands;
        int heading;
    };
    // Heading north at the start.
    const Case cases[] = {
        {HiveItem::COMMAND_TURN_LEFT, orientation::west},
        {HiveItem::COMMAND_TURN_RIGHT, orientation::east},
        {HiveItem::COMMAND_TURN_AROUND, orientation::south},
        {HiveItem::COMMAND_TURN_LEFT | HiveItem::COMMAND_TURN_RIGHT, orientation::west},
        {HiveItem::COMMAND_TURN_RIGHT | HiveItem::COMMAND_TURN_AROUND, orientation::south},
        {HiveItem::COMMAND_TURN_LEFT | HiveItem::COMMAND_TURN_RIGHT | HiveItem::COMMAND_TURN_AROUND,
         orientation::south},
    };
    for (const Case& c : cases) {
        start({"...", ".N.", "..."});
        auto* bee = get<HiveItem>(1, 1);
        f.board().commandBees(c.commands);
        f.step(2);
        EXPECT_EQ(bee->mStupidInfo.mHeading, c.heading) << c.commands;
        EXPECT_EQ(bee->mCommandBits, 0u) << c.commands;  // the other turns are lost
        f.step(10);
        EXPECT_FLOAT_EQ(bee->mPosition.x, 1.0f);
        EXPECT_FLOAT_EQ(bee->mPosition.y, 1.0f);
    }
    for (uint32_t turn : {HiveItem::COMMAND_TURN_LEFT, HiveItem::COMMAND_TURN_RIGHT}) {
        int h = orientation::north;
        for (int i = 0; i < 4; ++i) {
            h = HiveItem::turnedHeading(h, turn);
        }
        EXPECT_EQ(h, orientation::north);
    }

    // GO moves one cell along the heading and no further; a turn and a go
    // in one tick turn first.
    start({".....", "E....", "....."});
    auto* bee = get<HiveItem>(0, 1);
    f.board().commandBees(HiveItem::COMMAND_GO);
    f.step(20);
    EXPECT_FLOAT_EQ(bee->mPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(bee->mPosition.y, 1.0f);
    EXPECT_EQ(bee->mCommandBits, 0u);
    f.board().commandBees(HiveItem::COMMAND_GO | HiveItem::COMMAND_TURN_LEFT);
    f.step(20);
    EXPECT_FLOAT_EQ(bee->mPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(bee->mPosition.y, 2.0f);
    EXPECT_EQ(bee->mStupidInfo.mHeading, orientation::north);
    EXPECT_EQ(bee->mLevels[0], 90);  // across its heading after the x fixup, the last of a tick
}

TEST_F(BoardPests, BeeAgainstAWallStaysAndTwoBeesHeadOnTurnBack) {
    start({"E#"});
    auto* bee = get<HiveItem>(0, 0);
    f.board().commandBees(HiveItem::COMMAND_GO);
    f.step(20);
    EXPECT_FLOAT_EQ(bee->mPosition.x, 0.0f);
    EXPECT_EQ(bee->mCommandBits, 0u);

    start({"E.W"});
    auto* east = get<HiveItem>(0, 0);
    auto* west = get<HiveItem>(2, 0);
    f.board().commandBees(HiveItem::COMMAND_GO);
    f.step(40);
    EXPECT_EQ(east->mStupidInfo.mHeading, orientation::west);
    EXPECT_EQ(west->mStupidInfo.mHeading, orientation::east);
    EXPECT_FLOAT_EQ(east->mPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(west->mPosition.x, 2.0f);
    EXPECT_EQ(east->mItemState, ITEM_ALIVE);
}

TEST_F(BoardPests, DyingHeadingPestsDoNotMove) {
    start({"C...", "S...", "E..."});
    auto* cat = get<StupidItem>(0, 2);
    auto* snail = get<SliderItem>(0, 1);
    auto* bee = get<HiveItem>(0, 0);
    for (Item* item : {static_cast<Item*>(cat), static_cast<Item*>(snail), static_cast<Item*>(bee)}) {
        item->markToDie(false);
    }
    f.step(2);  // the first frame after a reset runs no tick
    cat->mStupidInfo.setNextHeading(orientation::east);
    snail->mStupidInfo.setNextHeading(orientation::east);
    f.board().commandBees(HiveItem::COMMAND_GO);
    f.step(10);
    for (GameObject* p : {static_cast<GameObject*>(cat), static_cast<GameObject*>(snail), static_cast<GameObject*>(bee)}) {
        EXPECT_EQ(p->mItemState, ITEM_DYING);
        EXPECT_FLOAT_EQ(p->mPosition.x, 0.0f);
    }
    EXPECT_FLOAT_EQ(bee->mFrameRate, 60.0f);
}

TEST_F(BoardPests, SnailRunsOnThroughATeleporter) {
    BoardSession& s = f.start({"S.i...o...#", "###########"}, PlayOptions(),
                              {{'S', "slider_item_5"}, {'i', "teleport_entrance_0"}, {'o', "teleport_exit_0"}});
    auto* snail = get<SliderItem>(0, 1);
    hold(0, 1);
    s.target(2, 1);
    f.step(2);
    s.release();
    bool teleported = false;
    for (int i = 0; i < 200; ++i) {
        f.step();
        if (snail->hasFlag(GameObject::TELEPORTING)) {
            teleported = true;
            EXPECT_EQ(snail->mStupidInfo.mHeading, orientation::east);
            EXPECT_TRUE(snail->hasKeyH());
        }
        if (teleported && snail->mStupidInfo.mHeading == orientation::none) {
            break;
        }
    }
    EXPECT_TRUE(teleported);
    EXPECT_FLOAT_EQ(snail->mPosition.x, 9.0f);  // on from the exit to the wall
    EXPECT_EQ(snail->mStupidInfo.mHeading, orientation::none);
    EXPECT_EQ(f.board().mFreeDragKeys, 0xFu);
    EXPECT_EQ(f.board().mMoves, 1);
}

}  // namespace
