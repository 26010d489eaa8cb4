// EDraggableRedirector (type code 48): the DraggableRedirector
// whose arrow points east.
#pragma once

#include "game/cpp/gameobjects/draggableredirector.h"

namespace tovak::vantrel {

class EDraggableRedirector : public DraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::east);
    }
};

}  // namespace tovak::vantrel
