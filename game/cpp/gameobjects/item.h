// Item: the mixin of every pest. It carries the colour rule (an item exactly
// one cell from an alive item of its colour along a row or a column dies
// with it and with every same-coloured item chained to them) and the death
// of an item marked by a killer piece, and runs the death itself: a mark, the
// start of dying in the same tick (phase 17), a spinning and swelling
// animation (phase 24) and the removal after TWENTY_TICKS with one pop.
//
// A pest's attach calls attachItem after its base's attach and its picture.
// The item's state lives in its owner's GameObject members (mColor,
// mItemState, mClock, the gonna-die flags, mMatchable). Killers mark an item
// with markToDie(false) after checking that it is ITEM_ALIVE and unmarked.
#pragma once

#include <cstdint>

#include "engine/cpp/video/display.h"
#include "game/cpp/gameboard/bitset.h"
#include "game/cpp/gameobjects/mediaobject.h"

namespace tovak::vantrel {

class Item : public virtual IObject {
public:
    explicit Item(int initialColor);
    ~Item() override;

    // Slots, in order.
    virtual void markToDie(bool fromColor);
    virtual void checkColorMatch();

    void attachItem();
    void propagateMatch();
    bool crossedMatch(GameObject* other);
    void setFrameTexture(const ref<engine::video::ITexture>& texture);

    // Phase callbacks.
    void earlyColorCheck();
    void lateCheck();
    void startDying();
    void animateDying();
    void checkDeathOver();

    // Whether the owner counts as dying for its picture: ITEM_DYING or
    // marked in this tick.
    bool isDyingForPicture() const;

    int32_t mInitialColor;
    float mDeathTime;
    MediaObject* mOwner;  // not counted

private:
    // The Item of a candidate piece, or null.
    static Item* itemOf(GameObject* piece);
    bool isColourPartner(GameObject* p, bool forPropagation) const;
    static bool oneCellApart(const GameObject* a, const GameObject* b);
};

}  // namespace tovak::vantrel
