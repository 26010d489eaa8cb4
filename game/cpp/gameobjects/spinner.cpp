/*
 * Attaches a board rotator as a selectable wall. The base attach gives it no target and leaves the
 * allowed orientations alone. Directional subclasses use attachTo, which records the target and
 * registers it with the board. Selecting the rotator turns the board to the target, refreshes the
 * cursor and then selects the piece.
 */
#include "game/cpp/gameobjects/spinner.h"

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"

namespace tovak::vantrel {

Spinner::Spinner() : mTargetOrientation(orientation::none) {}
Spinner::~Spinner() {}

void Spinner::attach(GameBoard* board, const BoardPoint& position) {
    Wall::attach(board, position);
    mFlags |= SELECTABLE;
    mTargetOrientation = orientation::none;
}

void Spinner::attachTo(GameBoard* board, const BoardPoint& position, int target) {
    Wall::attach(board, position);
    mFlags |= SELECTABLE;
    mTargetOrientation = target;
    // Opens the rotation keys toward this target on the board.
    board->allowOrientation(target);
}

void Spinner::select() {
    GameBoard* board = mBoard;
    // An unattached rotator, or one whose target equals the board's orientation, does nothing and
    // is not selected.
    if (!board || mTargetOrientation == board->mOrientation) {
        return;
    }
    board->rotateTo(mTargetOrientation);
    // The cursor is updated right after the turn, so that its square follows the rotator's new
    // place.
    if (board->mCursor) {
        board->mCursor->update();
    }
    GameObject::select();
}

void Spinner::getHelpText() {
    mHelpText =
        "     Board Rotator   \n                     \n     Click on this   \n     red arrow to    \n"
        "rotate the whole     \nboard around.  The   \narrow points in the  \ndirection that will  \n"
        "be 'down' after the  \nrotation.            \n     You can also use\nthe W, A, and D      \n"
        "keys on the keyboard \nas well as the arrow \nkeys to spin boards  \nthat can rotate.     ";
}

}  // namespace tovak::vantrel
