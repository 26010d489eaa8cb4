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
    // checkColorMatch, inline in the phase callbacks, which run it for every
    // item twice a tick.
    [[gnu::always_inline]] void checkColorMatchHere();
    // The candidates of the colour rule: the collidable pieces in the
    // owner's hood but the owner itself, of its colour when that is an item
    // colour, none when its colour is not one; whether there is any.
    [[gnu::always_inline]] bool nearOfColour(Bitset::Word (&out)[Bitset::WORDS]) const;
    // Whether nearOfColour may find any (true for a colour above the item
    // colours, which nearOfColour answers): the same sets in registers, the
    // owner's bit taken out by mNotSelf. Most items have no neighbour of
    // their colour, and their checks end here.
    [[gnu::always_inline]] bool anyNearOfColour() const;
    // The owner's hood cell (see mHoodCell).
    [[gnu::always_inline]] const Bitset& hoodCell() const;
    // The rest of checkColorMatch once anyNearOfColour is true: the
    // candidates of nearOfColour, then matchAmong; out of line, so that the
    // checks that end before it need no stack of their own.
    [[gnu::noinline]] void matchNear();
    // The first partner among the candidates one cell apart, or crossed,
    // marks the owner.
    [[gnu::noinline]] void matchAmong(const Bitset& candidates);
    ref<engine::video::shader::ShaderParameter> mFrameParam;
    // The hood cell of the owner's board for the position mHoodAt (bit for
    // bit), as nearOfColour last looked it up; null until the first look-up
    // after attach.
    mutable BoardPoint mHoodAt;
    mutable const Bitset* mHoodCell;
    // Every bit but the owner's, for the index mNotSelfIndex (made again
    // when the owner's index differs; all bits for an index outside a set).
    mutable int32_t mNotSelfIndex;
    mutable Bitset::Word mNotSelf[Bitset::WORDS];
};

}  // namespace tovak::vantrel
