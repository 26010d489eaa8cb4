// DraggableRedirector: A draggable redirector tile: draggable gravel with an arrow (the
// directional classes NDraggableRedirector .. WDraggableRedirector, type
// codes 46 to 49, give the arrow's heading). It turns the heading-following
// pests that cross it and is dragged like any draggable tile.
#pragma once

#include "game/cpp/gameobjects/draggableshadowblock.h"
#include "game/cpp/gameobjects/redirector.h"

namespace tovak::vantrel {

class DraggableRedirector : public DraggableShadowBlock, public Redirector {
public:
    DraggableRedirector();
    ~DraggableRedirector() override;

    void getHelpText() override;
    void checkShadowH() final;

protected:
    // The base attach, then the arrow.
    void attachArrow(GameBoard* board, const BoardPoint& position, int heading);
};

}  // namespace tovak::vantrel
