// Boulder, the rock (type code 18): a falling piece and nothing else. Level
// 120: it pushes every pest but the grub down and no pest can lift it.
#pragma once

#include "game/cpp/gameobjects/fallingobject.h"

namespace tovak::vantrel {

class Boulder : public FallingObject {
public:
    Boulder();
    ~Boulder() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void getHelpText() override;
};

}  // namespace tovak::vantrel
