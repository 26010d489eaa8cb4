/*
 * Lets a floor tile turn the board when something crosses it. init records the arrow and finds the
 * owning piece. spinBoard scans the crossing pieces each check and asks the board to rotate only
 * on a scan that follows a scan with no crossing piece.
 */
#include "game/cpp/gameobjects/spinnertile.h"

#include "game/cpp/gameobjects/shadowobject.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

SpinnerTile::SpinnerTile() : mInternalHeading(orientation::none), mOwner(nullptr), mTriggered(false) {}
SpinnerTile::~SpinnerTile() {}

void SpinnerTile::init(int heading) {
    mInternalHeading = heading;
    mOwner = dynamic_cast<GameObject*>(this);
    if (!mOwner) {
        throwClassCastException("GameObject");
    }
    mTriggered = false;
}

void SpinnerTile::spinBoard() {
    if (mInternalHeading == orientation::none) {
        TE_NOTREACHED("spinBoard update on SpinnerTile with no internal heading");
    }
    // mTriggered is cleared first so that it stays false when nothing crosses. In a scan that
    // follows an empty scan, each crossing piece makes a request, and the board settles repeated
    // requests of one tick.
    const bool was = mTriggered;
    mTriggered = false;
    forEachCrossingPiece(*mOwner, [&](GameObject*) {
        if (!was) {
            mOwner->mBoard->startRotation(mInternalHeading, false);
        }
        mTriggered = true;
    });
}

}  // namespace tovak::vantrel
