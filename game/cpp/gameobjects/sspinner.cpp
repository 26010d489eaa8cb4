/*
 * Attaches the rotator with target south through Spinner::attachTo.
 */
#include "game/cpp/gameobjects/sspinner.h"

namespace tovak::vantrel {

SSpinner::SSpinner() {}
SSpinner::~SSpinner() {}

void SSpinner::attach(GameBoard* board, const BoardPoint& position) { attachTo(board, position, orientation::south); }

}  // namespace tovak::vantrel
