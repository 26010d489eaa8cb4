// Walls and magic walls: what passes a magic wall and what it stops, in the
// blocking test and in the collision resolution; its glow and flash; one
// buzz for a run of refused drags; the colour permutation; the info panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/pickywall.h"
#include "game/cpp/gameobjects/wall.h"
#include "game/cpp/media/media_globals.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardWalls : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

const std::map<char, std::string>& wallLegend() {
    static const std::map<char, std::string> L = [] {
        std::map<char, std::string> l;
        for (int c = 0; c < 8; ++c) {
            l[char('A' + c)] = "picky_block_" + std::to_string(c);
        }
        l['Z'] = "ewbouncer";
        return l;
    }();
    return L;
}

PickyWall* pickyAt(BoardFixture& f, float x, float y) { return dynamic_cast<PickyWall*>(f.at(x, y)); }

int countSound(const BoardSession& s, const char* name) {
    const auto& sounds = s.lastOutcome().sounds;
    return int(std::count(sounds.begin(), sounds.end(), std::string(name)));
}

TEST_F(BoardWalls, TypeTableBuildsMagicWallsOfEachColour) {
    for (int code = 86; code <= 93; ++code) {
        ref<GameObject> p = GameObject::create(code);
        auto* wall = dynamic_cast<PickyWall*>(p.get());
        ASSERT_TRUE(wall) << code;
        EXPECT_EQ(wall->mWallColor, code - 86);
    }
    EXPECT_EQ(lookupGameObjectType("picky_block_5"), 91);
    EXPECT_TRUE(dynamic_cast<Wall*>(GameObject::create(1).get()));
}

// With every piece class in place, every name of the table builds a piece
// of its code.
TEST(BoardTypeTable, EveryNameBuildsAPieceOfItsCode) {
    initGameObjectTypes();
    ASSERT_EQ(g_gameObjectTypes.size(), 164u);
    for (const auto& [name, code] : g_gameObjectTypes) {
        EXPECT_TRUE(hasGameObjectClass(code)) << name;
        ref<GameObject> piece = GameObject::create(code);
        ASSERT_TRUE(piece) << name;
        EXPECT_EQ(piece->mType, code) << name;
    }
}

TEST_F(BoardWalls, MagicWallAttachesAsAWallOfItsColour) {
    BoardFixture f;
    f.start({"D", "#"}, PlayOptions(), wallLegend());
    PickyWall* wall = pickyAt(f, 0, 1);
    ASSERT_TRUE(wall);
    EXPECT_TRUE(wall->isCollidable());
    EXPECT_EQ(wall->mLevels[0], 10000);
    EXPECT_EQ(wall->mPassColor, 3);
    EXPECT_EQ(wall->mFlags & (GameObject::SHADOW | GameObject::SELECTABLE), GameObject::SHADOW);
    EXPECT_FLOAT_EQ(wall->glowAlpha(), 0.4f);
    EXPECT_EQ(wall->mBlinkCount, 0);
    // Glow colour: the wall's colour of the second table.
    const geom::float4& c = wall->mGlowParameter->getStaticValue().getFloat4();
    EXPECT_FLOAT_EQ(c.v[0], g_media->mTranslucentColours[3].v[0]);
    EXPECT_FLOAT_EQ(c.v[2], g_media->mTranslucentColours[3].v[2]);
    // Its own picture instance, not the catalogue's shared one.
    EXPECT_NE(wall->mShader.get(), g_media->mObjectShaders[89].get());
}

// A column: the piece at the top falls onto a magic wall of colour 0 with
// an empty cell and a wall below it.
TEST_F(BoardWalls, WhatPassesAMagicWallInTheCollisionResolution) {
    struct Case {
        char piece;
        bool passes;
    };
    const Case cases[] = {
        {'a', true},   // a cockroach of the wall's colour falls through
        {'b', false},  // another colour rests on it
        {'o', false},  // a rock rests on it
    };
    for (const Case& c : cases) {
        BoardFixture f;
        BoardSession& s = f.start({std::string(1, c.piece), "A", ".", "#"}, PlayOptions(), wallLegend());
        GameObject* piece = f.piece(0);
        PickyWall* wall = pickyAt(f, 0, 2);
        ASSERT_TRUE(wall);
        float maxGlow = 0.0f;
        int buzzes = 0;
        for (int i = 0; i < 40; ++i) {
            f.step();
            maxGlow = std::max(maxGlow, wall->glowAlpha());
            buzzes += countSound(s, "buzz");
        }
        EXPECT_FLOAT_EQ(piece->mPosition.y, c.passes ? 1.0f : 3.0f) << c.piece;
        // A piece pushed against the wall lights it up, without a sound.
        if (c.passes) {
            EXPECT_FLOAT_EQ(maxGlow, 0.4f) << c.piece;
        } else {
            EXPECT_GT(maxGlow, 0.9f) << c.piece;
        }
        EXPECT_EQ(buzzes, 0) << c.piece;
    }
}

