// GameBoard: construction, media, building a board from its record (reset)
// and the info panel.
#include "game/cpp/gameboard/gameboard.h"

#include <random>

#include "engine/cpp/engine.h"
#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;
using engine::simple_gui::TextPrimitive;

std::string gLastPlayerName = "abcdefghijklmnopqrstuvwxyz";

namespace {

// Sixteen lines of 21 characters each, the size of the panel's text grid; it stays on screen until
// setInfoText replaces it.
const char* const INFO_PLACEHOLDER =
    "     Empty Help Prim \n                     \n     This should not \n     be displayed.   \n"
    "Ever.                \n                     \n(this is the one from\ngameboard)           \n"
    "                     \n                     \n                     \n                     \n"
    "                     \n                     \n                     \n                     ";

// The returned parameter can be kept and changed later with setValue, as mFaderColour is, and
// every shader overridden with it then draws the new value.
ref<ShaderParameter> staticColour(float r, float g, float b, float a) {
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{r, g, b, a}})));
}

// A new instance of a catalogue shader with its colour (and texture) set and
// its priority from a draw-order name.
ref<IndirectShader> colouredInstance(int shaderIndex, const ref<ShaderParameter>& colour, ITexture* texture,
                                     const char* orderName) {
    // The overrides go on this instance's own overrider. A null colour, texture or order name
    // leaves the instance's value for that setting unchanged.
    ref<IndirectShader> s = g_media->mShaders[shaderIndex]->instantiate();
    ShaderParameterOverrider* o = s->target->overrider.get();
    if (colour) {
        o->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], colour);
    }
    if (texture) {
        o->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE],
                       ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture))));
    }
    if (orderName) {
        s->target->priority = getOrderOffset(orderName);
    }
    return s;
}

// S(k, k, 1) then T(x, y, 0): a text primitive is laid out in lines, so a
// font of line height h pixels gets 0.025 h board units a line (40 pixels a
// cell on a board 600 pixels high).
geom::matrix textPlacement(float lineHeight, float x, float y) {
    geom::matrix t, s, m;
    t.setTranslation(geom::float3{{x, y, 0.0f}});
    // Example: a font with 13-pixel lines gives k = 0.325, so each text line takes 0.325 board
    // units, the same 13 pixels at 40 pixels a cell.
    const float k = 0.025f * lineHeight;
    s.setScale(geom::float3{{k, k, 1.0f}});
    m.multiply(t, s);
    return m;
}

}  // namespace

// 4 in mPendingOrientation is orientation::none, so no turn is pending; 0xF in mFreeDragKeys sets
// all four low bits.
GameBoard::GameBoard()
    : mObjectCount(0),
      mOrientation(0),
      mPendingOrientation(4),
      mAllowedOrientations(0),
      mRotating(false),
      mRotationStartedThisTick(false),
      mRotationStartTime(0.0),
      mItemsLeft(0),
      mLastItemTime(-1.0),
      mMoves(0),
      mTicks(0),
      mSoundRequests(0),
      mPopRequests(0),
      mInfoTypeCode(0),
      mFlags(0),
      mFreeDragKeys(0xF),
      mClock(0.0),
      mSpeedFactor(1.0f),
      mPaused(false),
      mFadeState(0),
      mFadeStart(0.0),
      mDialogDismissTime(-1.0),
      mVictoryDeclared(false),
      mFinished(false),
      mHighScorePlace(-1),
      mNameEntryActive(false),
      mNameLineY(0.0f),
      mRotationStartAngle(0.0f),
      mRotationEndAngle(0.0f),
      mSpeedUpInput(0.0f),
      mFinishedNotified(false) {
    // Every per-cell role pointer starts null, matching the empty index sets of a new board.
    for (int i = 0; i < CELLS; ++i) {
        mDrawables[i] = nullptr;
        mMobiles[i] = nullptr;
        mTurning[i] = nullptr;
        mComboTiles[i] = nullptr;
        mBees[i] = nullptr;
    }
    for (TeleportExit*& e : mTeleportExits) {
        e = nullptr;
    }
    for (int i = 0; i < 8; ++i) {
        mColourPermutation[i] = i;
    }
    // The ±7.5 translations are placed on either side of the rotation in setBoardTransform, so the
    // board turns about the middle of its 15 by 15 cells.
    mTranslateToCentre.setTranslation(geom::float3{{7.5f, 7.5f, 0.0f}});
    mTranslateFromCentre.setTranslation(geom::float3{{-7.5f, -7.5f, 0.0f}});
    mRotation.setIdentity();
    // The timing globals hold the normal tick even before the first reset.
    setUpdateTime(NORMAL_UPDATE_TIME);
}

