// ImmobileItem, the grub (type codes 150 to 157): a pest that never moves.
// Its level 10000 is beyond every pest, rock and block, so nothing pushes
// it; it must be eliminated where it lies. Its three pictures cycle for as
// long as it lives.
#pragma once

#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class ImmobileItem : public MobileObject, public Item {
public:
    explicit ImmobileItem(int colour);
    ~ImmobileItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void setColor(int colour) override;
    void getHelpText() override;
    void updateAnimationFrame() override;
    bool isAnimated() override { return true; }
};

}  // namespace tovak::vantrel
