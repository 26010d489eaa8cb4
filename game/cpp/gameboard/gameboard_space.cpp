// GameBoard's spatial model: the hood, directions, rotation, colour
// permutation and counters.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

namespace {

struct Footprint {
    int x0, x1, y0, y1;
};

Footprint footprint(const BoardPoint& p, float r) {
    Footprint f;
    f.x0 = int(2 * p.x - 2 * r);
    f.x1 = int(2 * p.x + 2 * r + 2);
    f.y0 = int(2 * p.y - 2 * r);
    f.y1 = int(2 * p.y + 2 * r + 2);
    const int last = GameBoard::HOOD_SIZE - 1;
    f.x0 = f.x0 < 0 ? 0 : f.x0;
    f.y0 = f.y0 < 0 ? 0 : f.y0;
    f.x1 = f.x1 > last ? last : f.x1;
    f.y1 = f.y1 > last ? last : f.y1;
    return f;
}

// Positions far outside the board would overflow the integer conversion.
bool reasonable(const BoardPoint& p) { return std::fabs(p.x) < 1.0e6f && std::fabs(p.y) < 1.0e6f; }

}  // namespace

namespace {
// Sets or clears one index in every half cell of a footprint. A valid index
// lives in one word of every cell at one bit, found once.
void markFootprint(Bitset (&hood)[GameBoard::HOOD_SIZE][GameBoard::HOOD_SIZE], const Footprint& f, int index,
                   bool value) {
    if (index < 0 || index >= Bitset::N) {
        for (int x = f.x0; x <= f.x1; ++x) {
            for (int y = f.y0; y <= f.y1; ++y) {
                hood[x][y].set(index, value);
            }
        }
        return;
    }
    const int word = Bitset::wordOf(index);
    const Bitset::Word bit = Bitset::bitOf(index);
    const int rows = f.y1 - f.y0 + 1;
    for (int x = f.x0; x <= f.x1; ++x) {
        Bitset* column = &hood[x][f.y0];
        if (value) {
            for (int y = 0; y < rows; ++y) {
                column[y].mWords[word] |= bit;
            }
        } else {
            for (int y = 0; y < rows; ++y) {
                column[y].mWords[word] &= ~bit;
            }
        }
    }
}

// Clears (value false) or sets the index in the half cells of from that are
// not in but: markFootprint(from) where but is known to hold the index
// already (set) or to be set right after (clear).
void markFootprintBut(Bitset (&hood)[GameBoard::HOOD_SIZE][GameBoard::HOOD_SIZE], const Footprint& from,
                      const Footprint& but, int index, bool value) {
    const int word = Bitset::wordOf(index);
    const Bitset::Word bit = Bitset::bitOf(index);
    const Bitset::Word keep = value ? ~Bitset::Word(0) : ~bit;
    const Bitset::Word add = value ? bit : 0;
    auto mark = [&](int x, int y0, int y1) {
        Bitset* column = hood[x];
        for (int y = y0; y <= y1; ++y) {
            column[y].mWords[word] = (column[y].mWords[word] & keep) | add;
        }
    };
    // The columns of from that but lacks, whole; ix0..ix1 are the columns
    // both have (none when ix0 > ix1).
    const int ix0 = from.x0 > but.x0 ? from.x0 : but.x0;
    const int ix1 = from.x1 < but.x1 ? from.x1 : but.x1;
    for (int x = from.x0, end = ix0 - 1 < from.x1 ? ix0 - 1 : from.x1; x <= end; ++x) {
        mark(x, from.y0, from.y1);
    }
    for (int x = ix1 + 1 > from.x0 ? ix1 + 1 : from.x0; x <= from.x1; ++x) {
        mark(x, from.y0, from.y1);
    }
    // In the columns both have, the rows of from below and above but's.
    const int lowEnd = but.y0 - 1 < from.y1 ? but.y0 - 1 : from.y1;
    const int highStart = but.y1 + 1 > from.y0 ? but.y1 + 1 : from.y0;
    if (from.y0 <= lowEnd || highStart <= from.y1) {
        for (int x = ix0; x <= ix1; ++x) {
            mark(x, from.y0, lowEnd);
            mark(x, highStart, from.y1);
        }
    }
}

bool sameFootprint(const Footprint& a, const Footprint& b) {
    return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1;
}

bool sameFootprint(const Footprint& a, const GameBoard::HoodMark& b) {
    return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1;
}

GameBoard::HoodMark hoodMark(const Footprint& f, const BoardPoint& at) {
    return GameBoard::HoodMark{int8_t(f.x0), int8_t(f.x1), int8_t(f.y0), int8_t(f.y1), at};
}

bool samePoint(const BoardPoint& a, const BoardPoint& b) { return a.x == b.x && a.y == b.y; }

bool validIndex(int index) { return index >= 0 && index < GameBoard::CELLS; }
}  // namespace

