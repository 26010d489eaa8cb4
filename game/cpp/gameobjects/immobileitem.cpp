/*
 * Ties the non-moving pest to the shared pest helpers, all reading one kind record: attach runs
 * the mobile base, then the picture, then the item rules, then the kind's settings, in that order.
 */
#include "game/cpp/gameobjects/immobileitem.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"

namespace tovak::vantrel {

namespace {
const PestKind& kind() { return pestKind(150); }
}  // namespace

ImmobileItem::ImmobileItem(int colour) : Item(colour) {}
ImmobileItem::~ImmobileItem() {}

void ImmobileItem::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    pest::attachPicture(*this, board, position);
    attachItem();
    pest::applyKind(*this, kind());
}

void ImmobileItem::setColor(int colour) { pest::setColor(*this, kind(), colour); }

void ImmobileItem::getHelpText() { mHelpText = kind().helpText; }

void ImmobileItem::updateAnimationFrame() {
    // Shows nothing until attachItem has set the owner.
    if (!Item::mOwner) {
        return;
    }
    pest::showPicture(*this, kind(), isDyingForPicture() ? 3 : mFrame);
}

}  // namespace tovak::vantrel
