// Floor tiles: gravel and the shadow-tile mixin, zappers, webs, brushes,
// combination tiles, draggable tiles, redirectors and spinner tiles.
#include <gtest/gtest.h>

#include <string>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/shadowblock.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardTiles : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

// Picture characters of the tiles.
const std::map<char, std::string>& tiles() {
    static const std::map<char, std::string> T = {
        {'=', "shadowblock"},
    };
    return T;
}

// Every help text has 16 lines of 21 characters and the title line.
void expectHelpText(const GameObject& piece, const std::string& title) {
    const std::string& t = piece.mHelpText;
    EXPECT_EQ(t.size(), 351u) << title;
    for (size_t line = 0; line < 16; ++line) {
        if (line < 15) {
            EXPECT_EQ(t[22 * line + 21], '\n') << title << " line " << line;
        }
    }
    std::string first = "     " + title;
    first.resize(21, ' ');
    EXPECT_EQ(t.substr(0, 21), first);
    EXPECT_EQ(t.substr(22, 21), std::string(21, ' ')) << title;
}

TEST_F(BoardTiles, GravelIsAShadowThatPestsCrossUnchanged) {
    BoardFixture f;
    BoardSession& s = f.start({"a", "=", "#"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    GameObject* gravel = f.at(0, 1);
    ASSERT_TRUE(dynamic_cast<ShadowBlock*>(gravel));
    EXPECT_EQ(gravel->mFlags, GameObject::ON_BOARD | GameObject::SHADOW);
    EXPECT_FALSE(gravel->isCollidable());
    EXPECT_EQ(gravel->mColor, NO_COLOR);
    expectHelpText(*gravel, "Gravel");
    // Registered for both checks; each runs once a tick.
    ASSERT_TRUE(b.mUpdatePhases.count(6) && b.mUpdatePhases.count(13));

    // The cockroach falls onto the gravel's cell and stops on the wall.
    GameObject* roach = f.piece(0);
    f.step(12);
    EXPECT_FLOAT_EQ(roach->mPosition.y, 1.0f);
    EXPECT_EQ(roach->mItemState, ITEM_ALIVE);
    EXPECT_EQ(roach->mType, 110);
    EXPECT_EQ(b.mItemsLeft, 1);
    EXPECT_FLOAT_EQ(gravel->mPosition.y, 1.0f);

    // Under the cursor it is not selectable: a press changes nothing.
    BoardSession& t = f.start({"=", "#"}, PlayOptions(), tiles());
    (void)s;
    t.target(0, 1);
    f.step();
    EXPECT_EQ(f.board().mCursor->mState, 0);
    t.press();
    f.step();
    EXPECT_EQ(f.board().mCursor->mState, 1);
    EXPECT_FALSE(f.at(0, 1)->hasFlag(GameObject::SELECTED));
}

}  // namespace