GameBoard::~GameBoard() {
    // The pieces go before the scene they drew into.
    for (ref<GameObject>& p : mObjects) {
        p = nullptr;
    }
    // Phases are cleared only after every piece reference is dropped.
    mUpdatePhases.clear();
}

// Must run before reset, which uses the groups, the fader and the cursor created here without
// checking them for null.
void GameBoard::initMedia() {
    TE_TRACE_SCOPE();
    mBoardGroup = ref<EntityGroup>(new EntityGroup());
    mRootGroup = ref<EntityGroup>(new EntityGroup());
    mHudGroup = ref<EntityGroup>(new EntityGroup());
    mVideoRoot = g_media->mSimple3D->createVideoRoot();
    mVideoRoot->setEntity(mRootGroup);
    mCamera = ref<Camera>(new Camera());
    // A 15 × 15 view looks from z = -1 at the board's centre with +y up, so board coordinates map
    // straight onto the view.
    mCamera->setOrthographic(15.0f, 15.0f, 0.0f, 1.0f);
    mCamera->lookAt(geom::float3{{7.5f, 7.5f, -1.0f}}, geom::float3{{7.5f, 7.5f, 0.0f}},
                    geom::float3{{7.5f, 8.5f, 0.0f}});
    mVideoRoot->setCamera(mCamera);

    mCursor = ref<Cursor>(new Cursor());
    createFader();

    mHighScorePlace = -1;
    // Listener i listens to SOURCES[i], so this order has to match the BoardInput indices.
    static const int SOURCES[BoardInput::COUNT] = {
        MediaInput::POINTER_BUTTON_1, MediaInput::KEY_LEFT_CTRL,  MediaInput::KEY_ENTER,      MediaInput::KEY_NUM_ENTER,
        MediaInput::KEY_W,            MediaInput::KEY_UP_ARROW,   MediaInput::KEY_A,          MediaInput::KEY_LEFT_ARROW,
        MediaInput::KEY_D,            MediaInput::KEY_RIGHT_ARROW, MediaInput::KEY_ESC,       MediaInput::KEY_PAUSE,
        MediaInput::KEY_P,            MediaInput::KEY_R,
    };
    for (int i = 0; i < BoardInput::COUNT; ++i) {
        mListeners[i] = g_media->mInputs[SOURCES[i]]->createListener();
    }
    // Drops any input already queued before the board exists.
    clearListeners();
    createInfoPanel();
}

void GameBoard::createFader() {
    // Two triangles, 0-1-2 and 0-2-3, cover the whole board. Each vertex is two floats (x, y),
    // which is why the stride is 8 bytes.
    const float corners[4][2] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    float vertices[12];
    for (int i = 0; i < 6; ++i) {
        vertices[2 * i] = corners[order[i]][0];
        vertices[2 * i + 1] = corners[order[i]][1];
    }
    ref<IVertexBuffer> buffer = g_display->createVertexBuffer(int(sizeof(vertices)));
    buffer->write(0, int(sizeof(vertices)), static_cast<const void*>(vertices));
    VertexStreamList streams(1);
    streams[0].buffer = buffer;
    streams[0].stride = 8;
    mFader = g_media->mSimple3D->createPrimitive();
    mFader->setVertexStreams(streams);
    mFader->setVertexDeclaration(g_media->mPosDeclaration);
    mFader->setPrimitiveType(PrimitiveType::TRIANGLE_LIST);
    mFader->setPrimitiveCount(2);
    // The fader starts fully transparent and hidden; setFaderAlpha later changes only the alpha of
    // this shared parameter.
    mFaderColour = staticColour(0, 0, 0, 0);
    ref<IndirectShader> shader = colouredInstance(MediaShader::COLOR_ALPHA, mFaderColour, nullptr, "fader");
    mFader->setShader(shader);
    mFader->setDrawOrder(getOrderOffset("fader"));
    mFader->setVisible(false);
}

// Requires createFader to have run. For example, alpha 0.5 darkens the board halfway toward black.
void GameBoard::setFaderAlpha(float alpha) { mFaderColour->setValue(ShaderValue(geom::float4{{0, 0, 0, alpha}})); }

