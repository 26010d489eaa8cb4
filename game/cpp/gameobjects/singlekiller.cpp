/*
 * The spider web attaches as a piece, as a shadow tile and with its catalogue picture. In its
 * horizontal check it kills the first live item that crosses it and then takes itself off the
 * board.
 */
#include "game/cpp/gameobjects/singlekiller.h"

#include "game/cpp/gameobjects/item.h"

namespace tovak::vantrel {

SingleKiller::SingleKiller() {}
SingleKiller::~SingleKiller() {}

void SingleKiller::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    ShadowObject::attach();
    // The shader is keyed by the web's own mType and is null when the catalogue has no entry for
    // it.
    attachPicture(board, position, tilePictureShader(*board, mType));
}

void SingleKiller::getHelpText() {
    mHelpText =
        "     Spiderweb       \n                     \n     If a pest is    \n     unfortunate     \n"
        "enough to end up in a\nspiderweb, it's game \nover for the pest.   \nEach spiderweb can   \n"
        "only eliminate one   \npest before it's used\nup, so don't waste   \nthem!  A spiderweb   \n"
        "doesn't care what    \ncolor or species of  \npest lands on it.    \n                     ";
}

void SingleKiller::checkShadowH() {
    forEachCrossingPiece([this](GameObject* p) {
        Item* item = dynamic_cast<Item*>(p);
        // Skipped are pieces with a negative colour, non-items, items that are not alive and items
        // already marked to die this frame by a killer or by colour, so the web is not spent on an
        // item that dies anyway.
        if (p->mColor < 0 || !item || p->mItemState != ITEM_ALIVE || p->mGonnaDieThisFrameFromKiller ||
            p->mGonnaDieThisFrameFromColor) {
            return;
        }
        // The sound is OR-ed in, so several requests of one tick merge into one bit.
        mBoard->mSoundRequests |= BoardSound::TWANG;
        item->markToDie(false);
        // Off the board the web passes over nothing more: the scan ends.
        detach();
    });
}

}  // namespace tovak::vantrel
