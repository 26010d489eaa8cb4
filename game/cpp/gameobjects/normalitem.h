// NormalItem, the ladybug (type codes 102 to 109): a pest that falls when
// nothing supports it and that the player can pull sideways, one cell a
// pull, while it stands on something (drag key 0x2, shared with the ant).
// Phase 2 (updateSupport) takes its support before anything moves; canDragH
// asks it.
#pragma once

#include "game/cpp/gameobjects/fallingobject.h"
#include "game/cpp/gameobjects/horizontallydraggableobject.h"
#include "game/cpp/gameobjects/item.h"

namespace tovak::vantrel {

class NormalItem : public FallingObject, public Item, public HorizontallyDraggableObject {
public:
    static constexpr int DRAG_KEY = 0x2;

    explicit NormalItem(int colour);
    ~NormalItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void detach() override;
    void setColor(int colour) override;
    void getHelpText() override;
    void updateAnimationFrame() override;
    bool isAnimated() override;
    void updateV() override;
    void updateH() override;
    bool canDragH() override;

    void updateSupport();

    // Whether the piece stood on something at phase 2 of the tick (false
    // after attach).
    bool mSupported;
};

}  // namespace tovak::vantrel