void GameBoard::createInfoPanel() {
    // The menu shows the panel in its bar, 40 design pixels to a unit: (u, v)
    // lands on pixel (13 + 40 u, 452 - 40 v). The text, 16 lines of 21
    // characters of 8 by 13 pixels, fills (15, 384)-(183, 592) and the
    // picture, 36 pixels square, stands at (16, 400) in the indent of the
    // first four lines: both inside the information frame of the bar
    // picture. The menu's flash covers the bar from y 400 down: the title
    // line stays above it, the blank line under the title straddles its edge.
    const geom::tuple<float, 2> picturePosition{{0.075f, 0.4f}};
    const float pictureSize = 0.9f;
    const float textX = 0.05f, textY = 1.375f;
    // Both pictures share one place and size, 0.9 units or 36 pixels. This one samples 0.625 of
    // the texture, while mInfoSquarePicture samples all of it; setInfoPicture picks between them.
    mInfoPicture = createMeshPrimitive(makeSquareSpriteMesh(picturePosition, pictureSize, 0.625f));
    ref<IndirectShader> floor = g_media->mInteriorShader->instantiate();
    floor->target->priority = getOrderOffset("menu_help_media");
    mInfoPicture->setShader(floor);
    mInfoSquarePicture = createMeshPrimitive(makeSquareSpriteMesh(picturePosition, pictureSize, 1.0f));
    IFont* font = g_media->mFonts[MediaFont::FIXED].get();
    ref<IndirectShader> text = colouredInstance(MediaShader::TEXTURE_NEAREST_ALPHA_COLOR, staticColour(0, 1, 0, 1),
                                                font->getTexture(), "menu_help_media");
    mInfoText = ref<TextPrimitive>(new TextPrimitive(g_display, g_media->mFonts[MediaFont::FIXED], text, INFO_PLACEHOLDER));
    // getPrimitive can be null, so every use is guarded; in that case the panel holds only the
    // picture.
    if (mInfoText->getPrimitive()) {
        mInfoText->getPrimitive()->setTransform(textPlacement(font->getMetrics()->lineHeight, textX, textY));
    }
    mInfoGroup = ref<EntityGroup>(new EntityGroup());
    mInfoGroup->add(mInfoPicture);
    if (mInfoText->getPrimitive()) {
        mInfoGroup->add(mInfoText->getPrimitive());
    }
}

// Both records are stored; updateCompletionData later replaces only the current one and keeps the
// gold record.
void GameBoard::setCompletionData(const CompletionData& completion, const CompletionData& gold) {
    mCompletionData = completion;
    mGoldCompletionData = gold;
}

void GameBoard::updateCompletionData(const CompletionData& completion) { mCompletionData = completion; }

// Passing flags 0 clears OPTION_SLOW and OPTION_HIDE_TIMER, so the board runs at factor 1 with the
// timer shown.
void GameBoard::start(const ref<Board>& board, bool shuffle, bool showDescription) {
    reset(board, shuffle, showDescription, 0);
}

void GameBoard::clearListeners() {
    for (ref<Listener>& l : mListeners) {
        if (l) {
            l->clear();
        }
    }
}

void GameBoard::shuffleColours() {
    // One generator, seeded once from the time-stamp counter on the first call, is shared by every
    // board.
    static std::mt19937 generator{uint32_t(sampleTsc())};
    for (int i = 0; i < 8; ++i) {
        mColourPermutation[i] = i;
    }
    std::uniform_int_distribution<int> pick(0, 7);
    // Sixteen swaps of two random picks, where a pick may swap an entry with itself, starting from
    // the identity. Swaps keep it a permutation of 0..7.
    for (int k = 0; k < 16; ++k) {
        const int a = pick(generator);
        const int b = pick(generator);
        std::swap(mColourPermutation[a], mColourPermutation[b]);
    }
}

void GameBoard::clearObjects() {
    // mObjects holds the references, and the sets and role arrays index the same pieces by the
    // same number. All of them are cleared together so that, from now on, index i means one piece
    // everywhere.
    for (ref<GameObject>& p : mObjects) {
        p = nullptr;
    }
    for (Bitset* set : kindSets()) {
        set->clear();
    }
    for (int i = 0; i < CELLS; ++i) {
        mDrawables[i] = nullptr;
        mMobiles[i] = nullptr;
        mTurning[i] = nullptr;
        mComboTiles[i] = nullptr;
        mBees[i] = nullptr;
    }
    // With the count back at 0, addPiece numbers the next board's pieces from 0.
    mObjectCount = 0;
    mStaticMeshes.clear();
    for (TeleportExit*& e : mTeleportExits) {
        e = nullptr;
    }
    for (std::vector<TeleportEntrance*>& table : mTeleportTables) {
        table.clear();
    }
    mUpdatePhases.clear();
    mHood.clear();
}

