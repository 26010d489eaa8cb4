// SDraggableRedirector (type code 47): the DraggableRedirector
// whose arrow points south.
#pragma once

#include "game/cpp/gameobjects/draggableredirector.h"

namespace tovak::vantrel {

class SDraggableRedirector : public DraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::south);
    }
};

}  // namespace tovak::vantrel
