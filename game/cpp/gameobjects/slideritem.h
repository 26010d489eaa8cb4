// SliderItem, the snail (type codes 142 to 149): a caterpillar the player
// sets going. A pull at a cell boundary takes one drag step, the snails'
// drag key 0x4 and the pull's direction as its heading; from the next tick
// it walks along the heading like a caterpillar, held or not, until it is
// stopped. Then checkStopped (phase 20, in place of the vertical grid stop)
// gives the key back and clears the heading, so that a snail, this one or
// another, can be pulled again. It never gives the key back merely because
// it stands on a grid line.
#pragma once

#include "game/cpp/gameobjects/completelydraggableobject.h"
#include "game/cpp/gameobjects/stupiditem.h"

namespace tovak::vantrel {

class SliderItem : public StupidItem, public CompletelyDraggableObject {
public:
    static constexpr int DRAG_KEY = 0x4;

    explicit SliderItem(int colour);
    ~SliderItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void detach() override;
    void updateAnimationFrame() override;
    bool isAnimated() override;
    void updateV() override;
    void updateH() override;
    bool dragStepH() override;
    bool dragStepV() override;
    void stopAtGridH() override;
    void stopAtGridV() override;

    void checkStopped();

protected:
    const PestKind& kind() const override;
};

}  // namespace tovak::vantrel