void GameBoard::setBoardTransform(float angle) {
    mRotation.setIdentity();
    // Only the top-left 2 × 2 block of an identity matrix is set, which makes a turn about the z
    // axis.
    const float c = std::cos(angle), s = std::sin(angle);
    mRotation(0, 0) = c;
    mRotation(0, 1) = -s;
    mRotation(1, 0) = s;
    mRotation(1, 1) = c;
    geom::matrix m;
    m.multiply(mTranslateToCentre, mRotation);
    m.multiply(m, mTranslateFromCentre);
    // Before initMedia there is no group yet, and only mRotation is updated.
    if (mBoardGroup) {
        mBoardGroup->setTransform(m);
    }
}

void GameBoard::reset(const ref<Board>& board, bool shuffle, bool showDescription, uint32_t flags) {
    TE_PROFILE_SECTION("GameBoard::reset");
    TE_TRACE_SCOPE();
    // 1.
    for (int i = 0; i < 8; ++i) {
        mColourPermutation[i] = i;
    }
    mNameEntryActive = false;
    mPopRequests = 0;
    mFlags = flags;
    mAllowedOrientations = 0;
    mSoundRequests = 0;
    if (shuffle) {
        shuffleColours();
    }
    // 2.
    mSpeedFactor = (flags & OPTION_SLOW) ? 4.0f : 1.0f;
    setUpdateTime(mSpeedFactor * NORMAL_UPDATE_TIME);
    // Keeps a key still held from the previous board, such as the restart key, from acting on the
    // new one.
    clearListeners();
    mSpeedUpInput = 0.0f;
    mRotating = mRotationStartedThisTick = false;
    // 3. and 4.
    mBoardRecord = board;
    mItemsLeft = mMoves = mTicks = 0;
    mOrientation = 0;
    mPendingOrientation = 4;
    mFreeDragKeys = 0xF;
    // 5.
    if (mCursor && mCursor->mHighlighted) {
        mCursor->mHighlighted = nullptr;
    }
    clearObjects();
    // 6.
    mRootGroup->clear();
    mBoardGroup->clear();
    mHudGroup->clear();
    mRootGroup->add(mBoardGroup);
    mRootGroup->add(mFader);
    setBoardTransform(0.0f);
    registerBoardPhases();
    // 7. A restart from the victory dialogs drops them: no dialog of the
    // previous run holds the new one.
    mLastItemTime = -1.0;
    mVictoryDeclared = mFinished = false;
    mTextDialog = nullptr;
    mStatusDialog = nullptr;
    mDialogDismissTime = -1.0;
    mPendingEntry.reset();
    mHighScorePlace = -1;
    mFinishedNotified = false;
    if (mCaret) {
        mCaret->setVisible(false);
    }
    // 8.
    if (showDescription) {
        // Clearing the click listener keeps a click already queued from dismissing the new
        // description at once.
        ensureClickListener();
        mClickListener->clear();
        showTextDialog(board->mText);
    }
    // 9.
    buildStatusBar();
    // 10.
    {
        // The dirt square spans -12.8 to 32.2 on both axes, well past the board's 0 to 15 on every
        // side.
        ref<ISimple3DPrimitive> background = createMeshPrimitive(
            makeSquareSpriteMesh(geom::tuple<float, 2>{{-12.8f, -12.8f}}, 45.0f, 14.0625f));
        background->setShader(g_media->mShaders[MediaShader::BGDIRT]);
        mBoardGroup->add(background);
    }
    // 11.
    {
        TE_PROFILE_SECTION("init the objects");
        // Record rows run from the top: cell = SIZE·r + x with y = SIZE−1−r. On a 15-cell board,
        // tile 17 is r = 1, x = 2, placed at (2, 13).
        for (int r = 0; r < SIZE; ++r) {
            for (int x = 0; x < SIZE; ++x) {
                const size_t cell = size_t(SIZE * r + x);
                // A short tile list leaves its remaining cells with neither floor nor piece.
                if (cell >= board->mTiles.size()) {
                    continue;
                }
                const std::string& name = board->mTiles[cell];
                const int code = lookupGameObjectType(name);
                const BoardPoint position{float(x), float(SIZE - 1 - r)};
                // Floor quads are pooled per shader in mStaticMeshes and added to the board group
                // as meshes in step 12.
                if (name == "empty" || needsFloor(code)) {
                    addStaticQuad(position, g_media->mInteriorShader, 0.625f);
                }
                if (!isEmptyCellName(name)) {
                    addPiece(name, code, position);
                }
            }
        }
    }
    // onBoardBuilt runs only once every piece is attached, so a piece may look at pieces placed
    // later in the scan.
    for (int i = 0; i < mObjectCount; ++i) {
        if (mObjects[i]) {
            mObjects[i]->onBoardBuilt();
        }
    }
    // 12.
    initHood();
    addMeshPrimitives(*mBoardGroup, mStaticMeshes);
    mCursor->initMedia(this);
    // Each drawable piece sets its visual once, after the hood and the cursor are ready.
    forEachIndex(mDrawableSet, [this](int i) { mDrawables[i]->updateVisual(); });
    mClock = now();
    // hideInfo also sets mInfoTypeCode back to 0.
    hideInfo();
}

