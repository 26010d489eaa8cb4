// TurnAroundHiveButton (type code 6, "turn_around_hive_button"): the hive
// button that tells every bee to turn around; no move is counted.
#pragma once

#include "game/cpp/gameobjects/hivebutton.h"

namespace tovak::vantrel {

class TurnAroundHiveButton : public HiveButton {
public:
    TurnAroundHiveButton();
    ~TurnAroundHiveButton() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