// A bouncer pushes a ladybug of another colour against a magic wall: the
// wall holds it, lights up without a sound, and the bouncer turns.
TEST_F(BoardWalls, APiecePushedAgainstAMagicWallMakesItFlashSilently) {
    BoardFixture f;
    BoardSession& s = f.start({"Z.1A", "####"}, PlayOptions(), wallLegend());
    GameObject* bug = f.at(2, 1);
    PickyWall* wall = pickyAt(f, 3, 1);
    ASSERT_TRUE(bug && wall);
    float maxGlow = 0.0f;
    int buzzes = 0;
    for (int i = 0; i < 30; ++i) {
        f.step();
        maxGlow = std::max(maxGlow, wall->glowAlpha());
        buzzes += countSound(s, "buzz");
    }
    EXPECT_FLOAT_EQ(bug->mPosition.x, 2.0f);
    EXPECT_FLOAT_EQ(maxGlow, 1.0f);
    EXPECT_EQ(buzzes, 0);
    EXPECT_LT(f.piece(0)->mPosition.x, 1.0f);  // turned back
}

TEST_F(BoardWalls, WhatPassesAMagicWallInTheBlockingTest) {
    BoardFixture f;
    f.start({"0A1", "###"}, PlayOptions(), wallLegend());
    GameObject* same = f.at(0, 1);
    GameObject* other = f.at(2, 1);
    PickyWall* wall = pickyAt(f, 1, 1);
    ASSERT_TRUE(same && other && wall);
    EXPECT_FALSE(same->isBlockedLocal(orientation::east, 10, false));
    EXPECT_TRUE(other->isBlockedLocal(orientation::west, 10, false));
    // Without report nothing lights up.
    EXPECT_FLOAT_EQ(wall->glowAlpha(), 0.4f);
    EXPECT_EQ(f.board().mSoundRequests & BoardSound::BUZZ, 0u);
    // With report: the flash and the buzz request; the answer is the same.
    EXPECT_TRUE(other->isBlockedLocal(orientation::west, 9, true));
    EXPECT_FLOAT_EQ(wall->glowAlpha(), 1.0f);
    EXPECT_NE(f.board().mSoundRequests & BoardSound::BUZZ, 0u);
    EXPECT_EQ(wall->mBlinkCount, 2);
    // A piece of the wall's colour asked with report does not light it.
    wall->mBlinkCount = 0;
    f.board().mSoundRequests = 0;
    EXPECT_FALSE(same->isBlockedLocal(orientation::east, 9, true));
    EXPECT_EQ(wall->mBlinkCount, 0);
    EXPECT_EQ(f.board().mSoundRequests, 0u);
}

TEST_F(BoardWalls, FlashFadesBackToTheRestGlowOverTenTicks) {
    BoardFixture f;
    f.start({"A", "#"}, PlayOptions(), wallLegend());
    PickyWall* wall = pickyAt(f, 0, 1);
    f.step(2);
    wall->onBump(nullptr, orientation::north, 10);
    EXPECT_FLOAT_EQ(wall->mFlashDuration, TEN_TICKS);
    float previous = wall->glowAlpha();
    EXPECT_FLOAT_EQ(previous, 1.0f);
    for (int i = 0; i < 9; ++i) {
        f.step();
        const float flashed = float(GameBoard::now()) - wall->mCollisionTime;
        EXPECT_NEAR(wall->glowAlpha(), 1.0f - 0.6f * flashed / TEN_TICKS, 1e-4) << i;
        EXPECT_LT(wall->glowAlpha(), previous);
        previous = wall->glowAlpha();
    }
    f.step(2);
    EXPECT_FLOAT_EQ(wall->glowAlpha(), 0.4f);
}

