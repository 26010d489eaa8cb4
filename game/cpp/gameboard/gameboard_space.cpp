// GameBoard's spatial model: the hood, directions, rotation, colour
// permutation and counters.
#include <cmath>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

void GameBoard::addToHood(const GameObject* piece) { mHood.add(piece->mIndex, piece->mPosition); }

// Clears the footprint at mPrevPosition, not at mPosition. The hood keeps no positions, so this
// only undoes an add made at the position that is now the previous one.
void GameBoard::removeFromHood(const GameObject* piece) { mHood.remove(piece->mIndex, piece->mPrevPosition); }

// Every mobile piece leaves the hood at its previous position and joins it
// at its position.
void GameBoard::rehoodMobiles() {
    forEachIndex(mMobileSet, [this](int i) {
        const MobileObject* m = mMobiles[i];
        // Must run before savePreviousPositions copies mPosition into mPrevPosition. After that
        // copy, from and to would be equal and the hood would never follow the move.
        mHood.move(m->mIndex, m->mPrevPosition, m->mPosition);
    });
}

// The range check matters because removeEverywhere clears this bit in all 900 half cells. An index
// outside 0..CELLS-1 does nothing.
void GameBoard::removeFromHoodEverywhere(const GameObject* piece) {
    if (piece->mIndex >= 0 && piece->mIndex < CELLS) {
        mHood.removeEverywhere(piece->mIndex);
    }
}

// Rebuilds the hood from scratch at each object's current position. Null slots and pieces that are
// off the board get no cells.
void GameBoard::initHood() {
    TE_PROFILE_SECTION("GameBoard::initHood");
    mHood.clear();
    for (int i = 0; i < mObjectCount; ++i) {
        if (mObjects[i] && mObjects[i]->isOnBoard()) {
            addToHood(mObjects[i].get());
        }
    }
}

// Once the index is cleared from every kind set, no forEachIndex walk over those sets visits the
// piece.
void GameBoard::leaveKindSets(int index) {
    for (Bitset* set : kindSets()) {
        set->set(index, false);
    }
}

void GameBoard::getTouchingObjects(Bitset& out, const GameObject* piece) const {
    // The pieces of the hood that overlap it, the piece itself left out.
    const Bitset& near = getHood(piece->mPosition);
    // The hood set of the piece's own half cell gives only candidates; overlaps() decides. out is
    // emptied first so that no earlier result remains in it.
    out.clear();
    for (int i = near.findNext(0); i != -1; i = near.findNext(i + 1)) {
        const GameObject* p = mObjects[i].get();
        if (i != piece->mIndex && p && p->overlaps(*piece)) {
            out.set(i, true);
        }
    }
}

namespace {
// Screen directions 1..4 index table[0..3]; for example, findNorthDirection(2) returns T[1] = 1.
// Any other value logs a warning and yields orientation::none.
int lookup(int screenDirection, const int (&table)[4], const char* name) {
    if (screenDirection < 1 || screenDirection > 4) {
        TE_LOG(WARN)("Invalid direction in GameBoard::%s()", name);
        return orientation::none;
    }
    return table[screenDirection - 1];
}
}  // namespace

int GameBoard::findNorthDirection(int s) {
    static const int T[4] = {0, 1, 3, 2};
    return lookup(s, T, "findNorthDirection");
}
int GameBoard::findSouthDirection(int s) {
    static const int T[4] = {1, 0, 2, 3};
    return lookup(s, T, "findSouthDirection");
}
int GameBoard::findEastDirection(int s) {
    static const int T[4] = {2, 3, 0, 1};
    return lookup(s, T, "findEastDirection");
}
int GameBoard::findWestDirection(int s) {
    static const int T[4] = {3, 2, 1, 0};
    return lookup(s, T, "findWestDirection");
}

// The table is chosen by mOrientation. For example, with orientation 2 and screen direction 3,
// findEastDirection gives T[2] = 0.
int GameBoard::findLocalDirection(int screenDirection) const {
    switch (mOrientation) {
        case 0: return findNorthDirection(screenDirection);
        case 1: return findSouthDirection(screenDirection);
        case 2: return findEastDirection(screenDirection);
        case 3: return findWestDirection(screenDirection);
        default: TE_LOG(WARN)("Invalid orientation in GameBoard::findLocalDirection()"); return orientation::none;
    }
}

// The range check runs before the shift, so the shift amount is always 0..3. For example, mask
// 0b0101 allows orientations 0 and 2.
bool GameBoard::isOrientationAllowed(int o) const { return o >= 0 && o <= 3 && ((mAllowedOrientations >> o) & 1u); }