void GameBoard::addPiece(const std::string& name, int code, const BoardPoint& position) {
    // Past CELLS pieces, or for a code that GameObject::create turns down, the cell silently gets
    // no piece.
    if (mObjectCount >= CELLS) {
        return;
    }
    ref<GameObject> piece = GameObject::create(code);
    if (!piece) {
        return;
    }
    // The index is the piece's slot in mObjects, not its cell, and it is reused as the bit and
    // array slot of every role set.
    const int index = mObjectCount;
    piece->mIndex = index;
    mObjectCount += 1;
    mObjects[index] = piece;
    piece->attach(this, position);
    // Only pieces with mColor >= 0 count toward mItemsLeft.
    if (piece->mColor >= 0) {
        mItemsLeft += 1;
    }
    const size_t slot = size_t(index);
    // Roles are found by dynamic_cast and the asX queries, so one piece may sit in several sets at
    // once.
    if (MediaObject* media = dynamic_cast<MediaObject*>(piece.get())) {
        mDrawableSet.set(index, true);
        mDrawables[slot] = media;
        if (piece->mFlags & GameObject::ROTATES_WITH_BOARD) {
            mTurningSet.set(index, true);
            mTurning[slot] = media;
        }
    }
    if (MobileObject* mobile = dynamic_cast<MobileObject*>(piece.get())) {
        mMobileSet.set(index, true);
        mMobiles[slot] = mobile;
    }
    if (ComboTileRole* combo = piece->asComboTile()) {
        mComboTileSet.set(index, true);
        mComboTiles[slot] = combo;
    }
    if (HiveItem* bee = piece->asHiveItem()) {
        mBeeSet.set(index, true);
        mBees[slot] = bee;
    }
    // The cell name is applied last, after the piece is attached and registered in its sets.
    piece->applyCellName(name);
}

