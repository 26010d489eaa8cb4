// FallingItem, the cockroach (type codes 110 to 117): a pest that falls
// whenever nothing holds it and is otherwise moved only by pushes. Its
// picture follows its support every time it is placed: the first while
// blocked toward the screen's bottom, the second while it falls.
#pragma once

#include "game/cpp/gameobjects/fallingobject.h"
#include "game/cpp/gameobjects/item.h"

namespace tovak::vantrel {

class FallingItem : public FallingObject, public Item {
public:
    explicit FallingItem(int colour);
    ~FallingItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void setColor(int colour) override;
    void getHelpText() override;
    void place() override;
    void updateAnimationFrame() override;
    void updateV() override;
    void updateH() override;
};

}  // namespace tovak::vantrel
