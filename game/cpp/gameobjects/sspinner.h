// SSpinner (type code 15, "s_spinner"): the board rotator that turns the board
// to orientation south.
#pragma once

#include "game/cpp/gameobjects/spinner.h"

namespace tovak::vantrel {

class SSpinner : public Spinner {
public:
    SSpinner();
    ~SSpinner() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
};

}  // namespace tovak::vantrel
