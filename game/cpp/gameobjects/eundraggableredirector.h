// EUndraggableRedirector (type code 44): the UndraggableRedirector
// whose arrow points east.
#pragma once

#include "game/cpp/gameobjects/undraggableredirector.h"

namespace tovak::vantrel {

class EUndraggableRedirector : public UndraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::east);
    }
};

}  // namespace tovak::vantrel
