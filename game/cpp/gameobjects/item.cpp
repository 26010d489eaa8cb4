/*
 * Runs a pest's colour matching and death through board phase callbacks that attachItem registers.
 * A match found by checkColorMatch marks this item and, through propagateMatch, every alive
 * same-coloured item chained one cell apart. startDying turns any mark into ITEM_DYING,
 * animateDying spins and swells the picture, and checkDeathOver detaches the item once
 * TWENTY_TICKS have passed since the mark. All state sits on the owning MediaObject reached
 * through mOwner, so attachItem must run before any other method.
 */
#include "game/cpp/gameobjects/item.h"

#include <cmath>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

using namespace engine::video::shader;

Item::Item(int initialColor)
    : mInitialColor(initialColor),
      mDeathTime(0.0f),
      mOwner(nullptr) {}
Item::~Item() {}

// Candidates are GameObjects; only those that also derive from Item give a non-null result.
Item* Item::itemOf(GameObject* piece) { return dynamic_cast<Item*>(piece); }

void Item::attachItem() {
    mDeathTime = 0.0f;
    // The cross-cast reaches the MediaObject of the same concrete piece; a piece with no
    // MediaObject base throws here.
    mOwner = dynamic_cast<MediaObject*>(this);
    if (!mOwner) {
        throwClassCastException("MediaObject");
    }
    MediaObject* o = mOwner;
    o->mColor = mInitialColor;
    o->mClock = 0.0f;
    o->mClockStamp = 0.0f;
    // mBoard is read straight away, so the pest's base attach must already have set it.
    GameBoard* board = o->mBoard;
    board->addUpdatePhase<&Item::earlyColorCheck>(Phase::EARLY_COLOR_CHECK, this);
    board->addUpdatePhase<&Item::lateCheck>(Phase::LATE_CHECK, this);
    board->addUpdatePhase<&Item::startDying>(Phase::START_DYING, this);
    board->addUpdatePhase<&Item::animateDying>(Phase::ANIMATE_DYING, this);
    o->mItemState = ITEM_ALIVE;
    o->mGonnaDieThisFrameFromKiller = false;
    o->mGonnaDieThisFrameFromColor = false;
    o->mMatchable = true;
}

void Item::checkColorMatch() {
    MediaObject* o = mOwner;
    // An item marked earlier in this tick is not checked again, which keeps every item to one mark
    // a tick.
    if (o->mItemState != ITEM_ALIVE || o->mGonnaDieThisFrameFromKiller || o->mGonnaDieThisFrameFromColor) {
        return;
    }
    // The colour rule's candidates, taken once before the walk.
    const Bitset candidates = o->mBoard->collidableNear(o->mPosition);
    for (int i = candidates.findNext(0); i != -1; i = candidates.findNext(i + 1)) {
        GameObject* p = o->mBoard->mObjects[i].get();
        if (!isColourPartner(p, false)) {
            continue;
        }
        // Adjacent now: this item dies, pulls in its chain, and the first match ends the walk.
        if (oneCellApart(o, p)) {
            markToDie(true);
            propagateMatch();
            return;
        }
        // Not adjacent, but the two may have passed each other within the tick; a crossing also
        // ends the walk.
        if (crossedMatch(p)) {
            return;
        }
    }
}

void Item::earlyColorCheck() {
    MediaObject* o = mOwner;
    // A colour of -1 never matches; the late check gives such an item its second chance after the
    // moves.
    if (o->isOnBoard() && o->mColor != -1 && o->mItemState == ITEM_ALIVE) {
        checkColorMatch();
    }
}

void Item::lateCheck() {
    MediaObject* o = mOwner;
    // A dying item skips matching here but is still tested for the end of its death.
    if (!o->isOnBoard() || o->mColor == -1 || o->mItemState == ITEM_DEAD) {
        return;
    }
    if (o->mItemState == ITEM_ALIVE) {
        checkColorMatch();
    }
    checkDeathOver();
}

