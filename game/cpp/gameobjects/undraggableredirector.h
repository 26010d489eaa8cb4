// UndraggableRedirector: A fixed redirector tile: gravel with an arrow (the directional classes
// NUndraggableRedirector .. WUndraggableRedirector, type codes 42 to 45, give
// the arrow's heading). It turns the heading-following pests that cross it.
#pragma once

#include "game/cpp/gameobjects/shadowblock.h"
#include "game/cpp/gameobjects/redirector.h"

namespace tovak::vantrel {

class UndraggableRedirector : public ShadowBlock, public Redirector {
public:
    UndraggableRedirector();
    ~UndraggableRedirector() override;

    void getHelpText() override;
    void checkShadowH() final;

protected:
    // The base attach, then the arrow.
    void attachArrow(GameBoard* board, const BoardPoint& position, int heading);
};

}  // namespace tovak::vantrel