void GameBoard::addToHood(const GameObject* piece) {
    if (!reasonable(piece->mPosition)) {
        return;
    }
    const Footprint f = footprint(piece->mPosition, mHoodRadius);
    markFootprint(mHood, f, piece->mIndex, true);
    if (validIndex(piece->mIndex)) {
        mHoodMarks[piece->mIndex] = hoodMark(f, piece->mPosition);
    }
}

void GameBoard::removeFromHood(const GameObject* piece) {
    if (!reasonable(piece->mPrevPosition)) {
        return;
    }
    markFootprint(mHood, footprint(piece->mPrevPosition, mHoodRadius), piece->mIndex, false);
    if (validIndex(piece->mIndex)) {
        mHoodMarks[piece->mIndex] = HoodMark();
    }
}

void GameBoard::rehood(const GameObject* piece) {
    // Clearing a footprint and setting the same one again leaves the index
    // set there: a piece that stays within its half cells only sets.
    const bool from = reasonable(piece->mPrevPosition);
    const bool to = reasonable(piece->mPosition);
    if (from && to && piece->mIndex >= 0 && piece->mIndex < Bitset::N) {
        const HoodMark& last = mHoodMarks[piece->mIndex];
        if (last.x0 >= 0 && samePoint(piece->mPrevPosition, piece->mPosition) && samePoint(piece->mPosition, last.at)) {
            // Standing where its cells were set: nothing to clear or set.
            return;
        }
        // A set mark holds the footprint of its position (the radius never
        // changes): a piece that left the position of its mark last tick
        // takes its before from the mark.
        HoodMark& mark = mHoodMarks[piece->mIndex];
        const Footprint before =
            last.x0 >= 0 && std::memcmp(&piece->mPrevPosition, &mark.at, sizeof(BoardPoint)) == 0
                ? Footprint{mark.x0, mark.x1, mark.y0, mark.y1}
                : footprint(piece->mPrevPosition, mHoodRadius);
        const Footprint after = footprint(piece->mPosition, mHoodRadius);
        if (!sameFootprint(before, after)) {
            if (sameFootprint(before, mark)) {
                // The cells of before hold the index: only the cells of one
                // footprint that the other lacks change.
                markFootprintBut(mHood, before, after, piece->mIndex, false);
                markFootprintBut(mHood, after, before, piece->mIndex, true);
                mark = hoodMark(after, piece->mPosition);
                return;
            }
            markFootprint(mHood, before, piece->mIndex, false);
        } else if (sameFootprint(after, mark)) {
            // Set there already: most pieces stand still most ticks.
            mark.at = piece->mPosition;
            return;
        }
        markFootprint(mHood, after, piece->mIndex, true);
        mark = hoodMark(after, piece->mPosition);
        return;
    }
    removeFromHood(piece);
    addToHood(piece);
}

