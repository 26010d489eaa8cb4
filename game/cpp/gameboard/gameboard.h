// GameBoard: one board of 15 by 15 cells while it is played.
//
// Spatial model (gameboard_space.cpp): the table of pieces by board index
// with its kind sets, the half-cell neighbourhood grid (the hood) that tells
// which pieces are near a point, the orientation with its rotation, the
// direction tables, the colour permutation, the counters and the sound
// requests. Tick (gameboard_tick.cpp): at most one tick a frame, the ordered
// update phases 0 to 26 in which the board and every piece do their work, the
// collision fix-up with blocking levels, the victory timing. Play
// (gameboard.cpp, gameboard_play.cpp): building a board from its record,
// media, command keys, description dialog, pause, restart and abandon with
// their fades, the victory with its high-score list, the name entry and the
// completion entries reported to the observers.
//
// A board is always held through a counting reference (update keeps itself
// alive while it runs, so a finished-listener may release the board). Its
// pieces and its cursor hold it through plain pointers. Main thread only.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "engine/cpp/engine_util/input_multiplexer.h"
#include "engine/cpp/engine_util/simple_gui.h"
#include "engine/cpp/video/camera.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/entity.h"
#include "game/cpp/gameboard/bitset.h"
#include "game/cpp/gameboard/board_geometry.h"
#include "game/cpp/gameboard/board_timing.h"
#include "game/cpp/gameboard/hood.h"
#include "game/cpp/io/level_data.h"
#include "game/cpp/io/options.h"
#include "game/cpp/media/dialog.h"
#include "game/cpp/media/media_util.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::vantrel {

class GameObject;
class MediaObject;
class MobileObject;
class HiveItem;
class Item;
class TeleportEntrance;
class TeleportExit;
class Cursor;

using engine::input_multiplexer::Listener;

// What the board asks of a colour-combination tile (the tile class
// implements it and hands itself out through GameObject::asComboTile):
// when every tile of the board is primed, each burns, in index order.
class ComboTileRole {
public:
    virtual ~ComboTileRole() {}
    virtual bool isPrimed() const = 0;
    virtual void burnBabyBurn() = 0;
};

// Sound request bits of GameBoard::mSoundRequests.
struct BoardSound {
    enum t : uint32_t {
        BLOOP = 0x1,        // a brush recolours an item
        BUZZ = 0x2,         // a magic wall refuses a drag
        GASP = 0x4,         // an item is marked by the colour rule
        REDIRECT = 0x8,     // no sound
        GRIND = 0x10,
        RELEASE = 0x20,     // no sound
        ELECTRICITY = 0x40, // a teleport entrance takes an item
        TWANG = 0x80,       // a spider web catches an item
        ZAP = 0x100,        // a zapper or a combination tile kills
    };
    static constexpr uint32_t ALL = 0x1FF;
};

// The board's own input listeners, in creation order.
struct BoardInput {
    enum t : int {
        SPEED_UP_BUTTON = 0,  // pointer "button 1"
        LEFT_CTRL,
        ENTER,
        NUM_ENTER,
        W,
        UP_ARROW,
        A,
        LEFT_ARROW,
        D,
        RIGHT_ARROW,
        ESC,
        PAUSE,
        P,
        R,
        COUNT
    };
};

// mFadeState values.
struct FadeState {
    enum t : int { PLAYING = 0, RESTART_IN = 1, RESTART_OUT = 2, ABANDON_IN = 3, ABANDON_OUT = 4 };
};

