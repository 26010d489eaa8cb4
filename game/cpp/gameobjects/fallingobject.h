// FallingObject: a mobile piece with gravity. Along the screen's vertical
// axis it moves |GRAVITY| (0.125 cells) toward its fall direction (down on
// the screen) every tick, whatever its velocity; the board's vertical
// collision resolution stops it on what lies below. attach adds
// ROTATES_WITH_BOARD.
#pragma once

#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class FallingObject : public MobileObject {
public:
    FallingObject();
    ~FallingObject() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void updateV() override;
    void updateH() override;
};

}  // namespace tovak::vantrel
