// SUndraggableRedirector (type code 43): the UndraggableRedirector
// whose arrow points south.
#pragma once

#include "game/cpp/gameobjects/undraggableredirector.h"

namespace tovak::vantrel {

class SUndraggableRedirector : public UndraggableRedirector {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::south);
    }
};

}  // namespace tovak::vantrel