void GameBoard::buildStatusBar() {
    IFont* font = g_media->mFonts[MediaFont::DISPLAY].get();
    const float h = font->getMetrics()->lineHeight;
    ref<IndirectShader> text = colouredInstance(MediaShader::TEXTURE_NEAREST_ALPHA_COLOR, staticColour(0, 1, 0, 1),
                                                font->getTexture(), "board_status_text");
    const int textOrder = getOrderOffset("board_status_text");
    // The lambda captures the shared text shader, the line height and the draw order by reference.
    // A text without a primitive is still returned but is never added to the HUD.
    auto makeText = [&](const std::string& s, float x, float y) {
        ref<TextPrimitive> t(new TextPrimitive(g_display, g_media->mFonts[MediaFont::DISPLAY], text, s));
        if (t->getPrimitive()) {
            t->getPrimitive()->setDrawOrder(textOrder);
            t->getPrimitive()->setTransform(textPlacement(h, x, y));
            mHudGroup->add(t->getPrimitive());
        }
        return t;
    };
    ref<IndirectShader> backdrop =
        colouredInstance(MediaShader::COLOR_ALPHA, staticColour(0, 0, 0, 0.6f), nullptr, "board_status_backdrop");
    // Each quad gives x, y, width and height. Each text starts 0.125 units right of its backdrop
    // and 0.025 above it; for example, the moves text is at (0.375, 14.25) over the backdrop at
    // (0.25, 14.225).
    const float quads[3][4] = {{0.25f, 14.225f, 2.5f, 0.55f}, {3.25f, 14.225f, 2.5f, 0.55f}, {10.25f, 14.225f, 4.4f, 0.55f}};
    for (const auto& q : quads) {
        ref<ISimple3DPrimitive> p =
            createMeshPrimitive(makeSpriteMesh(geom::tuple<float, 2>{{q[0], q[1]}}, geom::tuple<float, 2>{{q[2], q[3]}},
                                               geom::tuple<float, 2>{{1.0f, 1.0f}}));
        p->setShader(backdrop);
        p->setDrawOrder(getOrderOffset("board_status_backdrop"));
        mHudGroup->add(p);
    }
    mMovesText = makeText("Moves: 0", 0.375f, 14.25f);
    mTimeText = makeText("Time: 0", 3.375f, 14.25f);
    // For example, a record with mGoldMoves 12 shows "Moves for Gold: 12".
    mGoldText = makeText(formatString("Moves for Gold: %d", int(mBoardRecord->mGoldMoves)), 10.375f, 14.25f);
    mRootGroup->add(mHudGroup);
    mHudGroup->setVisible(!(mFlags & OPTION_HIDE_TIMER));
}

void GameBoard::addStaticQuad(const BoardPoint& position, const ref<IndirectShader>& shader, float textureExtent) {
    if (!shader) {
        return;
    }
    // Keying by shader merges every quad drawn with one shader into a single mesh; a null shader
    // adds nothing.
    appendMesh(mStaticMeshes[shader],
               makeSquareSpriteMesh(geom::tuple<float, 2>{{position.x, position.y}}, 1.0f, textureExtent));
}

// The group is rebuilt from the text plus one of the two pictures. A null shader keeps whatever
// shader that picture had before.
void GameBoard::setInfoPicture(const ref<IndirectShader>& shader, bool wholeTexture) {
    if (!mInfoGroup) {
        return;
    }
    mInfoGroup->clear();
    if (mInfoText && mInfoText->getPrimitive()) {
        mInfoGroup->add(mInfoText->getPrimitive());
    }
    ref<ISimple3DPrimitive> picture = wholeTexture ? mInfoSquarePicture : mInfoPicture;
    if (shader) {
        picture->setShader(shader);
    }
    picture->setDrawOrder(2000000);
    mInfoGroup->add(picture);
}

void GameBoard::setInfoText(const std::string& text) {
    if (mInfoText) {
        mInfoText->setText(text);
    }
}

void GameBoard::hideInfo() {
    if (mInfoGroup) {
        mInfoGroup->setVisible(false);
    }
    mInfoTypeCode = 0;
}

void GameBoard::showInfoPanel(bool notify) {
    if (mInfoGroup) {
        mInfoGroup->setVisible(true);
    }
    // Observers are told only when notify is set; the group itself is shown either way.
    if (notify) {
        mInfoShownObservers.notify();
    }
}

void GameBoard::setSlow(bool slow) {
    if (slow) {
        mFlags |= OPTION_SLOW;
    } else {
        mFlags &= ~OPTION_SLOW;
    }
    // Only the flag and the factor change here. The tick length and timing globals follow at the
    // next setUpdateTime, which this method does not call.
    mSpeedFactor = slow ? 4.0f : 1.0f;
}

void GameBoard::setHideTimer(bool hide) {
    if (hide) {
        mFlags |= OPTION_HIDE_TIMER;
    } else {
        mFlags &= ~OPTION_HIDE_TIMER;
    }
    // Without media, only the flag changes.
    if (mHudGroup) {
        mHudGroup->setVisible(!hide);
    }
}

void GameBoard::playSample(int mediaSound) {
    // Missing media, an index outside 0..COUNT−1 or an unloaded sound makes the call do nothing.
    if (!g_media || mediaSound < 0 || mediaSound >= MediaSound::COUNT || !g_media->mSounds[mediaSound]) {
        return;
    }
    // The returned channel is not kept.
    ref<engine::sound::IChannel> channel = g_media->mSounds[mediaSound]->play();
    (void)channel;
}

}  // namespace tovak::vantrel
