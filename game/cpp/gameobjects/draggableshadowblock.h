// DraggableShadowBlock, draggable gravel (type code 20): a gravel tile the
// player drags along both axes, one cell a pull (drag key 0x8, shared by all
// draggable tiles). Pests walk over it; it is mobile but not collidable, so
// the collision resolution never moves it and no blocking test stops at it:
// it moves only while dragged.
//
// The tile rule: besides the drag test of CompletelyDraggableObject, a
// draggable tile is never dragged into a cell that holds another shadow
// piece (a tile, a wall, a board rotator, a magic wall, a hive button).
// It is the base of the draggable redirectors and spinner tiles, which add an
// arrow and its check.
#pragma once

#include "game/cpp/gameobjects/completelydraggableobject.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class DraggableShadowBlock : public ShadowObject, public MobileObject, public CompletelyDraggableObject {
public:
    static constexpr int DRAG_KEY = 0x8;

    DraggableShadowBlock();
    ~DraggableShadowBlock() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    // Ends a drag under way first.
    void detach() override;
    void getHelpText() override;
    void updateV() override;
    void updateH() override;
    bool canDragH() override;
    bool canDragV() override;

    // The tile rule toward the cursor's target: false when the next cell
    // along the axis of the pull holds another shadow piece.
    bool tileRuleAllows() const;
};

}  // namespace tovak::vantrel