// The update phases of a tick, by key. A tick runs the keys in ascending
// order (GameBoard::updateGameFrame); within a key the callbacks run in the
// order they were added: the board's own first (reset registers them before
// it builds the pieces), then the pieces' in board index order, which is the
// order they attach in, each piece's in the order it registers them. A
// piece's callbacks stay until the next reset and do nothing while the piece
// is off the board. The board's own phases walk their kind set in index
// order (forEachIndex).
//
//  key  registered by                     what runs
//   0   board                             savePreviousPositions: every mobile piece's
//                                         mPrevPosition becomes its mPosition
//   1   every piece (GameObject)          updateHeading
//   2   ladybugs (NormalItem)             updateSupport
//   3   board                             moveMobilesV: every mobile piece's updateV
//   4   teleport exits (TeleportExit)     updateCollidability
//   5   board                             globalFixupV: fixupAllY at orientation 0 and 1,
//                                         fixupAllX at 2 and 3
//   6   shadow pieces (ShadowObject)      checkShadowV
//   7   board                             checkComboTiles
//   8   items (Item)                      earlyColorCheck
//   9   mobile pieces (MobileObject)      normalizePosition
//  10   board                             moveMobilesH: every mobile piece's updateH
//  11   teleport exits                    updateCollidability
//  12   board                             globalFixupH: fixupAllX at orientation 0 and 1,
//                                         fixupAllY at 2 and 3
//  13   shadow pieces                     checkShadowH
//  14   board                             checkComboTiles
//  15   items                             lateCheck
//  16   mobile pieces                     normalizePosition
//  17   items                             startDying
//  18   mobile pieces                     updateVelocity
//  19   horizontally draggable pieces     stopAtGridH
//  20   vertically draggable pieces       stopAtGridV
//  21   every piece                       clearFrameFlag
//  22   board                             rehoodMobiles: every mobile piece leaves the hood
//                                         at mPrevPosition and joins it at mPosition
//  23   drawable pieces (MediaObject),    place; the combination tile's flash
//       combination tiles (ComboKiller)   (updateEffect)
//  24   items                             animateDying
//  25   every piece                       noteTeleporting: WAS_TELEPORTING follows TELEPORTING
//  26   board                             playQueuedSounds
struct Phase {
    enum Key : int {
        SAVE_PREVIOUS_POSITIONS = 0,
        HEADING = 1,
        LADYBUG_SUPPORT = 2,
        MOVE_V = 3,
        TELEPORT_COLLIDABILITY_V = 4,
        FIXUP_V = 5,
        SHADOW_V = 6,
        COMBO_TILES_V = 7,
        EARLY_COLOR_CHECK = 8,
        NORMALIZE_V = 9,
        MOVE_H = 10,
        TELEPORT_COLLIDABILITY_H = 11,
        FIXUP_H = 12,
        SHADOW_H = 13,
        COMBO_TILES_H = 14,
        LATE_CHECK = 15,
        NORMALIZE_H = 16,
        START_DYING = 17,
        VELOCITY = 18,
        STOP_AT_GRID_H = 19,
        STOP_AT_GRID_V = 20,
        CLEAR_FRAME_FLAG = 21,
        REHOOD = 22,
        PLACE = 23,
        ANIMATE_DYING = 24,
        NOTE_TELEPORTING = 25,
        PLAY_SOUNDS = 26,
    };
};

typedef boost::function<void()> PhaseCallback;
typedef observer::ObserverManager<boost::function<void()>> PhaseObservers;
typedef observer::ObserverManager<boost::function<void()>> BoardObservers;
typedef observer::ObserverManager<boost::function<void(const BoardCompletionEntry&)>> CompletionEntryObservers;

class GameBoard : public SimpleIObject {
public:
    static constexpr int SIZE = 15;
    static constexpr int CELLS = 225;
    static constexpr int HOOD_SIZE = Hood::SIZE;
    static constexpr uint32_t MODAL = OPTION_MODAL_WINDOW;
    static constexpr int TELEPORT_PAIRS = 10;
    static constexpr int COLOURS = 8;

    GameBoard();
    ~GameBoard() override;
    GameBoard(const GameBoard&) = delete;
    GameBoard& operator=(const GameBoard&) = delete;

    // --- For the Game, in the order it uses them.
    void initMedia();
    void setCompletionData(const CompletionData& completion, const CompletionData& gold);
    void updateCompletionData(const CompletionData& completion);
    void start(const ref<Board>& board, bool shuffleColours, bool showDescription);
    void reset(const ref<Board>& board, bool shuffleColours, bool showDescription, uint32_t flags);
    void update();
    void restart();
    void abandon();
    void togglePause();
    void setSlow(bool slow);
    void setHideTimer(bool hide);

