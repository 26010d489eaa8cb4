// Floor tiles: gravel and the shadow-tile mixin, zappers, webs, brushes,
// combination tiles, draggable tiles, redirectors and spinner tiles.
#include <gtest/gtest.h>

#include <string>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/brush.h"
#include "game/cpp/gameobjects/combokiller.h"
#include "game/cpp/gameobjects/draggableshadowblock.h"
#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/killer.h"
#include "game/cpp/gameobjects/redirector.h"
#include "game/cpp/gameobjects/shadowblock.h"
#include "game/cpp/gameobjects/singlekiller.h"
#include "game/cpp/gameobjects/spinnertile.h"
#include "game/cpp/media/media_globals.h"
#include "tests/game_board/board_fixture.h"

using namespace vantrel_test;

namespace {

class BoardTiles : public ::testing::Test {
protected:
    void SetUp() override { VANTREL_REQUIRE_BOARD_DATA(); }
};

// Picture characters of the tiles.
const std::map<char, std::string>& tiles() {
    // Maps the picture characters used in the row strings given to BoardFixture::start onto game
    // object type names. Other characters in the rows, such as 'a', 'f', 'o', '#' and '.', are not
    // mapped here. The map is a function-local static, so it is built once and the returned
    // reference stays valid for every test.
    static const std::map<char, std::string> T = {
        {'=', "shadowblock"}, {'Z', "item_killer"}, {'W', "single_item_killer"},
        {'R', "brush_5"},     {'B', "brush_0"},        {'r', "combo_tile_5"},
        {'u', "combo_tile_0"}, {'D', "draggable_shadowblock"}, {'^', "undraggable_n_redir"},
        {'>', "undraggable_e_redir"}, {'N', "draggable_n_redir"}, {'E', "undraggable_e_spintile"},
        {'s', "undraggable_s_spintile"}, {'w', "undraggable_w_spintile"}, {'n', "undraggable_n_spintile"},
        {'X', "draggable_w_spintile"},
    };
    return T;
}

// Counts the entries of the last outcome's sound list that equal name. The comparison adds 0 or 1,
// so repeats count separately: sounds {"zap", "zap"} give 2.
int countSound(const BoardSession& s, const std::string& name) {
    int n = 0;
    for (const std::string& sound : s.lastOutcome().sounds) {
        n += sound == name;
    }
    return n;
}

// Puts a piece at a position it reached from prev during the tick, and the
// board's hood after it.
void place(GameBoard& b, GameObject* piece, BoardPoint prev, BoardPoint now) {
    // Sets both positions so a scan sees a move from prev to now. initHood then rebuilds the
    // board's neighbourhood data. Without it, a tile's checkShadowH would look at what the hood
    // held before the piece was moved.
    piece->mPrevPosition = prev;
    piece->mPosition = now;
    b.initHood();
}

// The texture the flash's shader instance shows now.
ITexture* flashTexture(const ref<IndirectShader>& shader) {
    // Returns the texture override on the shader target's overrider, or nullptr when no texture
    // override is set.
    ShaderParameter* p = shader->target->overrider->getOverride(g_media->mTemplateParams[TemplateParam::TEXTURE].get());
    return p ? p->getStaticValue().getTexture2d() : nullptr;
}

float flashAlpha(const ref<IndirectShader>& shader) {
    ShaderParameter* p = shader->target->overrider->getOverride(g_media->mTemplateParams[TemplateParam::COLOUR].get());
    // Reads the alpha, component 3 of the colour override. With no override it returns -1, which
    // no fade value equals, so a check near 1.0 or any fading alpha fails plainly.
    return p ? p->getStaticValue().getFloat4().v[3] : -1.0f;
}

// Every help text has 16 lines of 21 characters and the title line.
void expectHelpText(const GameObject& piece, const std::string& title) {
    // The size 351 is 16 lines of 21 characters plus 15 newlines (336 + 15). Line i starts at 22 *
    // i, so its newline sits at 22 * i + 21, and only the first 15 lines have one.
    const std::string& t = piece.mHelpText;
    EXPECT_EQ(t.size(), 351u) << title;
    for (size_t line = 0; line < 16; ++line) {
        if (line < 15) {
            EXPECT_EQ(t[22 * line + 21], '\n') << title << " line " << line;
        }
    }
    // The title line is the title after five spaces, padded with spaces to 21. resize would cut a
    // title longer than 16 characters. The second line must be all spaces.
    std::string first = "     " + title;
    first.resize(21, ' ');
    EXPECT_EQ(t.substr(0, 21), first);
    EXPECT_EQ(t.substr(22, 21), std::string(21, ' ')) << title;
}

// Plain TEST, so the fixture's board-data requirement does not run here. brush_c and combo_tile_c
// are checked for colours 0 to 7, with type codes 24 + c and 78 + c; for example, brush_3 has code
// 27 and combo_tile_3 has code 81.
TEST(BoardTileFactory, NamesBuildTheirTileClassWithItsColour) {
    EXPECT_TRUE(dynamic_cast<ShadowBlock*>(GameObject::create(lookupGameObjectType("shadowblock")).get()));
    EXPECT_TRUE(dynamic_cast<DraggableShadowBlock*>(GameObject::create(lookupGameObjectType("draggable_shadowblock")).get()));
    EXPECT_TRUE(dynamic_cast<Killer*>(GameObject::create(lookupGameObjectType("item_killer")).get()));
    EXPECT_TRUE(dynamic_cast<SingleKiller*>(GameObject::create(lookupGameObjectType("single_item_killer")).get()));
    for (int c = 0; c < 8; ++c) {
        ref<GameObject> brush = GameObject::create(lookupGameObjectType("brush_" + std::to_string(c)));
        ASSERT_TRUE(dynamic_cast<Brush*>(brush.get())) << c;
        EXPECT_EQ(dynamic_cast<Brush*>(brush.get())->mPaintColor, c);
        EXPECT_EQ(brush->mType, 24 + c);
        ref<GameObject> combo = GameObject::create(lookupGameObjectType("combo_tile_" + std::to_string(c)));
        ASSERT_TRUE(dynamic_cast<ComboKiller*>(combo.get())) << c;
        EXPECT_EQ(dynamic_cast<ComboKiller*>(combo.get())->mComboColor, c);
        EXPECT_EQ(combo->mType, 78 + c);
    }
    // Codes 42 to 49 build redirectors and 50 to 57 build spinner tiles. Within each block of
    // eight, offsets 4 to 7 are draggable. For example, code 47 gives (47 - 42) % 8 = 5, a
    // draggable redirector, and code 53 gives 11 % 8 = 3, a fixed spinner tile.
    for (int code = 42; code <= 57; ++code) {
        ref<GameObject> arrow = GameObject::create(code);
        const bool spinner = code >= 50;
        EXPECT_TRUE(spinner ? dynamic_cast<SpinnerTile*>(arrow.get()) != nullptr
                            : dynamic_cast<Redirector*>(arrow.get()) != nullptr)
            << code;
        EXPECT_EQ(dynamic_cast<DraggableShadowBlock*>(arrow.get()) != nullptr, (code - 42) % 8 >= 4) << code;
    }
}

TEST_F(BoardTiles, GravelIsAShadowThatPestsCrossUnchanged) {
    BoardFixture f;
    // The first row string is the top row. With three rows, 'a' starts at y 2, the gravel is at y
    // 1 and the wall at y 0, which is why f.at(0, 1) is the gravel.
    BoardSession& s = f.start({"a", "=", "#"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    GameObject* gravel = f.at(0, 1);
    ASSERT_TRUE(dynamic_cast<ShadowBlock*>(gravel));
    // Gravel has only ON_BOARD and SHADOW: it lacks SELECTABLE, which the cursor check below
    // depends on.
    EXPECT_EQ(gravel->mFlags, GameObject::ON_BOARD | GameObject::SHADOW);
    EXPECT_FALSE(gravel->isCollidable());
    EXPECT_EQ(gravel->mColor, NO_COLOR);
    expectHelpText(*gravel, "Gravel");
    // Its shadow checks are registered, and act on nothing that crosses it.
    ASSERT_TRUE(b.updatePhases().count(Phase::SHADOW_V) && b.updatePhases().count(Phase::SHADOW_H));

    // The cockroach falls onto the gravel's cell and stops on the wall.
    GameObject* roach = f.piece(0);
    // Falling one cell takes 8 ticks at 0.125 a tick, so after 12 ticks the cockroach has landed
    // on the gravel's cell and stayed 4 more ticks. Type 110 is its type for colour 0; elsewhere a
    // colour-5 paint gives 115.
    f.step(12);
    EXPECT_FLOAT_EQ(roach->mPosition.y, 1.0f);
    EXPECT_EQ(roach->mItemState, ITEM_ALIVE);
    EXPECT_EQ(roach->mType, 110);
    EXPECT_EQ(b.mItemsLeft, 1);
    EXPECT_FLOAT_EQ(gravel->mPosition.y, 1.0f);

    // Under the cursor it is not selectable: a press changes nothing.
    BoardSession& t = f.start({"=", "#"}, PlayOptions(), tiles());
    (void)s;
    // Targeting alone leaves the cursor in state 0. The press moves it to state 1, but the gravel
    // does not become SELECTED.
    t.target(0, 1);
    f.step();
    EXPECT_EQ(f.board().mCursor->mState, 0);
    t.press();
    f.step();
    EXPECT_EQ(f.board().mCursor->mState, 1);
    EXPECT_FALSE(f.at(0, 1)->hasFlag(GameObject::SELECTED));
}

TEST_F(BoardTiles, ZapperKillsAtOnceWithAThreePictureFlash) {
    BoardFixture f;
    // The cockroach starts at y 3 and the zapper is at y 1. Two cells at 0.125 a tick take the 16
    // ticks checked below.
    BoardSession& s = f.start({"a", ".", "Z", "#"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* zapper = dynamic_cast<Killer*>(f.at(0, 1));
    ASSERT_TRUE(zapper);
    expectHelpText(*zapper, "Bug Zapper");
    EXPECT_EQ(zapper->mFlags, GameObject::ON_BOARD | GameObject::SHADOW);
    EXPECT_FALSE(zapper->isCollidable());
    EXPECT_FALSE(zapper->mEffect->isVisible());
    EXPECT_EQ(zapper->mEffect->getDrawOrder(), getOrderOffset("shadow_effect"));
    GameObject* roach = f.piece(0);
    f.stepUntil([&] { return b.mItemsLeft == 0; });
    EXPECT_EQ(b.mTicks, 16);  // two cells at 0.125 a tick: killed on landing
    EXPECT_EQ(roach->mItemState, ITEM_DEAD);
    // The zapped item is moved to x -100 and stops colliding, instead of going through a dying
    // state.
    EXPECT_FLOAT_EQ(roach->mPosition.x, -100.0f);
    EXPECT_FALSE(roach->isCollidable());
    EXPECT_EQ(b.mPopRequests, 0);  // no death, no pop
    EXPECT_TRUE(zapper->mEffect->isVisible());
    // The flash shows its first picture on the kill tick and keeps it one more tick. The second
    // and third pictures each last one tick, and the flash hides on the next step: ticks 16 and
    // 17, then 18, 19, and hidden at 20.
    EXPECT_EQ(flashTexture(zapper->mEffectShader), g_media->mZap1Texture.get());
    // The sound plays at the end of the tick that requested it.
    EXPECT_EQ(countSound(s, "zap"), 1);
    f.step();
    EXPECT_EQ(flashTexture(zapper->mEffectShader), g_media->mZap1Texture.get());
    f.step();
    EXPECT_EQ(flashTexture(zapper->mEffectShader), g_media->mZap2Texture.get());
    f.step();
    EXPECT_EQ(flashTexture(zapper->mEffectShader), g_media->mZap3Texture.get());
    EXPECT_TRUE(zapper->mEffect->isVisible());
    f.step();
    EXPECT_FALSE(zapper->mEffect->isVisible());
    // With the only item gone, victory must be declared within 20 further ticks.
    f.stepUntil([&] { return b.mVictoryDeclared; }, 20);
    EXPECT_TRUE(b.mVictoryDeclared);
}

TEST_F(BoardTiles, ZapperFlashHoldsWhilePausedAndObeysNoAnimations) {
    // A second cockroach keeps the victory dialogs away.
    BoardFixture f;
    // 'a' at (0, 2) falls one cell onto the zapper. 'b' at (2, 2) stands on the wall at (2, 1) and
    // stays alive.
    f.start({"a.b", "Z.#", "#.."}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* zapper = dynamic_cast<Killer*>(f.at(0, 1));
    // The kill happens after 8 ticks. Two more steps reach the second flash picture, following the
    // sequence zap1, zap1, zap2.
    f.stepUntil([&] { return b.mItemsLeft == 1; });
    f.step(2);
    ASSERT_EQ(flashTexture(zapper->mEffectShader), g_media->mZap2Texture.get());
    // While paused the flash neither advances nor hides over 10 ticks. The first step after
    // unpausing shows the third picture, and the next hides it.
    b.togglePause();
    f.step(10);
    EXPECT_TRUE(zapper->mEffect->isVisible());
    EXPECT_EQ(flashTexture(zapper->mEffectShader), g_media->mZap2Texture.get());
    b.togglePause();
    f.step();
    EXPECT_EQ(flashTexture(zapper->mEffectShader), g_media->mZap3Texture.get());
    f.step();
    EXPECT_FALSE(zapper->mEffect->isVisible());

    // The option set while a flash runs hides it at the next frame.
    f.start({"a", "Z", "#"}, PlayOptions(), tiles());
    zapper = dynamic_cast<Killer*>(f.at(0, 1));
    f.stepUntil([&] { return f.board().mItemsLeft == 0; });
    ASSERT_TRUE(zapper->mEffect->isVisible());
    // The option is set on the live board's flags directly, while the flash is visible.
    f.board().mFlags |= OPTION_NO_ANIMATIONS;
    f.step();
    EXPECT_FALSE(zapper->mEffect->isVisible());

    // With the option set from the start: the kill, no flash.
    PlayOptions still;
    still.options = OPTION_NO_ANIMATIONS;
    // The kill must still happen within 40 ticks; only the flash is suppressed.
    f.start({"a", "Z", "#"}, still, tiles());
    zapper = dynamic_cast<Killer*>(f.at(0, 1));
    f.stepUntil([&] { return f.board().mItemsLeft == 0; }, 40);
    EXPECT_EQ(f.board().mItemsLeft, 0);
    EXPECT_FALSE(zapper->mEffect->isVisible());
}

TEST_F(BoardTiles, OneZapperScanKillsEveryCrossingItemWithOneZap) {
    BoardFixture f;
    // The zapper in the middle row is piece 0, and the cockroaches in the bottom row are pieces 1
    // and 2. The zapper is called directly, with no ticks run.
    f.start({"...", ".Z.", "ab."}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* zapper = dynamic_cast<Killer*>(f.piece(0));
    GameObject* a = f.piece(1);
    GameObject* c = f.piece(2);
    // One lands on the cell from above, one crosses it from the left.
    place(b, a, BoardPoint{1, 1.1f}, BoardPoint{1, 0.975f});
    place(b, c, BoardPoint{0.95f, 1}, BoardPoint{1.05f, 1});
    zapper->checkShadowH();
    EXPECT_EQ(a->mItemState, ITEM_DEAD);
    EXPECT_EQ(c->mItemState, ITEM_DEAD);
    EXPECT_EQ(b.mItemsLeft, 0);
    // The request mask holds only the ZAP bit, though two items died in the same scan.
    EXPECT_EQ(b.mSoundRequests, uint32_t(BoardSound::ZAP));
}

TEST_F(BoardTiles, ZapperTakesOnlyLiveUnmarkedItems) {
    struct Case {
        const char* what;
        char piece;
        // The mark codes are 0 for unmarked, 1 for marked by the colour rule, and 2 for dying.
        int mark;  // 0 none, 1 by colour, 2 dying
        bool killed;
    };
    const Case cases[] = {
        {"a live ladybug", '5', 0, true},
        {"an item marked by the colour rule", '5', 1, false},
        {"a dying item", '5', 2, false},
        {"a rock", 'o', 0, false},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        f.start({"Z", std::string(1, c.piece)}, PlayOptions(), tiles());
        GameBoard& b = f.board();
        auto* zapper = dynamic_cast<Killer*>(f.piece(0));
        GameObject* p = f.piece(1);
        // The zapper is at (0, 1) and the piece starts below it at (0, 0). Equal prev and now
        // place the piece resting on the zapper's cell.
        place(b, p, BoardPoint{0, 1}, BoardPoint{0, 1});
        if (c.mark == 1) {
            dynamic_cast<Item*>(p)->markToDie(true);
        } else if (c.mark == 2) {
            p->mItemState = ITEM_DYING;
        }
        zapper->checkShadowH();
        EXPECT_EQ(p->isOnBoard(), !c.killed) << c.what;
        // Only the ZAP bit is masked, so other sound requests in the same scan do not affect the
        // check.
        EXPECT_EQ(b.mSoundRequests & BoardSound::ZAP, c.killed ? uint32_t(BoardSound::ZAP) : 0u) << c.what;
    }
}

// Same geometry as the zapper scan. Here only the lower-index item, a, is caught.
TEST_F(BoardTiles, WebCatchesTheLowestIndexAndLeaves) {
    BoardFixture f;
    f.start({"...", ".W.", "ab."}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* web = dynamic_cast<SingleKiller*>(f.piece(0));
    ASSERT_TRUE(web);
    expectHelpText(*web, "Spiderweb");
    GameObject* a = f.piece(1);
    GameObject* c = f.piece(2);
    place(b, a, BoardPoint{1, 1.1f}, BoardPoint{1, 0.975f});
    place(b, c, BoardPoint{0.95f, 1}, BoardPoint{1.05f, 1});
    web->checkShadowH();
    // The web only flags its catch to die this frame and leaves its state ALIVE. That is why the
    // items-left count stays at 2 below.
    EXPECT_TRUE(a->mGonnaDieThisFrameFromKiller);
    EXPECT_FALSE(c->mGonnaDieThisFrameFromKiller);
    EXPECT_EQ(c->mItemState, ITEM_ALIVE);
    // A web is used up: it leaves the board and moves to x -100 after one catch.
    EXPECT_FALSE(web->isOnBoard());
    EXPECT_FLOAT_EQ(web->mPosition.x, -100.0f);
    EXPECT_EQ(b.mSoundRequests, uint32_t(BoardSound::TWANG));
    EXPECT_EQ(b.mItemsLeft, 2);  // the caught item dies its normal death
    // Gone, it catches nothing more.
    web->checkShadowH();
    EXPECT_FALSE(c->mGonnaDieThisFrameFromKiller);
}

TEST_F(BoardTiles, WebOnTheBoardCatchesOnePestThatDiesItsNormalDeath) {
    BoardFixture f;
    BoardSession& s = f.start({"a", ".", "W", "#"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* web = dynamic_cast<SingleKiller*>(f.at(0, 1));
    GameObject* roach = f.piece(0);
    const auto& children = b.getPieceGroup()->getChildren();
    // The lambda searches the piece group's children by pointer identity. children is a reference
    // to the live container, so later calls see removals.
    auto inScene = [&](const ref<ISimple3DPrimitive>& e) {
        for (const auto& child : children) {
            if (child.get() == e.get()) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(inScene(web->mEntity));
    // The web is gone once the cockroach lands on its cell at y 1. At that point the catch is
    // dying and the web's entity is out of both the scene and the board's drawable set.
    f.stepUntil([&] { return !web->isOnBoard(); }, 40);
    EXPECT_EQ(roach->mItemState, ITEM_DYING);
    EXPECT_FLOAT_EQ(roach->mPosition.y, 1.0f);
    EXPECT_EQ(countSound(s, "twang"), 1);
    EXPECT_FALSE(inScene(web->mEntity));
    EXPECT_FALSE(b.mDrawableSet.test(web->mIndex));
    f.stepUntil([&] { return b.mItemsLeft == 0; }, 40);
    EXPECT_EQ(roach->mItemState, ITEM_DEAD);
}

TEST_F(BoardTiles, BrushPaintsOtherColoursOnceWithAFadingSplash) {
    BoardFixture f;
    // A colour-5 cockroach ('f') at y 3 falls onto brush_0 at y 1. It is repainted on landing, and
    // its type becomes 110 + 0 = 110.
    BoardSession& s = f.start({"f", ".", "B", "#"}, PlayOptions(), tiles());
    auto* brush = dynamic_cast<Brush*>(f.at(0, 1));
    ASSERT_TRUE(brush);
    expectHelpText(*brush, "Paint Brush");
    EXPECT_EQ(brush->mPaintColor, 0);
    EXPECT_EQ(brush->mType, 24);
    GameObject* roach = f.piece(0);
    ASSERT_EQ(roach->mColor, 5);
    f.stepUntil([&] { return roach->mColor == 0; }, 40);
    EXPECT_FLOAT_EQ(roach->mPosition.y, 1.0f);
    EXPECT_EQ(roach->mType, 110);
    EXPECT_EQ(countSound(s, "bloop"), 1);
    EXPECT_TRUE(brush->mEffect->isVisible());
    // The splash starts at full alpha with the blat texture.
    EXPECT_NEAR(flashAlpha(brush->mEffectShader), 1.0f, 1e-4);
    EXPECT_EQ(flashTexture(brush->mEffectShader), g_media->mBlatTexture.get());
    // It stands on the brush in its colour now: no second paint.
    f.step(10);
    // lastOutcome holds only the latest outcome's sounds, so this checks that the last tick
    // requested no bloop. An item that is already the brush's colour is not painted again.
    EXPECT_EQ(countSound(s, "bloop"), 0);
    // The alpha drops about 0.0501 a tick: after 10 ticks it is 1 - 2 * 0.501 / 2 = 0.499. At that
    // rate it reaches zero after about 20 ticks, so 30 more steps find the splash hidden.
    EXPECT_NEAR(flashAlpha(brush->mEffectShader), 1.0f - 2.0f * (10 * 0.0501f) / 2.0f, 1e-3);
    f.step(30);
    EXPECT_FALSE(brush->mEffect->isVisible());

    // An item of the brush's colour: nothing, no sound.
    BoardSession& t = f.start({"a", "B", "#"}, PlayOptions(), tiles());
    brush = dynamic_cast<Brush*>(f.at(0, 1));
    // A colour-0 cockroach passes onto brush_0. Each of the 20 ticks is checked separately, since
    // lastOutcome shows only the latest outcome.
    for (int i = 0; i < 20; ++i) {
        f.step();
        EXPECT_EQ(countSound(t, "bloop"), 0);
    }
    EXPECT_FALSE(brush->mEffect->isVisible());

    // The painted item meets the colour rule in its new colour: it lands
    // next to an item of the brush's colour and both die.
    f.start({"f.", "..", "Ba", "##"}, PlayOptions(), tiles());
    GameObject* painted = f.at(0, 3);
    GameObject* partner = f.at(1, 1);
    ASSERT_EQ(partner->mColor, 0);
    f.stepUntil([&] { return painted->mItemState != ITEM_ALIVE; }, 40);
    EXPECT_EQ(painted->mColor, 0);
    EXPECT_FLOAT_EQ(painted->mPosition.y, 1.0f);
    EXPECT_NE(partner->mItemState, ITEM_ALIVE);
}

TEST_F(BoardTiles, BrushPaintingTwoItemsRequestsOneBloop) {
    BoardFixture f;
    // Same two-item geometry with brush_5. Both items are painted to 5, and a's type becomes 110 +
    // 5 = 115.
    f.start({"...", ".R.", "ab."}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* brush = dynamic_cast<Brush*>(f.piece(0));
    GameObject* a = f.piece(1);
    GameObject* c = f.piece(2);
    place(b, a, BoardPoint{1, 1.1f}, BoardPoint{1, 0.975f});
    place(b, c, BoardPoint{0.95f, 1}, BoardPoint{1.05f, 1});
    brush->checkShadowH();
    EXPECT_EQ(a->mColor, 5);
    EXPECT_EQ(c->mColor, 5);
    EXPECT_EQ(a->mType, 115);
    // Two paints in one scan still leave a single BLOOP bit in the request mask.
    EXPECT_EQ(b.mSoundRequests, uint32_t(BoardSound::BLOOP));
}

TEST_F(BoardTiles, BrushesBeyondTheNamedColoursPaintNothing) {
    BoardFixture f;
    f.start({"...", "...", "a.."}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    // Codes 32 and 33 lie past brush_7 (24 + 7 = 31) and build brushes with paint colours 8 and 9.
    // Each brush is put into the next free object slot and attached at (1, 1) on the same board,
    // and the cockroach is set resting on that cell.
    for (int code : {32, 33}) {
        ref<GameObject> piece = GameObject::create(code);
        auto* brush = dynamic_cast<Brush*>(piece.get());
        ASSERT_TRUE(brush) << code;
        EXPECT_EQ(brush->mPaintColor, code - 24);
        piece->mIndex = b.mObjectCount;
        b.mObjects[b.mObjectCount++] = piece;
        piece->attach(&b, BoardPoint{1, 1});
        GameObject* roach = f.piece(0);
        place(b, roach, BoardPoint{1, 1}, BoardPoint{1, 1});
        brush->checkShadowH();
        // The cockroach keeps colour 0, nothing requests a bloop, and no splash shows.
        EXPECT_EQ(roach->mColor, 0);
        EXPECT_EQ(b.mSoundRequests & BoardSound::BLOOP, 0u);
        EXPECT_FALSE(brush->mEffect->isVisible());
    }
}

TEST_F(BoardTiles, CombinationTilesFireTogetherOnlyWhenAllArePrimed) {
    BoardFixture f;
    // 'f' (colour 5) at (0, 2) is one cell above the red tile at (0, 1). 'a' (colour 0) at (1, 4)
    // is three cells above the blue tile at (1, 1). The red one lands after 8 ticks; the blue one
    // lands after 3 * 8 = 24.
    BoardSession& s = f.start({".a", "..", "f.", "ru", "##"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* red = dynamic_cast<ComboKiller*>(f.at(0, 1));
    auto* blue = dynamic_cast<ComboKiller*>(f.at(1, 1));
    ASSERT_TRUE(red && blue);
    expectHelpText(*red, "Combination Tile");
    EXPECT_EQ(red->mComboColor, 5);
    EXPECT_EQ(blue->mComboColor, 0);
    EXPECT_TRUE(b.mComboTileSet.test(red->mIndex) && b.mComboTileSet.test(blue->mIndex));
    EXPECT_EQ(red->mFlags, GameObject::ON_BOARD | GameObject::SHADOW);
    GameObject* redBug = f.at(0, 2);
    GameObject* blueBug = f.at(1, 4);
    // The red cockroach waits on its tile while the blue one falls.
    f.stepUntil([&] { return redBug->mPosition.y == 1.0f; }, 40);
    f.step(3);
    EXPECT_TRUE(red->mPrimed);
    EXPECT_FALSE(blue->mPrimed);
    EXPECT_NE(s.frameJson().find("\"primed\":true"), std::string::npos);
    EXPECT_EQ(redBug->mItemState, ITEM_ALIVE);
    EXPECT_EQ(b.mItemsLeft, 2);
    int zaps = 0;
    // The loop ends when both items are removed, or at 60 ticks. zap sounds are summed across
    // every tick, because the sound may show in a later outcome than the kill.
    while (b.mItemsLeft == 2 && b.mTicks < 60) {
        f.step();
        zaps += countSound(s, "zap");
    }
    // Both in one phase, one zap, both flashes, no dying and no pops.
    EXPECT_EQ(b.mItemsLeft, 0);
    // Both tiles fire on the tick the second cockroach lands, tick 24. The kill is direct: both
    // items are DEAD, with no pop requests and no gasp.
    EXPECT_EQ(b.mTicks, 24);
    EXPECT_EQ(redBug->mItemState, ITEM_DEAD);
    EXPECT_EQ(blueBug->mItemState, ITEM_DEAD);
    EXPECT_EQ(b.mPopRequests, 0);
    EXPECT_TRUE(red->mEffect->isVisible() && blue->mEffect->isVisible());
    f.step();
    zaps += countSound(s, "zap");
    EXPECT_EQ(zaps, 1);
    EXPECT_EQ(countSound(s, "gasp"), 0);
    // The next scan finds nothing: unprimed again.
    EXPECT_FALSE(red->mPrimed);
    f.step(5);
    EXPECT_FALSE(red->mEffect->isVisible());
}

TEST_F(BoardTiles, CombinationTilePrimingAndTheHighestIndexTarget) {
    struct Case {
        const char* what;
        char piece;
        // The mark codes are 0 for unmarked, 1 for marked by the colour rule, and 2 for dying.
        int mark;  // 0 none, 1 by colour, 2 dying
        bool primed;
    };
    const Case cases[] = {
        {"an item of its colour", 'f', 0, true},
        {"an item of another colour", 'a', 0, false},
        {"a dying item", 'f', 2, false},
        {"an item marked by the colour rule", 'f', 1, true},
        {"a rock", 'o', 0, false},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        f.start({"r", std::string(1, c.piece)}, PlayOptions(), tiles());
        auto* tile = dynamic_cast<ComboKiller*>(f.piece(0));
        GameObject* p = f.piece(1);
        place(f.board(), p, BoardPoint{0, 1}, BoardPoint{0, 1});
        if (c.mark == 1) {
            dynamic_cast<Item*>(p)->markToDie(true);
        } else if (c.mark == 2) {
            p->mItemState = ITEM_DYING;
        }
        tile->checkShadowH();
        EXPECT_EQ(tile->mPrimed, c.primed) << c.what;
    }

    // Two red items cross one tile: the higher index is the one removed.
    BoardFixture f;
    // Both items are red. low (piece 1) comes from above and high (piece 2) from the left, so both
    // touch the tile in one scan.
    f.start({"...", ".r.", "ff."}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* tile = dynamic_cast<ComboKiller*>(f.piece(0));
    GameObject* low = f.piece(1);
    GameObject* high = f.piece(2);
    place(b, low, BoardPoint{1, 1.1f}, BoardPoint{1, 0.975f});
    place(b, high, BoardPoint{0.95f, 1}, BoardPoint{1.05f, 1});
    tile->checkShadowH();
    ASSERT_TRUE(tile->mPrimed);
    // Firing removes only the higher-index item, leaving one item on the board.
    tile->burnBabyBurn();
    EXPECT_EQ(high->mItemState, ITEM_DEAD);
    EXPECT_EQ(low->mItemState, ITEM_ALIVE);
    EXPECT_EQ(b.mItemsLeft, 1);
    // A second firing before the next scan removes nothing twice.
    tile->burnBabyBurn();
    EXPECT_EQ(b.mItemsLeft, 1);
}

TEST_F(BoardTiles, SingleCombinationTileFiresWithoutAFlashUnderNoAnimations) {
    PlayOptions still;
    still.options = OPTION_NO_ANIMATIONS;
    BoardFixture f;
    // A lone combination tile with its item resting on it is primed by that item alone and fires
    // within 40 ticks.
    f.start({"f", "r", "#"}, still, tiles());
    auto* tile = dynamic_cast<ComboKiller*>(f.at(0, 1));
    f.stepUntil([&] { return f.board().mItemsLeft == 0; }, 40);
    EXPECT_EQ(f.board().mItemsLeft, 0);
    EXPECT_FALSE(tile->mEffect->isVisible());
}

// Holds the piece at from with the cursor, pulls toward to for one pull and
// lets go; the pull that started goes on to the grid line.
void pull(BoardFixture& f, BoardSession& s, BoardPoint from, BoardPoint to) {
    // Targeting first, with a step, puts the cursor over the piece before the press. Two steps
    // toward to start the pull. The ten steps after release cover the 8 ticks of a one-cell move
    // at 0.125 a tick.
    s.target(from.x, from.y);
    f.step();
    s.press();
    f.step();
    s.target(to.x, to.y);
    f.step(2);
    s.release();
    f.step(10);
}

TEST_F(BoardTiles, DraggableGravelMovesOneCellAPullAndPestsCrossIt) {
    BoardFixture f;
    // The draggable tile is at (1, 1), with the wall row below it and empty cells to its right.
    BoardSession& s = f.start({".D..", "####"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* tile = dynamic_cast<DraggableShadowBlock*>(f.at(1, 1));
    ASSERT_TRUE(tile);
    expectHelpText(*tile, "Draggable Gravel");
    EXPECT_EQ(tile->mFlags,
              GameObject::ON_BOARD | GameObject::SHADOW | GameObject::SELECTABLE | GameObject::MOBILE);
    EXPECT_FALSE(tile->isCollidable());
    EXPECT_EQ(tile->mMobility, MobileObject::ALL_MOBILITY);
    s.target(1, 1);
    f.step();
    s.press();
    f.step();
    s.target(3, 1);
    f.step(2);
    // Two steps into the pull it has moved one tick, 0.125, to x 1.125. It has taken the drag key
    // bit 8 and counts one move.
    EXPECT_FLOAT_EQ(tile->mPosition.x, 1.125f);
    EXPECT_EQ(b.mFreeDragKeys, 0xFu & ~8u);
    EXPECT_EQ(b.mMoves, 1);
    f.step(7);
    // After seven more ticks it reaches x 2.0, eight ticks for one cell, and gives its key back.
    EXPECT_FLOAT_EQ(tile->mPosition.x, 2.0f);
    EXPECT_EQ(b.mFreeDragKeys, 0xFu);
    // Detached during a pull, it gives its key back.
    f.step(2);
    ASSERT_EQ(b.mFreeDragKeys, 0xFu & ~8u);
    tile->detach();
    EXPECT_EQ(b.mFreeDragKeys, 0xFu);

    // A cockroach falls through a draggable tile's cell onto the wall.
    f.start({"a", ".", "D", "#"}, PlayOptions(), tiles());
    GameObject* roach = f.piece(0);
    GameObject* gravel = f.at(0, 1);
    f.step(24);
    EXPECT_FLOAT_EQ(roach->mPosition.y, 1.0f);
    EXPECT_EQ(roach->mItemState, ITEM_ALIVE);
    EXPECT_EQ(roach->mColor, 0);
    EXPECT_FLOAT_EQ(gravel->mPosition.y, 1.0f);
}

TEST_F(BoardTiles, DraggableTileIsKeptOutOfEveryShadowPiecesCell) {
    struct Case {
        const char* what;
        const char* neighbour;  // the cell name right of the tile
        bool moves;
    };
    const Case cases[] = {
        {"an empty cell", "empty", true},
        {"gravel", "shadowblock", false},
        {"a zapper", "item_killer", false},
        {"a brush", "brush_3", false},
        {"a web", "single_item_killer", false},
        {"a combination tile", "combo_tile_2", false},
        {"another draggable tile", "draggable_shadowblock", false},
        {"a wall", "wall", false},
        {"a magic wall", "picky_block_3", false},
        {"a teleporter entrance", "teleport_entrance_4", false},
        {"a teleporter exit", "teleport_exit_4", false},
        {"a board rotator", "e_spinner", false},
        {"a hive button", "turn_left_hive_button", false},
        {"a fixed redirector", "undraggable_s_redir", false},
        {"a draggable redirector", "draggable_e_redir", false},
        {"a fixed spinner tile", "undraggable_e_spintile", false},
        {"a draggable spinner tile", "draggable_n_spintile", false},
        {"a ladybug (the base test alone)", "normal_item_4", true},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        // The tile at (1, 1) is pulled toward (3, 1), across the neighbour Q at (2, 1). It may
        // take the cell only in the cases marked as moving, and a failed pull counts no move.
        BoardSession& s = f.start({".DQ.", "####"}, PlayOptions(), {{'D', "draggable_shadowblock"}, {'Q', c.neighbour}});
        GameObject* tile = f.at(1, 1);
        pull(f, s, BoardPoint{1, 1}, BoardPoint{3, 1});
        EXPECT_FLOAT_EQ(tile->mPosition.x, c.moves ? 2.0f : 1.0f) << c.what;
        EXPECT_EQ(f.board().mMoves, c.moves ? 1 : 0) << c.what;
    }
}

TEST_F(BoardTiles, DraggableTileRuleLooksOnlyTowardTheCursor) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        BoardPoint to;
        BoardPoint end;
    };
    // In the diagonal cases the pull from (1, 1) to (2, 2) goes up and right. Gravel above at (1,
    // 2) keeps the tile in place. With the cell above free and gravel to the right at (2, 1), the
    // tile moves up to (1, 2).
    const Case cases[] = {
        {"a wall behind it", {"#D.", "###"}, {2.6f, 1}, {2, 1}},
        {"diagonal: the cell above decides, and it is held", {".=.", ".D.", "###"}, {2, 2}, {1, 1}},
        {"diagonal: the cell above is free", {"...", ".D=", "###"}, {2, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        BoardSession& s = f.start(c.rows, PlayOptions(), tiles());
        GameObject* tile = f.at(1, 1);
        ASSERT_TRUE(tile) << c.what;
        pull(f, s, BoardPoint{1, 1}, c.to);
        EXPECT_FLOAT_EQ(tile->mPosition.x, c.end.x) << c.what;
        EXPECT_FLOAT_EQ(tile->mPosition.y, c.end.y) << c.what;
    }
}

// Heading codes used here are n 0, s 1, e 2, w 3. Redirectors and spinner tiles are separate
// classes, so the heading is read through the matching cast.
TEST_F(BoardTiles, ArrowTilesAreBuiltWithTheirHeadingAndText) {
    struct Case {
        const char* name;
        int heading;
        bool draggable;
        bool spinner;
    };
    const Case cases[] = {
        {"undraggable_n_redir", 0, false, false}, {"undraggable_s_redir", 1, false, false},
        {"undraggable_e_redir", 2, false, false}, {"undraggable_w_redir", 3, false, false},
        {"draggable_n_redir", 0, true, false},    {"draggable_w_redir", 3, true, false},
        {"undraggable_e_spintile", 2, false, true}, {"undraggable_s_spintile", 1, false, true},
        {"draggable_s_spintile", 1, true, true},  {"draggable_e_spintile", 2, true, true},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        f.start({"T"}, PlayOptions(), {{'T', c.name}});
        GameObject* tile = f.piece(0);
        ASSERT_TRUE(tile) << c.name;
        EXPECT_EQ(tile->mType, lookupGameObjectType(c.name));
        const int heading = c.spinner ? dynamic_cast<SpinnerTile*>(tile)->mInternalHeading
                                      : dynamic_cast<Redirector*>(tile)->mInternalHeading;
        EXPECT_EQ(heading, c.heading) << c.name;
        EXPECT_EQ(dynamic_cast<DraggableShadowBlock*>(tile) != nullptr, c.draggable) << c.name;
        EXPECT_EQ(tile->hasFlag(GameObject::SELECTABLE), c.draggable) << c.name;
        EXPECT_TRUE(tile->hasFlag(GameObject::SHADOW)) << c.name;
        EXPECT_FALSE(tile->isCollidable()) << c.name;
        expectHelpText(*tile, c.spinner ? "Spinner Tile" : "Redirector");
        const std::string last = tile->mHelpText.substr(c.spinner ? 22 * 12 : 22 * 14, 21);
        EXPECT_EQ(last, c.draggable ? "This one can be      " : "This one can't be    ") << c.name;
    }
}

TEST_F(BoardTiles, RedirectorTurnsOnlyDifferingHeadingFollowers) {
    struct Case {
        const char* what;
        const char* name;
        int heading;  // set on the piece; 4 keeps the one it has
        bool asked;
    };
    // Only caterpillars, snails and bees are asked to turn, and only when they head away from
    // north. Ladybugs, ants and rocks are ignored even with a heading set. A bee's heading comes
    // from its type name.
    const Case cases[] = {
        {"a caterpillar heading south", "stupid_item_2", orientation::south, true},
        {"a caterpillar already heading north", "stupid_item_2", orientation::north, false},
        {"a snail heading west", "slider_item_3", orientation::west, true},
        {"a bee heading east", "hive_item_1_e", orientation::none, true},
        {"a bee heading north", "hive_item_1_n", orientation::none, false},
        {"a ladybug", "normal_item_4", orientation::south, false},
        {"an ant", "free_item_4", orientation::south, false},
        {"a rock", "boulder", orientation::none, false},
    };
    for (const Case& c : cases) {
        BoardFixture f;
        // The north redirector is at (0, 1). The piece starts at (0, 0) and is placed resting on
        // the redirector's cell.
        f.start({"^", "P"}, PlayOptions(), {{'^', "undraggable_n_redir"}, {'P', c.name}});
        GameBoard& b = f.board();
        GameObject* tile = f.piece(0);
        GameObject* p = f.piece(1);
        if (c.heading != orientation::none) {
            p->mStupidInfo.mHeading = c.heading;
        }
        place(b, p, BoardPoint{0, 1}, BoardPoint{0, 1});
        dynamic_cast<ShadowObject*>(tile)->checkShadowH();
        EXPECT_EQ(p->mStupidInfo.mNextHeading, c.asked ? orientation::north : orientation::none) << c.what;
        EXPECT_EQ(dynamic_cast<Redirector*>(tile)->mTriggered, c.asked) << c.what;
        // A turn request also requests the REDIRECT sound; otherwise the mask stays empty.
        EXPECT_EQ(b.mSoundRequests, c.asked ? uint32_t(BoardSound::REDIRECT) : 0u) << c.what;
        if (c.asked) {
            // The next scan still finds the piece differing: it asks nothing.
            p->mStupidInfo.mNextHeading = orientation::none;
            dynamic_cast<ShadowObject*>(tile)->checkShadowH();
            EXPECT_EQ(p->mStupidInfo.mNextHeading, orientation::none) << c.what;
            EXPECT_TRUE(dynamic_cast<Redirector*>(tile)->mTriggered) << c.what;
        }
    }
}

TEST_F(BoardTiles, CaterpillarOnANorthRedirectorTurnsOnTheNextTick) {
    BoardFixture f;
    // The caterpillar at (0, 1) is set heading east toward the north redirector at (2, 1), two
    // cells or 16 ticks away.
    BoardSession& s = f.start({"...", "C.^", "###"}, PlayOptions(), {{'C', "stupid_item_4"}, {'^', "undraggable_n_redir"}});
    GameObject* cat = f.piece(0);
    auto* arrow = dynamic_cast<Redirector*>(f.at(2, 1));
    cat->mStupidInfo.setNextHeading(orientation::east);
    f.stepUntil([&] { return cat->mPosition.x == 2.0f; }, 40);
    // The scan that finds it on the tile asks; it still heads east.
    EXPECT_EQ(cat->mStupidInfo.mHeading, orientation::east);
    EXPECT_EQ(cat->mStupidInfo.mNextHeading, orientation::north);
    EXPECT_TRUE(arrow->mTriggered);
    EXPECT_TRUE(s.lastOutcome().sounds.empty());  // the redirect request plays nothing
    // On the next tick it takes the north heading, the tile's trigger clears, and it moves one
    // tick up to y 1.125. Seven more ticks bring it to y 2, with no turn left pending.
    f.step();
    EXPECT_EQ(cat->mStupidInfo.mHeading, orientation::north);
    EXPECT_FALSE(arrow->mTriggered);
    EXPECT_FLOAT_EQ(cat->mPosition.x, 2.0f);
    EXPECT_FLOAT_EQ(cat->mPosition.y, 1.125f);
    f.step(7);
    EXPECT_FLOAT_EQ(cat->mPosition.y, 2.0f);
    EXPECT_EQ(cat->mStupidInfo.mNextHeading, orientation::none);
}

TEST_F(BoardTiles, SpinnerTileTurnsTheBoardWithoutAMove) {
    BoardFixture f;
    // The rock at y 3 falls two cells, 16 ticks, onto the east spinner tile at y 1. That starts a
    // board rotation toward east, and the board is frozen while it runs.
    f.start({"o", ".", "E", "#"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    auto* spinner = dynamic_cast<SpinnerTile*>(f.at(0, 1));
    f.stepUntil([&] { return b.mRotating; }, 40);
    ASSERT_TRUE(b.mRotating);
    EXPECT_EQ(b.mTicks, 16);
    EXPECT_EQ(b.mPendingOrientation, orientation::east);
    // A rotation from a spinner tile counts no move, both when it starts and when it ends.
    EXPECT_EQ(b.mMoves, 0);
    EXPECT_TRUE(spinner->mTriggered);
    EXPECT_TRUE(b.isFrozen());
    f.stepUntil([&] { return !b.mRotating; }, 40);
    EXPECT_EQ(b.mOrientation, orientation::east);
    EXPECT_EQ(b.mMoves, 0);

    // A spinner tile of the board's own orientation changes nothing.
    f.start({"o", ".", "n", "#"}, PlayOptions(), tiles());
    f.step(30);
    EXPECT_FALSE(f.board().mRotating);
    EXPECT_EQ(f.board().mOrientation, 0);
}

TEST_F(BoardTiles, TwoSpinnerTilesInOneTickTurnToTheSmallerOrientation) {
    for (const char* row : {"ws", "sw"}) {
        BoardFixture f;
        // Two rocks land on west and south spinner tiles in the same tick. Whichever column holds
        // which tile, the pending orientation is south (1), the smaller of 1 and 3.
        f.start({"oo", "..", row, "##"}, PlayOptions(), tiles());
        GameBoard& b = f.board();
        f.stepUntil([&] { return b.mRotating; }, 40);
        ASSERT_TRUE(b.mRotating) << row;
        EXPECT_EQ(b.mPendingOrientation, orientation::south) << row;
        f.stepUntil([&] { return !b.mRotating; }, 40);
        EXPECT_EQ(b.mOrientation, orientation::south) << row;
        EXPECT_EQ(b.mMoves, 0);
    }
}

TEST_F(BoardTiles, AMovedTileScansItsNewCell) {
    // A tile keeps the hood cell of its last scan: moved under a rock, it
    // must find the rock there.
    BoardFixture f;
    // The draggable west spinner tile at (0, 1) has nothing on it, so three steps start no
    // rotation. The rock rests at (2, 1).
    f.start({"X.o", "###"}, PlayOptions(), tiles());
    GameBoard& b = f.board();
    GameObject* tile = f.at(0, 1);
    ASSERT_TRUE(tile);
    f.step(3);
    ASSERT_FALSE(b.mRotating);
    // The tile is moved onto the rock's cell with equal prev and new positions, and the hood is
    // rebuilt. The next scan must find the rock and start a turn toward west.
    tile->mPosition = tile->mPrevPosition = BoardPoint{2, 1};
    b.initHood();
    f.step();
    EXPECT_TRUE(b.mRotating);
    EXPECT_EQ(b.mPendingOrientation, orientation::west);
}

TEST_F(BoardTiles, DraggableArrowTilesAreDraggedLikeGravel) {
    // Both draggable arrow kinds are pulled from (1, 1) toward x 2.4. Each ends one cell over at x
    // 2 with one move counted and every drag key returned.
    for (const char* name : {"draggable_n_redir", "draggable_w_spintile"}) {
        BoardFixture f;
        BoardSession& s = f.start({".T.", "###"}, PlayOptions(), {{'T', name}});
        GameObject* tile = f.at(1, 1);
        pull(f, s, BoardPoint{1, 1}, BoardPoint{2.4f, 1});
        EXPECT_FLOAT_EQ(tile->mPosition.x, 2.0f) << name;
        EXPECT_EQ(f.board().mMoves, 1) << name;
        EXPECT_EQ(f.board().mFreeDragKeys, 0xFu);
    }
}

}  // namespace
