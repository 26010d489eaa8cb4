// TurnRightHiveButton (type code 5, "turn_right_hive_button"): the hive button
// that tells every bee to turn right; no move is counted.
#pragma once

#include "game/cpp/gameobjects/hivebutton.h"

namespace tovak::vantrel {

class TurnRightHiveButton : public HiveButton {
public:
    TurnRightHiveButton();
    ~TurnRightHiveButton() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
