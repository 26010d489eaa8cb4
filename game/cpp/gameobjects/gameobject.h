// GameObject: the root of every board piece.
//
// Writing a piece class (one .h/.cpp pair in game/cpp/gameobjects, one line in
// the type table of game/cpp/gameobjectlist/gameobjectlist.cpp):
//
// - Derive from the base the class tree names: GameObject for fixed pieces
//   drawn into the board's static mesh (walls, gravel), MediaObject for pieces
//   with a picture of their own, MobileObject for pieces that move,
//   FallingObject for pieces that fall; add the mixins (Item for pests,
//   HorizontallyDraggableObject / VerticallyDraggableObject /
//   CompletelyDraggableObject for drags). Construction takes no board; the
//   factory passes the colour or pair number where the class has one.
// - attach(board, position): call the base's attach first, then set your
//   levels (setLevels), flags (mFlags |= ...), colour, setCollidable, and
//   register your update phases with
//   board->addUpdatePhase<&Class::method>(Phase::KEY, this) (or a callback:
//   addUpdatePhase(key, this, callback)); the table of Phase in gameboard.h
//   tells what runs at each key. Every phase callback must first test
//   ON_BOARD (isOnBoard()): callbacks stay registered until the next reset,
//   also after detach.
// - getHelpText(): set mHelpText to the class's text (16 lines of 21
//   characters joined by "\n").
// - The other virtual operations below have root behaviours; override what
//   the class changes.
// - The board holds pieces through counting references in its table; a piece
//   holds its board through a plain pointer (mBoard), valid while the board
//   lives, so that board and pieces form no reference cycle.
// - asComboTile / asHiveItem put a piece into the board's combination-tile
//   and bee sets; applyCellName gives a piece the cell name it was built from
//   (bees read their first heading from it); onBoardBuilt runs once every
//   piece of a reset is attached. reportState adds per-kind fields to the
//   headless runner's output.
//
// Geometry: positions are in cells; two positions are the same, a piece is on
// a grid line and two pieces are one cell apart within 2^-10
// (GRID_EPSILON).
#pragma once

#include <cstdint>
#include <string>

#include "game/cpp/gameboard/board_geometry.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::vantrel {

class GameBoard;
class ComboTileRole;
class HiveItem;

// Life states of an item (mItemState).
constexpr int ITEM_DYING = 0;
constexpr int ITEM_DEAD = 1;
constexpr int ITEM_ALIVE = 2;

// The colour of every piece that is not an item.
constexpr int NO_COLOR = -2;
// The pass colour of every piece that lets nothing through.
constexpr int NO_PASS_COLOR = -100;

// A piece's heading and the eased picture angle that follows it.
class StupidObjectInfo {
public:
    virtual ~StupidObjectInfo() {}
    virtual void setNextHeading(int heading) { mNextHeading = heading; }

    int32_t mHeading = orientation::none;      // local direction 0..3, or 4
    int32_t mNextHeading = orientation::none;  // requested for the next heading update
    float mAngleFrom = 0.0f;                   // radians: start, current, end of the turn
    float mAngle = 0.0f;
    float mAngleTo = 0.0f;
    float mTurnStart = -100.0f;                // engine time the turn began
    bool mFollowsRedirectors = false;
};

// The screen direction in which a piece falls (2, down, for every piece).
class FallingObjectInfo {
public:
    virtual ~FallingObjectInfo() {}
    virtual void setFallDirection(int code) { mFallDirection = code; }

    int32_t mFallDirection = screen::down;
};

// Extra named values of a piece for the headless runner's output.
class StateReport {
public:
    virtual ~StateReport() {}
    virtual void field(const char* key, int64_t value) = 0;
    virtual void field(const char* key, double value) = 0;
    virtual void field(const char* key, bool value) = 0;
    virtual void field(const char* key, const std::string& value) = 0;
};

class GameObject : public SimpleIObject {
public:
    // mFlags bits.
    static constexpr uint32_t SELECTABLE = 0x1;
    static constexpr uint32_t SELECTED = 0x2;
    static constexpr uint32_t PUSHED = 0x4;
    static constexpr uint32_t ON_BOARD = 0x8;
    static constexpr uint32_t SHADOW = 0x10;
    static constexpr uint32_t ROTATES_WITH_BOARD = 0x20;
    static constexpr uint32_t FOCUSED = 0x80;
    static constexpr uint32_t TELEPORTING = 0x100;
    static constexpr uint32_t WAS_TELEPORTING = 0x200;
    static constexpr uint32_t MOBILE = 0x400;

    // The name of a flag bit ("ON_BOARD", ...); null for a bit without a name.
    static const char* flagName(uint32_t bit);

    GameObject();
    ~GameObject() override;

    // A new piece of the class of the type table for the code, with its
    // type code set; for a code without a class, WARN "unhandled game object
    // type: %d" and an empty reference (gameobjectlist.cpp).
    static ref<GameObject> create(int code);

