// GoForwardHiveButton (type code 3, "hive_button"): the hive button that tells
// every bee to go one cell forward; each press counts a move.
#pragma once

#include "game/cpp/gameobjects/hivebutton.h"

namespace tovak::vantrel {

class GoForwardHiveButton : public HiveButton {
public:
    GoForwardHiveButton();
    ~GoForwardHiveButton() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