    // --- Services for pieces.
    void addUpdatePhase(int key, const void* owner, const PhaseCallback& callback);
    // The same for a member function of the owner: the phase calls
    // (owner->*Method)() (a virtual one as such), the owner being the key.
    template <auto Method, class T>
    void addUpdatePhase(int key, T* owner) {
        updatePhase(key).addObserver(
            const_cast<void*>(static_cast<const void*>(owner)),
            [](void* context) { (static_cast<T*>(context)->*Method)(); }, static_cast<void*>(owner));
    }
    // The pieces near a position: the set of the hood's half cell it falls
    // in (an empty set off the grid).
    const Bitset& getHood(const BoardPoint& position) const { return mHood.at(position); }
    // The collidable pieces of that set, as they are now.
    Bitset collidableNear(const BoardPoint& position) const {
        Bitset near;
        near.intersect(getHood(position), mCollidableSet);
        return near;
    }
    const Hood& hood() const { return mHood; }
    void addToHood(const GameObject* piece);
    void removeFromHood(const GameObject* piece);
    void removeFromHoodEverywhere(const GameObject* piece);
    void initHood();
    // The pieces of the hood of the piece's position that overlap it, the
    // piece itself left out.
    void getTouchingObjects(Bitset& out, const GameObject* piece) const;
    // The local direction at screen side 1..4 under the orientation.
    int findLocalDirection(int screenDirection) const;
    static int findNorthDirection(int screenDirection);
    static int findSouthDirection(int screenDirection);
    static int findEastDirection(int screenDirection);
    static int findWestDirection(int screenDirection);
    bool isOrientationAllowed(int o) const;
    void startRotation(int target, bool countMove);
    void rotateTo(int target) { startRotation(target, true); }
    float getBoardAngle() const;
    void updateRotation();
    void handleRotationKeys();
    int permutedTypeCode(int code) const;
    int permutedColour(int i) const { return mColourPermutation[i & 7]; }
    void addMove();
    void checkItemsLeft();
    void commandBees(uint32_t command);
    void addStaticQuad(const BoardPoint& position, const ref<engine::video::shader::IndirectShader>& shader,
                       float textureExtent);
    void setInfoPicture(const ref<engine::video::shader::IndirectShader>& shader, bool wholeTexture);
    void setInfoText(const std::string& text);
    void hideInfo();
    void showInfoPanel(bool notify = true);
    bool isFrozen() const;
    void resolveY(GameObject* m);
    void resolveX(GameObject* m);
    // The group the pieces' pictures go into (it turns with the board).
    engine::video::EntityGroup* getPieceGroup() const { return mBoardGroup.get(); }
    // The engine's loop time (IEngine::getLastUpdateTime): the engine sets
    // it in its own update, so a tick and its pieces read one time.
    static double now() {
        return engine::gEngineInstance ? double(engine::gEngineInstance->getLastUpdateTime()) : 0.0;
    }
    // The board's angle of an orientation 0..3.
    static float orientationAngle(int o) {
        switch (o) {
            case 1: return 3.1415927f;
            case 2: return 1.5707964f;
            case 3: return 4.712389f;
            default: return 0.0f;
        }
    }

    // --- Tick (Part of update; public for tests and tools).
    void updateGameFrame();
    void setUpdateTime(float t);
    void holdClocks(double nowTime);
    void declareVictory();
    bool isFinishedNotified() const { return mFinishedNotified; }
    int findBCEPosInCDE() const;
    bool isNameTooWide(const std::string& text) const;
    float caretX() const;
    bool isDescriptionWaiting() const;

    // The phase map (a tick walks it in key order).
    const std::map<int, ref<PhaseObservers>>& updatePhases() const { return mUpdatePhases; }
    // A piece leaves the kind sets (GameObject::detach).
    void leaveKindSets(int index);
    // A board rotator allows the turn toward its orientation 0..3.
    void allowOrientation(int o) { mAllowedOrientations |= 1u << o; }

