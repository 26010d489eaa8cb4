/*
 * Attaches the caterpillar as a mobile piece with a pest picture and item state, then applies its
 * kind. The fixup phases set its blocking levels from the heading. Each update phase steps along
 * the heading when the heading lies on that phase's axis and otherwise falls back to ordinary
 * mobile movement.
 */
#include "game/cpp/gameobjects/stupiditem.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"

namespace tovak::vantrel {

StupidItem::StupidItem(int colour) : Item(colour), mLevelAlong(30), mLevelAcross(40), mLevelIdle(50) {}
StupidItem::~StupidItem() {}

const PestKind& StupidItem::kind() const { return pestKind(134); }

void StupidItem::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    pest::attachPicture(*this, board, position);
    attachItem();
    pest::applyKind(*this, kind());
    // Reset on every attach, so a piece attached again starts from 30, 40 and 50.
    mLevelAlong = 30;
    mLevelAcross = 40;
    mLevelIdle = 50;
}

void StupidItem::setColor(int colour) { pest::setColor(*this, kind(), colour); }

void StupidItem::getHelpText() { mHelpText = kind().helpText; }

void StupidItem::fixupY() {
    const int h = mStupidInfo.mHeading;
    // In fixupY, heading north (0) gives mLevelAlong, 30; east (2) gives mLevelAcross, 40; none
    // gives mLevelIdle, 50. fixupX swaps the two axes.
    setLevels(headingAlongY(h) ? mLevelAlong : headingAlongX(h) ? mLevelAcross : mLevelIdle);
}

void StupidItem::fixupX() {
    const int h = mStupidInfo.mHeading;
    setLevels(headingAlongX(h) ? mLevelAlong : headingAlongY(h) ? mLevelAcross : mLevelIdle);
}

void StupidItem::updateAnimationFrame() {
    if (!Item::mOwner) {
        return;
    }
    // A dying caterpillar shows picture 7.
    pest::showPicture(*this, kind(), isDyingForPicture() ? 7 : mFrame);
}

bool StupidItem::isAnimated() {
    return mStupidInfo.mHeading != orientation::none && !isTeleporting() && mItemState != ITEM_DYING;
}

void StupidItem::updateV() {
    if (mItemState == ITEM_DYING) {
        return;
    }
    // updateH passes the opposite axis flag, so each heading is stepped in exactly one phase. With
    // heading east, updateV takes the ordinary mobile update and updateH adds mSpeed.x to x.
    if (!stepAlongHeading(*this, mStupidInfo.mHeading, verticalIsY())) {
        MobileObject::updateV();
    }
}

void StupidItem::updateH() {
    if (mItemState == ITEM_DYING) {
        return;
    }
    if (!stepAlongHeading(*this, mStupidInfo.mHeading, !verticalIsY())) {
        MobileObject::updateH();
    }
}

}  // namespace tovak::vantrel
