// NDraggableRedirector (type code 46): the DraggableRedirector
// whose arrow points north.
#pragma once

#include "game/cpp/gameobjects/draggableredirector.h"

namespace tovak::vantrel {

class NDraggableRedirector : public DraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::north);
    }
};

}  // namespace tovak::vantrel
