/*
 * Makes a pest that falls while unsupported and takes all its settings from pest kind 110.
 * Attaching sets up falling, the picture and the item in that order. A dying item stops moving,
 * and its picture shows dying, resting or falling.
 */
#include "game/cpp/gameobjects/fallingitem.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"

namespace tovak::vantrel {

namespace {
const PestKind& kind() {
    // The kind is looked up once, on the first call, and the reference is kept for later calls.
    static const PestKind& k = pestKind(110);
    return k;
}
}  // namespace

FallingItem::FallingItem(int colour) : Item(colour) {}
FallingItem::~FallingItem() {}

void FallingItem::attach(GameBoard* board, const BoardPoint& position) {
    FallingObject::attach(board, position);
    pest::attachPicture(*this, board, position);
    attachItem();
    pest::applyKind(*this, kind());
}

void FallingItem::setColor(int colour) { pest::setColor(*this, kind(), colour); }

void FallingItem::getHelpText() { mHelpText = kind().helpText; }

void FallingItem::place() {
    MediaObject::place();
    // The qualified call runs this class's picture choice directly after placing.
    FallingItem::updateAnimationFrame();
}

void FallingItem::updateAnimationFrame() {
    // Before attach there is no board or owner to show a picture on.
    if (!mBoard || !mOwner) {
        return;
    }
    int picture;
    if (isDyingForPicture()) {
        // Picture 2 is shown while dying, 0 while blocked below and 1 while falling.
        picture = 2;
    } else {
        picture = isBlocked(screen::down) ? 0 : 1;
    }
    pest::showPicture(*this, kind(), picture);
}

void FallingItem::updateV() {
    // A dying item skips all movement for the tick.
    if (mItemState != ITEM_DYING) {
        FallingObject::updateV();
    }
}

void FallingItem::updateH() {
    if (mItemState != ITEM_DYING) {
        FallingObject::updateH();
    }
}

}  // namespace tovak::vantrel
