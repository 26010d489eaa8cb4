// WUndraggableRedirector (type code 45): the UndraggableRedirector
// whose arrow points west.
#pragma once

#include "game/cpp/gameobjects/undraggableredirector.h"

namespace tovak::vantrel {

class WUndraggableRedirector : public UndraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::west);
    }
};

}  // namespace tovak::vantrel
