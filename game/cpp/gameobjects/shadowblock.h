// ShadowBlock, gravel (type code 19): a fixed floor tile that does nothing to
// the pieces crossing it. As a shadow tile it keeps draggable tiles out of
// its cell. It has no picture of its own: attach adds one quad of its
// picture to the board's static mesh. Not selectable.
//
// It is also the base of the fixed tiles that act: the colour-combination
// tiles and the fixed redirector and spinner tiles, which override
// checkShadowH.
#pragma once

#include "game/cpp/gameobjects/gameobject.h"
#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class ShadowBlock : public ShadowObject, public GameObject {
public:
    ShadowBlock();
    ~ShadowBlock() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void getHelpText() override;
};

}  // namespace tovak::vantrel
