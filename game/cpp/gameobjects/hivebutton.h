// HiveButton: a fixed button that steers every bee of the board at once.
// Pressing it (the cursor's select) shows its pressed picture, sends its
// command bits to every bee (GameBoard::commandBees; the bees act on them in
// their next tick), counts a move for the go-forward button and clicks;
// releasing it (deselect) shows the up picture again and clicks. It blocks
// every mover like a wall (level 10000) and keeps draggable tiles out of its
// cell (SHADOW).
//
// The four kinds (GoForwardHiveButton, TurnLeftHiveButton,
// TurnRightHiveButton, TurnAroundHiveButton) attach through init with their
// command and keep the catalogue's pressed picture of their kind; up and
// pressed pictures are shared by every button of a kind.
#pragma once

#include "game/cpp/gameobjects/mediaobject.h"

namespace tovak::vantrel {

class HiveButton : public MediaObject {
public:
    HiveButton();
    ~HiveButton() override;

    void init(GameBoard* board, const BoardPoint& position, int command);
    void select() override;
    void deselect() override;
    void getHelpText() override;

    int32_t mCommand;
    ref<engine::video::shader::IndirectShader> mPressedPicture;
    bool mCountsMove;

private:
    // The catalogue's up picture of the button's type code.
    ref<engine::video::shader::IndirectShader> upPicture() const;
    void playClick(int mediaSound) const;
};

}  // namespace tovak::vantrel
