// ESpinner (type code 16, "e_spinner"): the board rotator that turns the board
// to orientation east.
#pragma once

#include "game/cpp/gameobjects/spinner.h"

namespace tovak::vantrel {

class ESpinner : public Spinner {
public:
    ESpinner();
    ~ESpinner() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
