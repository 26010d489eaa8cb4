/*
 * Implements the redirector mixin. init stores the arrow's heading and finds the GameObject this
 * mixin is part of by dynamic_cast. redirectStupids scans the pieces crossing that owner and asks
 * each heading-following piece with another heading to turn, requesting the redirect sound.
 */
#include "game/cpp/gameobjects/redirector.h"

#include "game/cpp/gameobjects/shadowobject.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

Redirector::Redirector() : mInternalHeading(orientation::none), mOwner(nullptr), mTriggered(false) {}
Redirector::~Redirector() {}

void Redirector::init(int heading) {
    mInternalHeading = heading;
    mOwner = dynamic_cast<GameObject*>(this);
    if (!mOwner) {
        throwClassCastException("GameObject");
    }
    mTriggered = false;
}

void Redirector::redirectStupids() {
    if (mInternalHeading == orientation::none) {
        TE_NOTREACHED("redirectStupids update on Redirector with no internal heading");
    }
    const bool was = mTriggered;
    mTriggered = false;
    forEachCrossingPiece(*mOwner, [&](GameObject* p) {
        if (!p->mStupidInfo.mFollowsRedirectors || p->mStupidInfo.mHeading == mInternalHeading) {
            return;
        }
        mTriggered = true;
        // Asks only if the previous scan found no such piece. mTriggered is still set, so the next
        // scan will not ask again.
        if (!was) {
            p->mStupidInfo.setNextHeading(mInternalHeading);
            mOwner->mBoard->mSoundRequests |= BoardSound::REDIRECT;
        }
    });
}

}  // namespace tovak::vantrel