// A ladybug of another colour pulled against a magic wall, tick after tick:
// the wall flashes at every refusal and buzzes once; after a tick without a
// refusal the next refusal buzzes again. A ladybug of the wall's colour is
// pulled through it.
TEST_F(BoardWalls, RefusedDragsBuzzOnceAndTheWallsColourIsPulledThrough) {
    BoardFixture f;
    BoardSession& s = f.start({"1A..", "####"}, PlayOptions(), wallLegend());
    PickyWall* wall = pickyAt(f, 1, 1);
    GameObject* bug = f.at(0, 1);
    s.target(0, 1);
    f.step();
    s.press();
    f.step();
    ASSERT_TRUE(bug->hasFlag(GameObject::SELECTED));
    s.target(1.2f, 1);
    f.step();  // the cursor takes the pointer after this frame's tick
    int buzzes = 0;
    float lastCollision = wall->mCollisionTime;
    for (int i = 0; i < 4; ++i) {
        f.step();
        buzzes += countSound(s, "buzz");
        EXPECT_GT(wall->mCollisionTime, lastCollision) << i;  // flashes at each attempt
        lastCollision = wall->mCollisionTime;
    }
    EXPECT_EQ(buzzes, 1);
    EXPECT_FLOAT_EQ(bug->mPosition.x, 0.0f);
    EXPECT_EQ(f.board().mMoves, 0);
    // Let go for two ticks, then pull again: a new buzz.
    s.target(0, 1);
    f.step(3);
    s.target(1.2f, 1);
    f.step();
    buzzes = 0;
    for (int i = 0; i < 3; ++i) {
        f.step();
        buzzes += countSound(s, "buzz");
    }
    EXPECT_EQ(buzzes, 1);

    BoardSession& t = f.start({"0A..", "####"}, PlayOptions(), wallLegend());
    wall = pickyAt(f, 1, 1);
    bug = f.at(0, 1);
    t.target(0, 1);
    f.step();
    t.press();
    f.step();
    t.target(1.2f, 1);
    buzzes = 0;
    for (int i = 0; i < 12; ++i) {
        f.step();
        buzzes += countSound(t, "buzz");
    }
    EXPECT_FLOAT_EQ(bug->mPosition.x, 1.0f);  // inside the wall's cell
    EXPECT_EQ(f.board().mMoves, 1);
    EXPECT_EQ(buzzes, 0);
    EXPECT_FLOAT_EQ(wall->glowAlpha(), 0.4f);
}

TEST_F(BoardWalls, ShuffledColoursKeepTheWallAndItsItemsTogether) {
    BoardFixture f;
    f.start({"c", "C", ".", "#"}, PlayOptions(), wallLegend());
    GameBoard& b = f.board();
    b.reset(f.record, true, false, 0);
    const int shown = b.permutedColour(2);
    GameObject* roach = f.piece(0);
    PickyWall* wall = dynamic_cast<PickyWall*>(f.piece(1));
    ASSERT_TRUE(roach && wall);
    EXPECT_EQ(wall->mPassColor, 2);
    // The wall's picture and glow follow the permutation as the item's do.
    EXPECT_EQ(b.permutedTypeCode(wall->mType), 86 + shown);
    EXPECT_EQ(b.permutedTypeCode(roach->mType), 110 + shown);
    const geom::float4& c = wall->mGlowParameter->getStaticValue().getFloat4();
    EXPECT_FLOAT_EQ(c.v[1], g_media->mTranslucentColours[shown].v[1]);
    f.step(20);
    EXPECT_FLOAT_EQ(roach->mPosition.y, 1.0f);  // through the wall of its own colour
}

TEST_F(BoardWalls, HoveringMagicWallsAlwaysRefreshesThePanelAndNotifiesOnce) {
    BoardFixture f;
    f.start({"AA", "##"}, PlayOptions(), wallLegend());
    GameBoard& b = f.board();
    int notified = 0;
    b.mInfoShownObservers.addObserver(&notified, [&notified] { ++notified; });
    PickyWall* first = pickyAt(f, 0, 1);
    PickyWall* second = pickyAt(f, 1, 1);
    first->takeFocus();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(b.mInfoTypeCode, 86);
    EXPECT_EQ(b.mInfoPicture->getShader().get(), first->mShader.get());
    first->dropFocus();
    second->takeFocus();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(b.mInfoPicture->getShader().get(), second->mShader.get());
    EXPECT_TRUE(second->hasFlag(GameObject::FOCUSED));
    b.mInfoShownObservers.removeObserver(&notified);
}

TEST_F(BoardWalls, HelpTextsAreSixteenLinesOfTwentyOneCharacters) {
    BoardFixture f;
    f.start({"#A"}, PlayOptions(), wallLegend());
    for (GameObject* p : {f.at(0, 0), f.at(1, 0)}) {
        ASSERT_TRUE(p);
        const std::string& text = p->mHelpText;
        EXPECT_EQ(text.size(), 351u);
        for (size_t line = 0; line < 16; ++line) {
            EXPECT_EQ(text.find('\n', line * 22), line == 15 ? std::string::npos : line * 22 + 21) << line;
        }
    }
    EXPECT_EQ(f.at(1, 0)->mHelpText.substr(0, 21), "     Magic Wall      ");
}

}  // namespace