void Item::markToDie(bool fromColor) {
    MediaObject* o = mOwner;
    if (o->mItemState != ITEM_ALIVE) {
        return;
    }
    // A second mark in one tick is a logic error; killers and the colour rule check the flags
    // first.
    if (o->mGonnaDieThisFrameFromColor) {
        TE_NOTREACHED("kill when mGonnaDieThisFrameFromColor");
    }
    if (o->mGonnaDieThisFrameFromKiller) {
        TE_NOTREACHED("kill when mGonnaDieThisFrameFromKiller");
    }
    if (fromColor) {
        o->mGonnaDieThisFrameFromColor = true;
    } else {
        o->mGonnaDieThisFrameFromKiller = true;
    }
    // Both clocks start at the board tick of the mark; animateDying and checkDeathOver measure the
    // death from mClock.
    o->mClock = float(o->mBoard->mClock);
    o->mClockStamp = float(o->mBoard->mClock);
}

bool Item::oneCellApart(const GameObject* a, const GameObject* b) {
    const float dx = std::fabs(a->mPosition.x - b->mPosition.x);
    const float dy = std::fabs(a->mPosition.y - b->mPosition.y);
    // Example: (3,5) and (4,5) give dx 1 and dy 0, so true; the diagonal (3,5) and (4,6) gives dx
    // 1 and dy 1, so false.
    return (std::fabs(dx - 1.0f) < GRID_EPSILON && dy < GRID_EPSILON) ||
           (std::fabs(dy - 1.0f) < GRID_EPSILON && dx < GRID_EPSILON);
}

bool Item::isColourPartner(GameObject* p, bool forPropagation) const {
    const MediaObject* o = mOwner;
    if (!p || p->mColor < 0 || p == o || p->mColor != o->mColor || p->mItemState != ITEM_ALIVE) {
        return false;
    }
    if (forPropagation) {
        // While spreading, any marked partner is skipped; since each item is marked before it
        // recurses, the recursion never returns to it and cannot loop between neighbours.
        return !p->mGonnaDieThisFrameFromKiller && !p->mGonnaDieThisFrameFromColor;
    }
    // A partner already marked by colour still counts; one marked by a
    // killer does not.
    return !p->mGonnaDieThisFrameFromKiller && p->mMatchable;
}

void Item::propagateMatch() {
    MediaObject* o = mOwner;
    GameBoard* board = o->mBoard;
    // The colour rule's candidates, taken once before the walk.
    const Bitset candidates = board->collidableNear(o->mPosition);
    for (int i = candidates.findNext(0); i != -1; i = candidates.findNext(i + 1)) {
        GameObject* p = board->mObjects[i].get();
        if (!isColourPartner(p, true) || !oneCellApart(o, p)) {
            continue;
        }
        Item* item = itemOf(p);
        if (!item) {
            continue;
        }
        item->markToDie(true);
        item->propagateMatch();
        // The sound is one bit, so a chain of many items still asks for it once.
        board->mSoundRequests |= BoardSound::GASP;
    }
}

