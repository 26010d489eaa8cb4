/*
 * Attaches a Spinner through attachTo, with the west orientation.
 */
#include "game/cpp/gameobjects/wspinner.h"

namespace tovak::vantrel {

WSpinner::WSpinner() {}
WSpinner::~WSpinner() {}

void WSpinner::attach(GameBoard* board, const BoardPoint& position) { attachTo(board, position, orientation::west); }

}  // namespace tovak::vantrel
