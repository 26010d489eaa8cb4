/*
 * Implements the mosquito as a MobileObject pest that never falls. Attach follows the shared pest
 * order without drag set-up, place adds a cosine bob before the base placement, and markToDie
 * switches to the kind's dying frame rate. Dying mosquitoes skip both movement updates.
 */
#include "game/cpp/gameobjects/pushoveritem.h"

#include <cmath>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"

namespace tovak::vantrel {

namespace {
const PestKind& kind() { return pestKind(118); }
}  // namespace

PushoverItem::PushoverItem(int colour) : Item(colour), mHoverStart(-999.0f) {}
PushoverItem::~PushoverItem() {}

void PushoverItem::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    pest::attachPicture(*this, board, position);
    attachItem();
    pest::applyKind(*this, kind());
    mHoverStart = -999.0f;
}

void PushoverItem::setColor(int colour) { pest::setColor(*this, kind(), colour); }

void PushoverItem::getHelpText() { mHelpText = kind().helpText; }

void PushoverItem::place() {
    if (!isOnBoard()) {
        return;
    }
    if (isAnimated() && !(mBoard->mFlags & OPTION_NO_ANIMATIONS)) {
        const float t = float(GameBoard::now());
        // The bob's start is set at the first animated placement, so its offset starts at 0.
        if (mHoverStart < 0.0f) {
            mHoverStart = t;
        }
        // The offset runs from 0 down to -0.04 and back, with a period of UPDATE_TIME / 0.05,
        // which is 20 updates.
        const float y = 0.02f * std::cos(TWO_PI_F * (t - mHoverStart) * 0.05f / UPDATE_TIME) - 0.02f;
        setOffset(0.0f, y);
    }
    MediaObject::place();
}

void PushoverItem::updateAnimationFrame() {
    if (!Item::mOwner) {
        return;
    }
    const int f = mFrame;
    // Frames 0 to 4 show pictures 0, 1, 2, 1, 0, and a dying mosquito shows 3, 4, 5, 4, 3.
    const int picture = f > 2 ? 4 - f : f;
    pest::showPicture(*this, kind(), picture + (isDyingForPicture() ? 3 : 0));
}

bool PushoverItem::isAnimated() {
    const bool teleporting = (mFlags & (TELEPORTING | WAS_TELEPORTING)) != 0;
    // It animates unless it is teleporting while not dying.
    return !(teleporting && mItemState != ITEM_DYING);
}

void PushoverItem::updateV() {
    if (mItemState != ITEM_DYING) {
        MobileObject::updateV();
    }
}

void PushoverItem::updateH() {
    if (mItemState != ITEM_DYING) {
        MobileObject::updateH();
    }
}

void PushoverItem::markToDie(bool fromColor) {
    // The rate changes only on the first transition from alive, so later calls leave it as it is.
    if (mItemState == ITEM_ALIVE) {
        mFrameRate = kind().dyingRate;
    }
    Item::markToDie(fromColor);
}

}  // namespace tovak::vantrel
