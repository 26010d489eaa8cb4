/*
 * Makes a gravel tile that is dragged along both axes. Each tick, updateV and updateH either pull
 * the tile, when the drag tests and the tile rule pass, or fall back to ordinary mobile motion.
 * detach returns any held drag key before the base detach.
 */
#include "game/cpp/gameobjects/draggableshadowblock.h"

#include <cmath>

#include "game/cpp/cursor/cursor.h"

namespace tovak::vantrel {

DraggableShadowBlock::DraggableShadowBlock() {}
DraggableShadowBlock::~DraggableShadowBlock() {}

void DraggableShadowBlock::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    ShadowObject::attach();
    // attachBoth sets key 1, so the tile's own key has to be set after it.
    attachBoth();
    attachPicture(board, position, tilePictureShader(*board, mType));
    setKeyMask(DRAG_KEY);
    mMobility = ALL_MOBILITY;
    HorizontallyDraggableObject::mNeedsAlignment = true;
    VerticallyDraggableObject::mNeedsAlignment = true;
}

void DraggableShadowBlock::detach() {
    // Releasing first returns a held key to the board's free set, which would otherwise stay taken
    // for every draggable tile.
    releaseKeys();
    MobileObject::detach();
}

void DraggableShadowBlock::getHelpText() {
    mHelpText =
        "     Draggable Gravel\n                     \n     This gravel tile\n     has a green     \n"
        "border, indicating it\ncan be dragged.      \n                     \nGravel tiles do      \n"
        "nothing other than to\nblock the movement of\ndraggable redirector \narrows and other     \n"
        "draggable gravel.    \n                     \n                     \n                     ";
}

void DraggableShadowBlock::updateV() {
    // A pull replaces the ordinary motion for that tick instead of adding to it.
    if (canDragV()) {
        dragMoveV();
    } else {
        MobileObject::updateV();
    }
}

void DraggableShadowBlock::updateH() {
    if (canDragH()) {
        dragMoveH();
    } else {
        MobileObject::updateH();
    }
}

bool DraggableShadowBlock::canDragH() { return CompletelyDraggableObject::canDragH() && tileRuleAllows(); }
bool DraggableShadowBlock::canDragV() { return CompletelyDraggableObject::canDragV() && tileRuleAllows(); }

// Uses the same axis choice as the pull, but with a strict comparison, so a tie is tested along y.
// With the tile at (3,3), the target at (6,3.2) and a shadow piece at (4,3), d is 0 and the y gap
// is 0, so the pull is refused. The tile itself gives d = 1 and never blocks.
bool DraggableShadowBlock::tileRuleAllows() const {
    const float e = GRID_EPSILON;
    const BoardPoint& p = mPosition;
    const BoardPoint& c = mBoard->mCursor->mTarget;
    const bool alongX = std::fabs(c.x - p.x) > std::fabs(c.y - p.y);
    const Bitset& near = mBoard->getHood(p);
    for (int i = near.findNext(0); i != -1; i = near.findNext(i + 1)) {
        const GameObject* q = mBoard->mObjects[i].get();
        // Only pieces with the SHADOW flag count, and empty slots are skipped.
        if (!q || !(q->mFlags & SHADOW)) {
            continue;
        }
        const BoardPoint& qp = q->mPosition;
        if (alongX) {
            const float d = c.x > p.x ? (p.x + 1.0f) - qp.x : (qp.x + 1.0f) - p.x;
            if (std::fabs(d) < e && std::fabs(p.y - qp.y) < 1.0f - e) {
                return false;
            }
        } else {
            const float d = c.y > p.y ? (p.y + 1.0f) - qp.y : (qp.y + 1.0f) - p.y;
            if (std::fabs(d) < e && std::fabs(p.x - qp.x) < 1.0f - e) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace tovak::vantrel