// mPendingOrientation is 4 whenever no turn is pending, so any target 0..3 passes that test. While
// a turn started this tick is running, only a lower target replaces it. The move is counted only
// after all checks pass.
void GameBoard::startRotation(int target, bool countMove) {
    if (target == mOrientation || (mRotating && !mRotationStartedThisTick) || target >= mPendingOrientation ||
        (mFlags & MODAL)) {
        return;
    }
    if (countMove) {
        addMove();
    }
    mPendingOrientation = target;
    mRotationStartAngle = orientationAngle(mOrientation);
    mRotationEndAngle = orientationAngle(target);
    mRotationStartTime = now();
    mRotating = mRotationStartedThisTick = true;
    if (!(mFlags & OPTION_MUTE)) {
        playSample(MediaSound::GRIND);
    }
}

float GameBoard::getBoardAngle() const {
    if (!mRotating) {
        return orientationAngle(mOrientation);
    }
    const float start = mRotationStartAngle, end = mRotationEndAngle;
    // s is the elapsed fraction of ROTATION_TIME, and a cosine ease is applied twice. For s =
    // 0.25, e1 = 0.146 and e2 = 0.052; for s = 0.5, both are 0.5.
    const float s = float(now() - mRotationStartTime) / ROTATION_TIME;
    const float e1 = (std::cos((1.0f - s) * PI_F) + 1.0f) * 0.5f;
    const float e2 = (std::cos((1.0f - e1) * PI_F) + 1.0f) * 0.5f;
    const float a = start + (end - start) * e2;
    const float d = std::fabs(start - end);
    // When the angles are more than a quarter turn apart, the sweep is mirrored and scaled to 2π −
    // d. For example, from 0 to 3π/2 the end value is −π/2.
    if (d > PI_F / 2.0f) {
        return start - (a - start) * (TWO_PI_F - d) / d;
    }
    return a;
}

void GameBoard::updateRotation() {
    // Resetting mPendingOrientation to 4 reopens startRotation to any target. Clearing the
    // listeners drops key events queued during the turn. With mRotating now false, getBoardAngle
    // returns the exact final angle.
    if (now() - mRotationStartTime > ROTATION_TIME) {
        mOrientation = mPendingOrientation;
        mRotating = false;
        mPendingOrientation = 4;
        clearListeners();
        if (mClickListener) {
            mClickListener->clear();
        }
    }
    const float a = getBoardAngle();
    forEachIndex(mTurningSet, [&](int i) { mTurning[i]->setTurnAngle(a); });
    setBoardTransform(a);
}

void GameBoard::handleRotationKeys() {
    struct KeyDirection {
        int listener;
        int screenDirection;
    };
    static const KeyDirection KEYS[6] = {
        {BoardInput::W, 2}, {BoardInput::UP_ARROW, 2}, {BoardInput::A, 4},
        {BoardInput::LEFT_ARROW, 4}, {BoardInput::D, 3}, {BoardInput::RIGHT_ARROW, 3},
    };
    // 4 means no key was pressed. Every queue is drained, even while input is ignored, so presses
    // do not linger. The last positive event, in KEYS order, wins.
    int target = 4;
    for (const KeyDirection& k : KEYS) {
        Listener* l = mListeners[k.listener].get();
        if (!l) {
            continue;
        }
        while (engine::input::InputEvent* e = l->popEvent()) {
            if (e->value > 0.0f && !(mFlags & MODAL) && !(mFlags & OPTION_IGNORE_KEYBOARD)) {
                target = findLocalDirection(k.screenDirection);
            }
        }
    }
    if (isDescriptionWaiting() || mNameEntryActive || target == mOrientation || target == 4 ||
        !isOrientationAllowed(target)) {
        return;
    }
    startRotation(target, true);
    if (mCursor) {
        mCursor->update();
    }
}

// Codes fall in blocks of 8: 24..31, 86..93, and eight blocks within 94..157. Within its block,
// the offset is remapped through mColourPermutation; for example, 105 has base 102 and offset 3.
// All other codes are returned unchanged.
int GameBoard::permutedTypeCode(int code) const {
    if (code >= 24 && code <= 31) {
        return 24 + mColourPermutation[code - 24];
    }
    if (code >= 86 && code <= 93) {
        return 86 + mColourPermutation[code - 86];
    }
    if (code >= 94 && code <= 157) {
        const int base = 94 + ((code - 94) / 8) * 8;
        return base + mColourPermutation[code - base];
    }
    return code;
}

void GameBoard::addMove() {
    mMoves += 1;
    if (mMovesText) {
        mMovesText->setText(formatString("Moves: %d", mMoves));
    }
}

// When the count reaches zero, the time is stamped; updateGameFrame declares victory 0.5 s after
// that stamp. A negative count is reported, and it does not set the time.
void GameBoard::checkItemsLeft() {
    if (mItemsLeft < 0) {
        TE_NOTREACHED("Fewer than zero items left in the simulation (%d)", mItemsLeft);
    }
    if (mItemsLeft == 0) {
        mLastItemTime = now();
    }
}

// The command bits are ORed into every bee's existing command bits; null slots are skipped.
void GameBoard::commandBees(uint32_t command) {
    forEachIndex(mBeeSet, [&](int i) {
        if (mObjects[i]) {
            mObjects[i]->addCommandBits(command);
        }
    });
}

}  // namespace tovak::vantrel