void GameBoard::rehoodMobiles() {
    // A mobile standing where its cells were set, still since the tick
    // began, keeps them: the test of rehood's first return, made here on the
    // bits (a mark's position is never NaN, so equal bits are equal
    // positions, and a reasonable one), without the call. A mobile of the
    // set stands at its own index (addPiece puts the piece at index i in
    // slot i of mMobiles), so its mark is mHoodMarks[i].
    for (int w = 0; w < Bitset::WORDS; ++w) {
        for (Bitset::Word bits = mMobileSet.wordBelowN(w); bits; bits &= bits - 1) {
            const int i = w * Bitset::BITS + __builtin_ctzll(bits);
            const GameObject* piece = mMobiles[i];
            uint64_t at, before;
            std::memcpy(&at, &piece->mPosition, sizeof at);
            std::memcpy(&before, &piece->mPrevPosition, sizeof before);
            const HoodMark& mark = mHoodMarks[i];
            if (at == before && piece->mIndex == i && mark.x0 >= 0 &&
                std::memcmp(&piece->mPosition, &mark.at, sizeof(BoardPoint)) == 0) {
                continue;
            }
            rehood(piece);
        }
    }
}

void GameBoard::removeFromHoodEverywhere(const GameObject* piece) {
    if (piece->mIndex < 0 || piece->mIndex >= CELLS) {
        return;
    }
    for (auto& column : mHood) {
        for (Bitset& cell : column) {
            cell.set(piece->mIndex, false);
        }
    }
    mHoodMarks[piece->mIndex] = HoodMark();
}

void GameBoard::initHood() {
    TE_PROFILE_SECTION("GameBoard::initHood");
    for (auto& column : mHood) {
        for (Bitset& cell : column) {
            cell.clear();
        }
    }
    for (HoodMark& mark : mHoodMarks) {
        mark = HoodMark();
    }
    for (int i = 0; i < mObjectCount; ++i) {
        if (mObjects[i] && mObjects[i]->isOnBoard()) {
            addToHood(mObjects[i].get());
        }
    }
}

void GameBoard::getTouchingObjects(Bitset& out, const GameObject* piece) const {
    out = getHood(piece->mPosition);
    forEachIndex(out, [&](int i) {
        const GameObject* p = mObjects[i].get();
        if (!p || !p->overlaps(*piece)) {
            out.set(i, false);
        }
    });
    if (piece->mIndex >= 0 && piece->mIndex < CELLS) {
        out.set(piece->mIndex, false);
    }
}

namespace {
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

int GameBoard::findLocalDirectionChecked(int screenDirection) const {
    switch (mOrientation) {
        case 0: return findNorthDirection(screenDirection);
        case 1: return findSouthDirection(screenDirection);
        case 2: return findEastDirection(screenDirection);
        case 3: return findWestDirection(screenDirection);
        default: TE_LOG(WARN)("Invalid orientation in GameBoard::findLocalDirection()"); return orientation::none;
    }
}

bool GameBoard::isOrientationAllowed(int o) const { return o >= 0 && o <= 3 && ((mAllowedOrientations >> o) & 1u); }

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
    const float s = float(now() - mRotationStartTime) / ROTATION_TIME;
    const float e1 = (std::cos((1.0f - s) * PI_F) + 1.0f) * 0.5f;
    const float e2 = (std::cos((1.0f - e1) * PI_F) + 1.0f) * 0.5f;
    const float a = start + (end - start) * e2;
    const float d = std::fabs(start - end);
    if (d > PI_F / 2.0f) {
        return start - (a - start) * (TWO_PI_F - d) / d;
    }
    return a;
}

void GameBoard::updateRotation() {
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

void GameBoard::checkItemsLeft() {
    if (mItemsLeft < 0) {
        TE_NOTREACHED("Fewer than zero items left in the simulation (%d)", mItemsLeft);
    }
    if (mItemsLeft == 0) {
        mLastItemTime = now();
    }
}

void GameBoard::commandBees(uint32_t command) {
    forEachIndex(mBeeSet, [&](int i) {
        if (mObjects[i]) {
            mObjects[i]->addCommandBits(command);
        }
    });
}

}  // namespace tovak::vantrel
