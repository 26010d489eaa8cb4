// TurnLeftHiveButton (type code 4, "turn_left_hive_button"): the hive button
// that tells every bee to turn left; no move is counted.
#pragma once

#include "game/cpp/gameobjects/hivebutton.h"

namespace tovak::vantrel {

class TurnLeftHiveButton : public HiveButton {
public:
    TurnLeftHiveButton();
    ~TurnLeftHiveButton() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
