// WDraggableRedirector (type code 49): the DraggableRedirector
// whose arrow points west.
#pragma once

#include "game/cpp/gameobjects/draggableredirector.h"

namespace tovak::vantrel {

class WDraggableRedirector : public DraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::west);
    }
};

}  // namespace tovak::vantrel