    // The eighteen operations, in slot order.
    // Takes the board (not counted), sets the position, resets every field,
    // registers the phases 1 (updateHeading), 21 (clearFrameFlag) and 25
    // (noteTeleporting), then getHelpText.
    virtual void attach(GameBoard* board, const BoardPoint& position);
    // Leaves the board: drag and focus end, ON_BOARD clears, the piece leaves
    // every set and hood cell, its picture leaves the scene, its position
    // becomes (-100, -100); an item lowers the board's item count.
    virtual void detach();
    // A contact of the collision resolution pushes this piece in local
    // direction with the other's side level.
    virtual void onBump(GameObject* other, int direction, int level);
    virtual void updateHeading();
    virtual void clearFrameFlag();
    virtual void select();
    virtual void deselect();
    // Screen-direction form of isBlockedLocal.
    virtual bool isBlocked(int screenDirection, int level, bool report);
    // Does this piece stop mover, moving in local direction at level.
    virtual bool blocks(int level, int direction, GameObject* mover, bool report);
    virtual void fixupY();
    virtual void fixupX();
    // While the board is frozen: a dying item's death clock moves on with
    // the time.
    virtual void advanceTime(float now);
    virtual void setColor(int colour);
    virtual void onDying();
    virtual void takeFocus();
    virtual void dropFocus();
    virtual void getHelpText();
    virtual void showInfo();

    // Board-set membership and reset hooks (see the top of this file).
    virtual ComboTileRole* asComboTile() { return nullptr; }
    virtual HiveItem* asHiveItem() { return nullptr; }
    virtual void applyCellName(const std::string& name) { (void)name; }
    virtual void onBoardBuilt() {}
    virtual void reportState(StateReport& out) const { (void)out; }
    // A hive button's command reaches every bee (GameBoard::commandBees).
    virtual void addCommandBits(uint32_t bits) { mCommandBits |= bits; }

    // Non-virtual operations.
    // All five levels become level.
    void setLevels(int level) {
        for (int32_t& l : mLevels) {
            l = level;
        }
    }
    // The side levels [1..4] become the own level [0].
    void resetSideLevels() {
        for (int i = 1; i < 5; ++i) {
            mLevels[i] = mLevels[0];
        }
    }
    bool isCollidable() const;
    void setCollidable(bool collidable);
    void setType(int code);
    // Less than a cell apart along both axes.
    bool overlaps(const GameObject& other) const {
        return std::fabs(mPosition.x - other.mPosition.x) < 1.0f && std::fabs(mPosition.y - other.mPosition.y) < 1.0f;
    }
    bool passesOver(const GameObject& other) const;
    bool isInWay(const GameObject& mover, int direction) const;
    bool isBlockedLocal(int direction, int level, bool report);
    bool isBlockedLocal(int direction) { return isBlockedLocal(direction, mLevels[0], false); }
    bool isBlocked(int screenDirection) { return isBlocked(screenDirection, mLevels[0], false); }
    bool isOnBoard() const { return (mFlags & ON_BOARD) != 0; }
    bool hasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
    bool isItem() const { return mColor >= 0; }

    GameBoard* mBoard;  // not counted; null until attach
    int32_t mType;
    BoardPoint mPosition;
    BoardPoint mPrevPosition;
    uint32_t mFlags;
    // [0] own level, [1] side facing +y, [2] -y, [3] +x, [4] -x.
    int32_t mLevels[5];
    int32_t mIndex;
    StupidObjectInfo mStupidInfo;
    FallingObjectInfo mFallingInfo;
    int32_t mColor;
    int32_t mItemState;
    float mClock;
    float mClockStamp;
    float mBaseRotation;
    float mScale;
    bool mGonnaDieThisFrameFromKiller;
    bool mGonnaDieThisFrameFromColor;
    bool mMatchable;
    int32_t mPassColor;
    uint32_t mCommandBits;
    std::string mHelpText;

private:
    // Phase 25: while on the board, WAS_TELEPORTING follows TELEPORTING.
    void noteTeleporting();
};

// The root's help text, which every concrete class replaces.
extern const char* const EMPTY_HELP_TEXT;

// The two met during the last tick: they stand on one spot, or changed
// places along one axis while in one row or column before and after.
inline bool GameObject::passesOver(const GameObject& other) const {
    const float e = GRID_EPSILON;
    const BoardPoint& a = mPosition;
    const BoardPoint& b = other.mPosition;
    const BoardPoint& pa = mPrevPosition;
    const BoardPoint& pb = other.mPrevPosition;
    if (std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e) {
        return true;
    }
    if (std::fabs(a.x - b.x) < e && std::fabs(pa.x - pb.x) < e) {
        return (pa.y < pb.y && a.y > b.y) || (pa.y > pb.y && a.y < b.y);
    }
    if (std::fabs(a.y - b.y) < e && std::fabs(pa.y - pb.y) < e) {
        return (pa.x < pb.x && a.x > b.x) || (pa.x > pb.x && a.x < b.x);
    }
    return false;
}

// Two angles are equal when, the first brought into (second - 2pi, second],
// they differ by less than 2^-10.
bool anglesEqual(float a, float b);

}  // namespace tovak::vantrel
