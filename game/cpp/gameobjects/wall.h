// Wall (type code 1): fills its cell for good. Level 10000, collidable,
// SHADOW (no draggable tile may enter its cell); drawn as one quad of the
// board's static mesh.
#pragma once

#include "game/cpp/gameobjects/gameobject.h"

namespace tovak::vantrel {

class Wall : public GameObject {
public:
    Wall();
    ~Wall() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void getHelpText() override;
};

}  // namespace tovak::vantrel
