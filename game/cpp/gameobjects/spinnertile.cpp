#include "game/cpp/gameobjects/spinnertile.h"

#include "game/cpp/gameobjects/shadowobject.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

SpinnerTile::SpinnerTile() : mInternalHeading(orientation::none), mOwner(nullptr), mTriggered(false), mCrossingHint(-1) {}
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
    const bool was = mTriggered;
    mTriggered = false;
    // One crossing piece is enough: a second request for the same turn
    // changes nothing (startRotation settles on the first), so the scan only
    // asks whether there is any.
    if (anyCrossingPiece(*mOwner, mScanHood, mCrossingHint)) {
        if (!was) {
            mOwner->mBoard->startRotation(mInternalHeading, false);
        }
        mTriggered = true;
    }
}

}  // namespace tovak::vantrel