    // ===== The board's state as the pieces, the cursor, the Game, the
    // headless runner and tests read it; the pieces write their own parts
    // (the counters, sound requests, drag keys, teleporter tables).
    // Piece table and kind sets (the views of the sets' pieces are the
    // board's own).
    ref<GameObject> mObjects[CELLS];
    int mObjectCount;
    Bitset mDrawableSet, mCollidableSet, mMobileSet, mTurningSet, mComboTileSet, mBeeSet;
    // Orientation and rotation.
    int mOrientation;
    int mPendingOrientation;
    uint32_t mAllowedOrientations;
    bool mRotating;
    bool mRotationStartedThisTick;
    double mRotationStartTime;
    int mColourPermutation[8];
    // Counters and sound requests.
    int mItemsLeft;
    double mLastItemTime;
    int mMoves;
    int mTicks;
    uint32_t mSoundRequests;
    int mPopRequests;
    // Info panel.
    ref<engine::video::EntityGroup> mInfoGroup;
    ref<engine::video::ISimple3DPrimitive> mInfoPicture;
    int mInfoTypeCode;
    BoardObservers mInfoShownObservers;
    // Other members pieces use.
    ref<Cursor> mCursor;
    uint32_t mFlags;
    uint32_t mFreeDragKeys;
    // Kept by the teleporters; reset empties them. Per pair number: its exit
    // (a later exit of the number replaces an earlier one) and its entrances
    // in attach order.
    TeleportExit* mTeleportExits[TELEPORT_PAIRS];
    std::vector<TeleportEntrance*> mTeleportTables[TELEPORT_PAIRS];
    // Tick: the engine time up to which ticks are accounted, the speed factor.
    double mClock;
    float mSpeedFactor;
    bool mPaused;
    // Scene.
    ref<engine::video::ISimple3DVideoRoot> mVideoRoot;
    ref<engine::video::Camera> mCamera;
    ref<engine::video::EntityGroup> mRootGroup;
    ref<engine::video::EntityGroup> mHudGroup;
    ref<engine::video::ISimple3DPrimitive> mFader;
    ref<engine::video::shader::ShaderParameter> mFaderColour;
    ref<engine::simple_gui::TextPrimitive> mGoldText;
    // Play state.
    ref<Board> mBoardRecord;
    CompletionData mCompletionData;
    CompletionData mGoldCompletionData;
    int mFadeState;
    double mFadeStart;
    ref<TextDialog> mTextDialog;
    ref<BoardCompletionStatusDialog> mStatusDialog;
    double mDialogDismissTime;
    bool mVictoryDeclared;
    bool mFinished;
    int mHighScorePlace;
    bool mNameEntryActive;
    std::string mTypedName;
    float mNameLineY;

    BoardObservers mBoardFinishedObservers;
    CompletionEntryObservers mCompletionEntryObservers;

private:
    // The kind sets' pieces as their classes, by index.
    MediaObject* mDrawables[CELLS];
    MobileObject* mMobiles[CELLS];
    MediaObject* mTurning[CELLS];
    ComboTileRole* mComboTiles[CELLS];
    HiveItem* mBees[CELLS];
    Hood mHood;
    float mRotationStartAngle;
    float mRotationEndAngle;
    geom::matrix mTranslateToCentre;
    geom::matrix mTranslateFromCentre;
    geom::matrix mRotation;
    ref<engine::video::ISimple3DPrimitive> mInfoSquarePicture;
    ref<engine::simple_gui::TextPrimitive> mInfoText;
    MeshBatches mStaticMeshes;
    float mSpeedUpInput;
    std::map<int, ref<PhaseObservers>> mUpdatePhases;
    ref<engine::video::EntityGroup> mBoardGroup;
    ref<engine::simple_gui::TextPrimitive> mMovesText;
    ref<engine::simple_gui::TextPrimitive> mTimeText;
    ref<Listener> mListeners[BoardInput::COUNT];
    ref<Listener> mClickListener;
    std::optional<BoardCompletionEntry> mPendingEntry;
    ref<engine::video::ISimple3DPrimitive> mCaret;
    bool mFinishedNotified;

    // The list of phase key, made when the first observer comes.
    PhaseObservers& updatePhase(int key);
    // Every kind set.
    std::array<Bitset*, 6> kindSets() {
        return {&mDrawableSet, &mCollidableSet, &mMobileSet, &mTurningSet, &mComboTileSet, &mBeeSet};
    }
    void registerBoardPhases();
    void clearObjects();
    void shuffleColours();
    void createFader();
    void createInfoPanel();
    void buildStatusBar();
    void addPiece(const std::string& name, int code, const BoardPoint& position);
    void setBoardTransform(float angle);
    void setFaderAlpha(float alpha);
    void playSample(int mediaSound);
    void clearListeners();

    // Phases.
    void savePreviousPositions();
    void moveMobilesV();
    void moveMobilesH();
    void globalFixupV();
    void globalFixupH();
    template <bool alongY>
    void fixupAll();
    void checkComboTiles();
    void rehoodMobiles();
    void playQueuedSounds();

    // Frame steps.
    void handleCommandKeys();
    void readSpeedUpInputs();
    void handleDescriptionClicks(double nowTime);
    void handleVictoryInput(double nowTime);
    bool updateFade(double nowTime);  // true: the board is finished, stop
    void updateDialogFading(double nowTime);
    void ensureClickListener();
    void removeDialogs();
    void startNameEntry();
    void confirmName(bool showNewDialogs);
    void finishNameEntry();
    void refreshNameCell();
    void placeCaret();
    void showTextDialog(const std::string& text);
    void showStatusDialog();
};

// The name the last player entered; the placeholder until one is entered.
extern std::string gLastPlayerName;

}  // namespace tovak::vantrel
