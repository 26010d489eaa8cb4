// Teleporters: the flight time (8 + 2d) ticks, the exit's lock states and
// the entrances it locks, a freeze during a flight keeping its total, the
// flight animation, one cargo at a time, and numbers without exactly one
// exit acting as gravel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/ewbouncer.h"
#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/teleportentrance.h"
#include "game/cpp/gameobjects/teleportexit.h"
#include "game/cpp/media/media_globals.h"
#include "tests/game_board/board_fixture.h"
#include "tests/tlib0/log_capture.h"

using namespace vantrel_test;

namespace {

class BoardTeleporters : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

// T, S: entrances of pairs 0 and 1; X, Y: their exits; E a bouncer.
const std::map<char, std::string> PORTS{{'T', "teleport_entrance_0"}, {'S', "teleport_entrance_1"},
                                        {'X', "teleport_exit_0"},     {'Y', "teleport_exit_1"},
                                        {'E', "ewbouncer"}};

// Runs frames until n more ticks have run.
void ticks(BoardFixture& f, int n) {
    const int until = f.board().mTicks + n;
    f.stepUntil([&] { return f.board().mTicks >= until; });
}

TeleportExit* exitOf(BoardFixture& f, int number) { return f.board().mTeleportExits[number]; }

bool inFlight(const GameObject* p) { return p->mPosition.x > 50.0f; }

TEST_F(BoardTeleporters, TypeTableAndAttach) {
    for (int code = 58; code <= 67; ++code) {
        // The piece is held while it is looked at: the reference create gives
        // is its only one.
        ref<GameObject> piece = GameObject::create(code);
        auto* e = dynamic_cast<TeleportEntrance*>(piece.get());
        ASSERT_TRUE(e) << code;
        EXPECT_EQ(e->mNumber, code - 58);
    }
    for (int code = 68; code <= 77; ++code) {
        ref<GameObject> piece = GameObject::create(code);
        auto* x = dynamic_cast<TeleportExit*>(piece.get());
        ASSERT_TRUE(x) << code;
        EXPECT_EQ(x->mNumber, code - 68);
    }
    BoardFixture f;
    f.start({"T.X"}, PlayOptions(), PORTS);
    GameBoard& b = f.board();
    auto* entrance = dynamic_cast<TeleportEntrance*>(f.at(0, 0));
    TeleportExit* exit = exitOf(f, 0);
    ASSERT_TRUE(entrance && exit);
    EXPECT_EQ(exit, f.at(2, 0));
    EXPECT_EQ(b.mTeleportTables[0], std::vector<TeleportEntrance*>{entrance});
    for (GameObject* p : {static_cast<GameObject*>(entrance), static_cast<GameObject*>(exit)}) {
        EXPECT_FALSE(p->isCollidable());
        EXPECT_TRUE(p->hasFlag(GameObject::SHADOW));
        EXPECT_EQ(p->mLevels[0], 10000);
        EXPECT_EQ(p->mHelpText.size(), 351u);
        EXPECT_EQ(b.permutedTypeCode(p->mType), p->mType);
    }
    EXPECT_EQ(exit->mState, CollidabilityState::OPEN);
    EXPECT_EQ(entrance->pairedExit(), exit);
    EXPECT_EQ(entrance->mHelpText.substr(0, 21), "     Fargate Entrance");
    EXPECT_EQ(exit->mHelpText.substr(0, 21), "     Fargate Exit    ");
    EXPECT_EQ(entrance->mRings.size(), 4u);
}

// A rock falls onto the entrance at (0, 1) and flies to the exit.
TEST_F(BoardTeleporters, FlightTimeIsEightPlusTwiceTheDistanceInTicks) {
    struct Case {
        std::vector<std::string> picture;
        int flightTicks;
    };
    const Case cases[] = {
        {{"o.....", "T....X", "######"}, 18},  // 5 cells
        {{"o..", "T.X", "###"}, 12},           // 2 cells
        {{"o.X", "T..", "###"}, 12},           // sqrt(5) cells: 12.47 cut to 12
    };
    for (const Case& c : cases) {
        BoardFixture f;
        BoardSession& s = f.start(c.picture, PlayOptions(), PORTS);
        GameObject* rock = f.piece(0);
        TeleportExit* exit = exitOf(f, 0);
        ASSERT_TRUE(exit);
        ticks(f, 1);
        const int sent = f.stepUntil([&] { return inFlight(rock); });
        const int sentTick = f.board().mTicks;
        EXPECT_LT(sent, 2000);
        EXPECT_TRUE(rock->hasFlag(GameObject::TELEPORTING));
        EXPECT_NE(std::find(s.lastOutcome().sounds.begin(), s.lastOutcome().sounds.end(), "electricity"),
                  s.lastOutcome().sounds.end());
        EXPECT_NEAR(exit->mTransitDuration, c.flightTicks * UPDATE_TIME, 1e-5);
        EXPECT_EQ(exit->mState, CollidabilityState::IN_TRANSIT);
        // The squares of a piece (not an item) stand at the entrance.
        f.step();
        TeleportMediaManager& m = *exit->mMediaManager;
        EXPECT_TRUE(m.mRoot->isVisible());
        ASSERT_EQ(m.mRoot->getChildren().size(), 1u);
        EXPECT_EQ(m.mRoot->getChildren()[0].get(), m.mPieceSquares.get());
        EXPECT_NE(m.mShader.get(), static_cast<MediaObject*>(rock)->mShader.get());
        f.stepUntil([&] { return !inFlight(rock); });
        EXPECT_EQ(f.board().mTicks - sentTick, c.flightTicks) << c.picture[0];
        EXPECT_FLOAT_EQ(rock->mPosition.x, exit->mPosition.x);
        EXPECT_FLOAT_EQ(rock->mPosition.y, exit->mPosition.y);
        EXPECT_FALSE(rock->hasFlag(GameObject::TELEPORTING));
        EXPECT_EQ(exit->mState, CollidabilityState::EXIT_OCCUPIED);
        f.step();
        EXPECT_FALSE(m.mRoot->isVisible());
        EXPECT_TRUE(m.mRoot->getChildren().empty());
    }
}

// Two rocks fall onto two entrances of one number in the same half-tick:
// the first entrance keeps its rock and sends it, the other is pushed back
// and waits until the first rock has left the exit.
TEST_F(BoardTeleporters, ExitLockStatesFollowThePieces) {
    BoardFixture f;
    f.start({"o.o...", ".....X", "T.T...", "######"}, PlayOptions(), PORTS);
    GameObject* first = f.at(0, 3);
    GameObject* second = f.at(2, 3);
    auto* t0 = dynamic_cast<TeleportEntrance*>(f.at(0, 1));
    auto* t2 = dynamic_cast<TeleportEntrance*>(f.at(2, 1));
    TeleportExit* exit = exitOf(f, 0);
    ASSERT_TRUE(first && second && t0 && t2 && exit);
    std::vector<std::string> states;
    float secondLowestWhileFirstAway = 10.0f;
    bool lockedPictureSeen = false;
    for (int i = 0; i < 140; ++i) {
        ticks(f, 1);
        const std::string state = CollidabilityState::name(exit->mState);
        if (states.empty() || states.back() != state) {
            states.push_back(state);
        }
        if (exit->mState == CollidabilityState::ENTRANCE_OCCUPIED) {
            EXPECT_EQ(exit->mWaitingEntrance, states.size() < 4 ? t0 : t2);
            EXPECT_TRUE(exit->isCollidable());
        }
        if (exit->mState != CollidabilityState::OPEN && exit->mState != CollidabilityState::ENTRANCE_OCCUPIED) {
            EXPECT_TRUE(t0->isCollidable() && t2->isCollidable()) << state;
        }
        if (states.size() <= 4) {
            secondLowestWhileFirstAway = std::min(secondLowestWhileFirstAway, second->mPosition.y);
        }
        lockedPictureSeen = lockedPictureSeen || (t2->mLocked && t2->mShader == g_media->mLockedEntranceShader);
    }
    // The exit opens in phase 4 of the tick in which the first rock has left
    // it and the waiting rock takes the second entrance in phase 11.
    EXPECT_EQ(states, (std::vector<std::string>{"OPEN", "ENTRANCE_OCCUPIED", "IN_TRANSIT", "EXIT_OCCUPIED",
                                                "ENTRANCE_OCCUPIED", "IN_TRANSIT", "EXIT_OCCUPIED"}));
    // Pushed back off its locked entrance, it rested on it.
    EXPECT_FLOAT_EQ(secondLowestWhileFirstAway, 2.0f);
    EXPECT_TRUE(lockedPictureSeen);
    // Both came out of the exit and stacked below it.
    EXPECT_FLOAT_EQ(first->mPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(first->mPosition.y, 1.0f);
    EXPECT_FLOAT_EQ(second->mPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(second->mPosition.y, 2.0f);
    EXPECT_TRUE(t0->isCollidable());  // the second rock stays on the exit
}

TEST_F(BoardTeleporters, AFreezeDuringTheFlightKeepsItsTotal) {
    BoardFixture f;
    f.start({"o.....", "T....X", "######"}, PlayOptions(), PORTS);
    GameBoard& b = f.board();
    GameObject* rock = f.piece(0);
    TeleportExit* exit = exitOf(f, 0);
    f.stepUntil([&] { return inFlight(rock); });
    const int sentTick = b.mTicks;
    const float sentTime = float(GameBoard::now());
    ticks(f, 5);
    b.togglePause();
    f.step(30);  // 1.5 s paused, longer than the whole flight
    const float squaresStart = exit->mMediaManager->mStart;
    EXPECT_TRUE(inFlight(rock));
    EXPECT_NEAR(squaresStart - sentTime, 30 * 0.0501f, 0.06f);
    b.togglePause();
    f.stepUntil([&] { return !inFlight(rock); });
    EXPECT_EQ(b.mTicks - sentTick, 18);
}

// While a cargo is in flight a second one is refused and stays where it is;
// a cargo that dies in flight opens the number again instead of coming back.
TEST_F(BoardTeleporters, OneCargoAtATimeAndNothingDeadComesBack) {
    BoardFixture f;
    f.start({"o.o...", "T....X", "######"}, PlayOptions(), PORTS);
    GameObject* a = f.at(0, 2);
    GameObject* other = f.at(2, 2);
    TeleportExit* exit = exitOf(f, 0);
    ASSERT_TRUE(exit->receive(dynamic_cast<MobileObject*>(a)));
    EXPECT_FALSE(exit->receive(dynamic_cast<MobileObject*>(other)));
    EXPECT_FLOAT_EQ(other->mPosition.x, 2.0f);
    EXPECT_FALSE(other->hasFlag(GameObject::TELEPORTING));
    EXPECT_EQ(exit->mCargo.get(), a);
    EXPECT_FALSE(exit->receive(nullptr));

    // A cargo whose death ends during the flight (it was marked in the tick
    // that sent it): nothing comes back and the number opens again.
    BoardFixture g;
    g.start({"a..........", "T.........X", "###########"}, PlayOptions(), PORTS);  // 28 ticks
    GameBoard& b = g.board();
    GameObject* dying = g.at(0, 2);
    exit = exitOf(g, 0);
    auto* entrance = dynamic_cast<TeleportEntrance*>(g.at(0, 1));
    g.stepUntil([&] { return inFlight(dying); });
    dynamic_cast<Item*>(dying)->markToDie(false);
    ticks(g, 1);
    ASSERT_EQ(dying->mItemState, ITEM_DYING);
    g.stepUntil([&] { return dying->mItemState == ITEM_DEAD; });
    EXPECT_EQ(exit->mState, CollidabilityState::IN_TRANSIT);
    g.stepUntil([&] { return exit->mState != CollidabilityState::IN_TRANSIT; });
    EXPECT_EQ(exit->mState, CollidabilityState::OPEN);
    EXPECT_FALSE(exit->isCollidable());
    EXPECT_FALSE(entrance->isCollidable());
    EXPECT_FLOAT_EQ(dying->mPosition.x, -100.0f);
    for (int x = 0; x < GameBoard::HOOD_SIZE; ++x) {
        for (int y = 0; y < GameBoard::HOOD_SIZE; ++y) {
            ASSERT_FALSE(b.hood().cell(x, y).test(dying->mIndex));
        }
    }
    ticks(g, 2);
    EXPECT_EQ(exit->mState, CollidabilityState::OPEN);
}

// A number with no exit, or with two, warns once at reset; its entrances
// are plain gravel: a rock lands on them and stays.
TEST_F(BoardTeleporters, NumbersWithoutExactlyOneExitActAsGravel) {
    const std::vector<std::string> pictures[] = {
        {"o.", "S.", "##"},
        {"o.Y", "S.Y", "###"},
    };
    for (const auto& picture : pictures) {
        LogCapture log;
        BoardFixture f;
        BoardSession& s = f.start(picture, PlayOptions(), PORTS);
        const std::string text = log.text();
        size_t warnings = 0;
        for (size_t at = text.find("teleporter 1 has"); at != std::string::npos;
             at = text.find("teleporter 1 has", at + 1)) {
            ++warnings;
        }
        EXPECT_EQ(warnings, 1u) << text;
        EXPECT_NE(text.find("its entrances act as gravel"), std::string::npos);
        GameObject* rock = f.piece(0);
        auto* entrance = dynamic_cast<TeleportEntrance*>(f.at(0, 1));
        ASSERT_TRUE(entrance);
        EXPECT_EQ(entrance->pairedExit(), nullptr);
        int electricity = 0;
        for (int i = 0; i < 30; ++i) {
            f.step();
            for (const std::string& sound : s.lastOutcome().sounds) {
                electricity += sound == "electricity" ? 1 : 0;
            }
        }
        EXPECT_FLOAT_EQ(rock->mPosition.y, 1.0f);
        EXPECT_FALSE(rock->hasFlag(GameObject::TELEPORTING));
        EXPECT_FALSE(entrance->isCollidable());
        EXPECT_EQ(electricity, 0);
    }
}

// A bouncer travelling over an entrance comes out of the exit and travels
// on along its row with the velocity it had.
TEST_F(BoardTeleporters, ACargoLeavesTheExitWithItsOwnMotion) {
    BoardFixture f;
    f.start({"ET.X.....", "........."}, PlayOptions(), PORTS);
    auto* bouncer = dynamic_cast<EWBouncer*>(f.piece(0));
    ASSERT_TRUE(bouncer);
    f.stepUntil([&] { return inFlight(bouncer); });
    f.stepUntil([&] { return !inFlight(bouncer); });
    EXPECT_FLOAT_EQ(bouncer->mPosition.x, 3.125f);  // it travelled on in the tick it arrived
    ticks(f, 16);
    EXPECT_FLOAT_EQ(bouncer->mPosition.y, 1.0f);
    EXPECT_GT(bouncer->mPosition.x, 4.5f);
    EXPECT_FLOAT_EQ(bouncer->mVelocity.y, 0.0f);
}

TEST_F(BoardTeleporters, RingsAndExitSquaresHoldStillWithoutAnimations) {
    PlayOptions still;
    still.options = OPTION_NO_ANIMATIONS;
    for (bool animated : {true, false}) {
        BoardFixture f;
        f.start({"T.X"}, animated ? PlayOptions() : still, PORTS);
        auto* entrance = dynamic_cast<TeleportEntrance*>(f.at(0, 0));
        TeleportExit* exit = exitOf(f, 0);
        const float effectStart = exit->mEffectStart;
        f.step(10);
        if (animated) {
            EXPECT_NEAR(entrance->mRingPhase, 10 * 0.0501f * SPIN_RATE, 0.03f);
            EXPECT_FLOAT_EQ(exit->mEffectStart, effectStart);
        } else {
            EXPECT_LE(entrance->mRingPhase, 0.0501f * SPIN_RATE + 1e-5f);
            EXPECT_FLOAT_EQ(exit->mEffectStart, float(GameBoard::now()));
        }
    }
}

}  // namespace
