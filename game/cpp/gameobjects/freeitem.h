// FreeItem, the ant (type codes 94 to 101): a pest that clings to walls and
// never falls, and that the player pulls along both screen axes, one cell a
// pull (drag key 0x2, shared with the ladybug). Its level is 70, 60 while
// the cursor holds it. Its heading is only the angle of its picture: each
// pull turns it toward the way it is pulled.
#pragma once

#include "game/cpp/gameobjects/completelydraggableobject.h"
#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class FreeItem : public MobileObject, public Item, public CompletelyDraggableObject {
public:
    static constexpr int DRAG_KEY = 0x2;
    static constexpr int LEVEL = 70;
    static constexpr int SELECTED_LEVEL = 60;

    explicit FreeItem(int colour);
    ~FreeItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void detach() override;
    void select() override;
    void deselect() override;
    void setColor(int colour) override;
    void getHelpText() override;
    void updateAnimationFrame() override;
    bool isAnimated() override;
    void updateV() override;
    void updateH() override;
    void markToDie(bool fromColor) override;
    bool canDragH() override;
    bool canDragV() override;
    bool dragStepH() override;
    bool dragStepV() override;
};

}  // namespace tovak::vantrel
