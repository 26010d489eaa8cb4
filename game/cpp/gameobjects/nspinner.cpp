/*
 * A Spinner attached with orientation north; the constructor and destructor add nothing.
 */
#include "game/cpp/gameobjects/nspinner.h"

namespace tovak::vantrel {

NSpinner::NSpinner() {}
NSpinner::~NSpinner() {}

void NSpinner::attach(GameBoard* board, const BoardPoint& position) { attachTo(board, position, orientation::north); }

}  // namespace tovak::vantrel
