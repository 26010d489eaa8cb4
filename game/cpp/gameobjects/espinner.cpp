/*
 * Attaches a Spinner with its heading fixed to east.
 */
#include "game/cpp/gameobjects/espinner.h"

namespace tovak::vantrel {

ESpinner::ESpinner() {}
ESpinner::~ESpinner() {}

void ESpinner::attach(GameBoard* board, const BoardPoint& position) { attachTo(board, position, orientation::east); }

}  // namespace tovak::vantrel
