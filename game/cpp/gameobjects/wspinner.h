// WSpinner (type code 17, "w_spinner"): the board rotator that turns the board
// to orientation west.
#pragma once

#include "game/cpp/gameobjects/spinner.h"

namespace tovak::vantrel {

class WSpinner : public Spinner {
public:
    WSpinner();
    ~WSpinner() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
