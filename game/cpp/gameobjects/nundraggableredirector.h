// NUndraggableRedirector (type code 42): the UndraggableRedirector
// whose arrow points north.
#pragma once

#include "game/cpp/gameobjects/undraggableredirector.h"

namespace tovak::vantrel {

class NUndraggableRedirector : public UndraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::north);
    }
};

}  // namespace tovak::vantrel
