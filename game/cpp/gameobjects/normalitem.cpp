/*
 * Implements the ladybug. Attach follows the shared pest order with a horizontal-drag set-up and
 * registers updateSupport in the LADYBUG_SUPPORT phase. updateSupport records whether the piece is
 * blocked below on screen, canDragH refuses unless that record is set, and updateH drags when
 * canDragH allows and otherwise falls. A dying ladybug skips both movement updates and shows
 * picture 3.
 */
#include "game/cpp/gameobjects/normalitem.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"

namespace tovak::vantrel {

namespace {
const PestKind& kind() { return pestKind(102); }
}  // namespace

NormalItem::NormalItem(int colour) : Item(colour), mSupported(false) {}
NormalItem::~NormalItem() {}

void NormalItem::attach(GameBoard* board, const BoardPoint& position) {
    FallingObject::attach(board, position);
    pest::attachPicture(*this, board, position);
    attachH();
    setKeyMask(DRAG_KEY);
    attachItem();
    pest::applyKind(*this, kind());
    // A new ladybug cannot be dragged until its first support check has run.
    mSupported = false;
    board->addUpdatePhase<&NormalItem::updateSupport>(Phase::LADYBUG_SUPPORT, this);
}

void NormalItem::detach() {
    // Releases a held drag key before the base detach.
    if (hasKeyH()) {
        releaseKeyH();
    }
    FallingObject::detach();
}

void NormalItem::setColor(int colour) { pest::setColor(*this, kind(), colour); }

void NormalItem::getHelpText() { mHelpText = kind().helpText; }

void NormalItem::updateAnimationFrame() {
    if (!Item::mOwner) {
        return;
    }
    int picture;
    if (isDyingForPicture()) {
        picture = 3;
    } else {
        const int f = mFrame;
        // Folds frames 3 and 4 back onto 1 and 0, then shifts by two mod 3, so frames 0, 1, 2, 3,
        // 4 show pictures 2, 0, 1, 0, 2.
        picture = ((f < 3 ? f : 4 - f) + 2) % 3;
    }
    pest::showPicture(*this, kind(), picture);
}

bool NormalItem::isAnimated() {
    if (mFlags & (TELEPORTING | WAS_TELEPORTING)) {
        return false;
    }
    // Animates only while it moves across the vertical axis: it tests x velocity when vertical is
    // y, otherwise y velocity.
    return verticalIsY() ? mVelocity.x != 0.0f : mVelocity.y != 0.0f;
}

void NormalItem::updateSupport() {
    if (isOnBoard()) {
        // Tests the board-local direction that screen down maps to, so after a board rotation it
        // still tests the cell below on screen.
        mSupported = isBlockedLocal(mBoard->findLocalDirection(screen::down), mLevels[0], false);
    }
}

bool NormalItem::canDragH() {
    if (mItemState == ITEM_DYING || !mSupported) {
        return false;
    }
    return HorizontallyDraggableObject::canDragH();
}

void NormalItem::updateV() {
    if (mItemState != ITEM_DYING) {
        FallingObject::updateV();
    }
}

void NormalItem::updateH() {
    if (mItemState == ITEM_DYING) {
        return;
    }
    if (canDragH()) {
        dragMoveH();
    } else {
        FallingObject::updateH();
    }
}

}  // namespace tovak::vantrel
