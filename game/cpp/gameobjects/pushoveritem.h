// PushoverItem, the mosquito (type codes 118 to 125): a pest that hovers,
// never falls and cannot be dragged; it moves only with the velocity a push
// gives it. Its picture bobs up and down once a second at normal speed
// while it animates.
#pragma once

#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class PushoverItem : public MobileObject, public Item {
public:
    explicit PushoverItem(int colour);
    ~PushoverItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void setColor(int colour) override;
    void getHelpText() override;
    // The hover bob, then the placement of every drawn piece.
    void place() override;
    void updateAnimationFrame() override;
    bool isAnimated() override;
    void updateV() override;
    void updateH() override;
    void markToDie(bool fromColor) override;

    // Engine time the bob started; negative until it starts.
    float mHoverStart;
};

}  // namespace tovak::vantrel
