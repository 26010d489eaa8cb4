// NSpinner (type code 14, "n_spinner"): the board rotator that turns the board
// to orientation north.
#pragma once

#include "game/cpp/gameobjects/spinner.h"

namespace tovak::vantrel {

class NSpinner : public Spinner {
public:
    NSpinner();
    ~NSpinner() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