bool Item::crossedMatch(GameObject* p) {
    MediaObject* o = mOwner;
    GameBoard* board = o->mBoard;
    const float e = GRID_EPSILON;
    const BoardPoint& a = o->mPosition;
    const BoardPoint& pa = o->mPrevPosition;
    const BoardPoint& b = p->mPosition;
    const BoardPoint& pb = p->mPrevPosition;
    const bool columnApart = std::fabs(std::fabs(pa.x - pb.x) - 1.0f) < e && std::fabs(std::fabs(a.x - b.x) - 1.0f) < e;
    const bool ySwapped = (pb.y > pa.y && b.y < a.y) || (pb.y < pa.y && b.y > a.y);
    // Example: this item moved from (2,4) to (2,5) and p from (3,5) to (3,4); both pairs of x are
    // one apart and their y order flipped, so both are set to y 4.5, side by side, and the board's
    // resolveY handles each.
    if (columnApart && ySwapped) {
        const float y = (pa.y + pb.y) / 2.0f;
        o->mPosition.y = y;
        p->mPosition.y = y;
        markToDie(true);
        propagateMatch();
        board->resolveY(o);
        board->resolveY(p);
        return true;
    }
    // The same test with the axes exchanged, for two items one row apart that passed each other
    // along x.
    const bool rowApart = std::fabs(std::fabs(pa.y - pb.y) - 1.0f) < e && std::fabs(std::fabs(a.y - b.y) - 1.0f) < e;
    const bool xSwapped = (pb.x > pa.x && b.x < a.x) || (pb.x < pa.x && b.x > a.x);
    if (rowApart && xSwapped) {
        const float x = (pa.x + pb.x) / 2.0f;
        o->mPosition.x = x;
        p->mPosition.x = x;
        markToDie(true);
        propagateMatch();
        board->resolveX(o);
        board->resolveX(p);
        return true;
    }
    return false;
}

void Item::startDying() {
    MediaObject* o = mOwner;
    // The flags stay set, so this runs again every tick until the item has
    // left the board: its levels are put back to 1000 after whatever a
    // heading fix-up made of them, and the dying time follows the current
    // tick length.
    if (!o->isOnBoard() || (!o->mGonnaDieThisFrameFromKiller && !o->mGonnaDieThisFrameFromColor)) {
        return;
    }
    o->mItemState = ITEM_DYING;
    // mDeathTime only scales the animation; checkDeathOver compares against TWENTY_TICKS directly.
    mDeathTime = TWENTY_TICKS;
    o->mFlags &= ~GameObject::SELECTABLE;
    if (o->mFlags & GameObject::SELECTED) {
        o->deselect();
    }
    o->setLevels(1000);
    o->resetSideLevels();
    o->onDying();
    o->updateAnimationFrame();
}

void Item::animateDying() {
    MediaObject* o = mOwner;
    if (!o->isOnBoard() || o->mItemState != ITEM_DYING) {
        return;
    }
    const float now = float(GameBoard::now());
    // The first half of the death gives p below 0, clamped to 0, so d is 0: no turn and scale 1.
    // Example: at three quarters, p is 0.5, d is 0.5, the rotation 3pi/4 and the scale 2; near the
    // end d nears 1, so the scale grows very large.
    float p = ((now - o->mClock) / mDeathTime - 0.5f) * 2.0f;
    if (p >= 1.0f) {
        p = 0.9999f;
    }
    if (p < 0.0f) {
        p = 0.0f;
    }
    const float d = (std::cos((1.0f - p) * PI_F) + 1.0f) / 2.0f;
    o->mBaseRotation = d * 3.0f * PI_F / 2.0f;
    o->mScale = 1.0f / (1.0f - d);
}

void Item::checkDeathOver() {
    MediaObject* o = mOwner;
    if (o->mItemState != ITEM_DYING) {
        return;
    }
    const float now = float(GameBoard::now());
    o->mClockStamp = now;
    // Once TWENTY_TICKS have passed since the mark, the item becomes ITEM_DEAD, leaves the board
    // and adds one pop request; lateCheck then skips it.
    if (now - o->mClock >= TWENTY_TICKS) {
        o->mItemState = ITEM_DEAD;
        GameBoard* board = o->mBoard;
        o->detach();
        board->mPopRequests += 1;
    }
}

bool Item::isDyingForPicture() const {
    const MediaObject* o = mOwner;
    return o->mItemState == ITEM_DYING || o->mGonnaDieThisFrameFromKiller || o->mGonnaDieThisFrameFromColor;
}

void Item::setFrameTexture(const ref<engine::video::ITexture>& texture) {
    // Does nothing before attachItem has set mOwner or when no texture is given.
    if (mOwner && texture) {
        mOwner->overrideTemplate(TemplateParam::OBJECT_TEXTURE,
                                 ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture.get()))));
    }
}

}  // namespace tovak::vantrel
