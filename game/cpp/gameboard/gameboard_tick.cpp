// GameBoard's tick: the frame update, the phases, the collision fix-up and
// the queued sounds.
#include <cmath>
#include <random>
#include <vector>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::vantrel {

namespace {
// Passes of one resolution before it gives up: every pass moves the piece
// out of one contact, so a real board needs a handful.
constexpr int RESOLVE_PASS_LIMIT = 256;
// Depth of the pushes passed along a row before they are cut off.
constexpr int RESOLVE_DEPTH_LIMIT = 256;
// Catch-up steps beyond which the clock jumps instead of stepping.
constexpr double CATCH_UP_JUMP = 1000.0;
}  // namespace

void GameBoard::setUpdateTime(float t) { setBoardUpdateTime(t); }

PhaseObservers& GameBoard::updatePhase(int key) {
    ref<PhaseObservers>& phase = mUpdatePhases[key];
    if (!phase) {
        phase = ref<PhaseObservers>(new PhaseObservers());
    }
    return *phase;
}

void GameBoard::addUpdatePhase(int key, const void* owner, const PhaseCallback& callback) {
    updatePhase(key).addObserver(const_cast<void*>(owner), callback);
}

// The board's nine phases (see the table of Phase), in this order.
void GameBoard::registerBoardPhases() {
    addUpdatePhase<&GameBoard::rehoodMobiles>(Phase::REHOOD, this);
    addUpdatePhase<&GameBoard::savePreviousPositions>(Phase::SAVE_PREVIOUS_POSITIONS, this);
    addUpdatePhase<&GameBoard::moveMobilesV>(Phase::MOVE_V, this);
    addUpdatePhase<&GameBoard::globalFixupV>(Phase::FIXUP_V, this);
    addUpdatePhase<&GameBoard::moveMobilesH>(Phase::MOVE_H, this);
    addUpdatePhase<&GameBoard::globalFixupH>(Phase::FIXUP_H, this);
    addUpdatePhase<&GameBoard::playQueuedSounds>(Phase::PLAY_SOUNDS, this);
    addUpdatePhase<&GameBoard::checkComboTiles>(Phase::COMBO_TILES_V, this);
    addUpdatePhase<&GameBoard::checkComboTiles>(Phase::COMBO_TILES_H, this);
}

bool GameBoard::isDescriptionWaiting() const { return mTextDialog && !mVictoryDeclared && mDialogDismissTime < 0.0; }

bool GameBoard::isFrozen() const {
    if (mFadeState == FadeState::RESTART_IN || mFadeState == FadeState::ABANDON_IN) {
        return true;
    }
    if (mPaused || mRotating || (mFlags & MODAL)) {
        return true;
    }
    if (mTextDialog || mStatusDialog) {
        if (mDialogDismissTime < 0.0 || now() - mDialogDismissTime < 0.5) {
            return true;
        }
    }
    return false;
}

void GameBoard::holdClocks(double nowTime) {
    forEachIndex(mDrawableSet, [&](int i) { mDrawables[i]->advanceTime(float(nowTime)); });
    mClock = nowTime - UPDATE_TIME;
}

void GameBoard::readSpeedUpInputs() {
    if (Listener* l = mListeners[BoardInput::SPEED_UP_BUTTON].get()) {
        while (engine::input::InputEvent* e = l->popEvent()) {
            mSpeedUpInput = e->value;
        }
    }
    if (Listener* l = mListeners[BoardInput::LEFT_CTRL].get()) {
        while (engine::input::InputEvent* e = l->popEvent()) {
            if (!(mFlags & OPTION_IGNORE_KEYBOARD)) {
                mSpeedUpInput = e->value;
            }
        }
    }
}

void GameBoard::update() {
    TE_PROFILE_SECTION("GameBoard::update");
    // A listener of the finished notification may release the board: it
    // stays alive until this frame is over.
    ref<GameBoard> keepAlive(this);
    const double nowTime = now();

    handleCommandKeys();
    readSpeedUpInputs();
    handleDescriptionClicks(nowTime);
    handleVictoryInput(nowTime);
    if (updateFade(nowTime)) {
        if (!mFinishedNotified) {
            mFinishedNotified = true;
            mBoardFinishedObservers.notify();
        }
        return;
    }
    updateDialogFading(nowTime);

    if (!isFrozen()) {
        if (mClock + UPDATE_TIME < nowTime) {
            updateGameFrame();
            mClock += UPDATE_TIME;
        }
        // The clock never runs more than one tick behind; a long stall jumps.
        const double behind = (nowTime - mClock) / UPDATE_TIME;
        if (behind > CATCH_UP_JUMP) {
            mClock += std::floor(behind - 2.0) * double(UPDATE_TIME);
        }
        while (mClock + UPDATE_TIME < nowTime) {
            mClock += UPDATE_TIME;
        }
        if (mCursor) {
            mCursor->update();
        }
    } else {
        holdClocks(nowTime);
    }
    forEachIndex(mDrawableSet, [this](int i) { mDrawables[i]->updateVisual(); });
    if (mRotating) {
        updateRotation();
    }
    if (!mRotating && !(mFlags & MODAL)) {
        handleRotationKeys();
    }
}

void GameBoard::updateGameFrame() {
    TE_PROFILE_SECTION("GameBoard::updateGameFrame");
    mTicks += 1;
    // The seconds change every twentieth tick.
    if (mTimeText && mTicks % 20 == 0) {
        mTimeText->setText(formatString("Time: %d", mTicks / 20));
    }
    // Only a reset empties the map, never a phase.
    for (auto& phase : mUpdatePhases) {
        phase.second->notify();
    }
    setUpdateTime((mSpeedUpInput > 0.0f ? SPEED_UP_UPDATE_TIME : NORMAL_UPDATE_TIME) * mSpeedFactor);
    const double nowTime = now();
    if (mLastItemTime >= 0.0 && nowTime - mLastItemTime >= 0.5 && !mFinished && !mVictoryDeclared &&
        mFadeState == FadeState::PLAYING) {
        declareVictory();
    }
    mRotationStartedThisTick = false;
}

void GameBoard::savePreviousPositions() {
    forEachIndex(mMobileSet, [this](int i) { mMobiles[i]->mPrevPosition = mMobiles[i]->mPosition; });
}

// A move may take a piece off the board (and out of the set): the walk
// leaves it.
void GameBoard::moveMobilesV() {
    forEachIndex(mMobileSet, [this](int i) {
        if (mMobiles[i]->isOnBoard()) {
            mMobiles[i]->updateV();
        }
    });
}

void GameBoard::moveMobilesH() {
    forEachIndex(mMobileSet, [this](int i) {
        if (mMobiles[i]->isOnBoard()) {
            mMobiles[i]->updateH();
        }
    });
}

void GameBoard::globalFixupV() {
    switch (mOrientation) {
        case 0:
        case 1: fixupAll<true>(); break;
        case 2:
        case 3: fixupAll<false>(); break;
        default: TE_NOTREACHED("Invalid orientation in update_GLOBAL_FIXUP_V");
    }
}

void GameBoard::globalFixupH() {
    switch (mOrientation) {
        case 0:
        case 1: fixupAll<false>(); break;
        case 2:
        case 3: fixupAll<true>(); break;
        default: TE_NOTREACHED("Invalid orientation in update_GLOBAL_FIXUP_H");
    }
}

namespace {

// The collision resolution along one axis: resolveY (alongY) or resolveX.
// Along y a piece's coordinate is its y, its high side the one facing north
// (mLevels[1]) and its low side the one facing south (mLevels[2]); along x
// they are x, east (mLevels[3]) and west (mLevels[4]). A contact pushes the
// upper (eastern) piece north (east) and the lower (western) one south
// (west).
template <bool alongY>
class AxisResolver {
public:
    explicit AxisResolver(GameBoard& board) : mBoard(board) {}

    // Moves m out of the pieces it touches and passes its strength on to
    // the weaker pieces it leans against.
    void resolve(GameObject* m) {
        // 1. Only a moving piece on the board, near it.
        if (!m->isOnBoard() || !m->hasFlag(GameObject::MOBILE)) {
            return;
        }
        const BoardPoint& at = m->mPosition;
        if (!(at.x >= -1.0f && at.x <= 16.0f && at.y >= -1.0f && at.y <= 16.0f)) {
            return;
        }
        if (mDepth >= RESOLVE_DEPTH_LIMIT) {
            warnOnce("push chain cut off", m);
            return;
        }
        ++mDepth;
        // 2.
        m->mFlags |= GameObject::PUSHED;
        Contact last;
        // 3. Each pass gives way to the first piece that pushes m and looks
        // again from where m then stands.
        Bitset touching;
        bool settled = false;
        for (int pass = 0; pass < RESOLVE_PASS_LIMIT && !settled; ++pass) {
            mBoard.getTouchingObjects(touching, m);
            touching.intersect(touching, mBoard.mCollidableSet);
            settled = !giveWay(m, touching, last);
        }
        if (settled) {
            // 4. and 5.
            passStrengthOn(m, touching);
        } else {
            warnOnce("no rest within the pass limit", m);
        }
        // 6.
        if (last.piece) {
            m->onBump(last.piece, last.direction, last.level);
        }
        --mDepth;
    }

private:
    // The piece m gave way to last: the direction in which it pushed m and
    // its side level facing m.
    struct Contact {
        GameObject* piece = nullptr;
        int direction = orientation::none;
        int level = 0;
    };

    static float& coordinate(GameObject* p) { return alongY ? p->mPosition.y : p->mPosition.x; }
    static int& high(GameObject* p) { return alongY ? p->mLevels[1] : p->mLevels[3]; }
    static int& low(GameObject* p) { return alongY ? p->mLevels[2] : p->mLevels[4]; }
    static constexpr int HIGH_DIRECTION = alongY ? orientation::north : orientation::east;
    static constexpr int LOW_DIRECTION = alongY ? orientation::south : orientation::west;

    // Step 3 once: the first touching piece (index order, pass colour
    // aside) that m is not stronger than moves m; whether one did.
    bool giveWay(GameObject* m, const Bitset& touching, Contact& last) {
        for (int i = touching.findNext(0); i != -1; i = touching.findNext(i + 1)) {
            GameObject* p = mBoard.mObjects[i].get();
            if (p->mPassColor == m->mColor) {
                continue;
            }
            float& my = coordinate(m);
            const float py = coordinate(p);
            if (my <= py && high(m) <= low(p)) {
                // m below p: equal strengths share the overlap, else m goes
                // flush below p and takes over p's strength.
                if (high(m) == low(p)) {
                    high(m) = low(m) = high(m) + 1;
                    my -= (1.0f - std::fabs(my - py)) * 0.5f;
                } else {
                    my = py - 1.0f;
                    low(m) = low(p);
                }
                p->onBump(m, HIGH_DIRECTION, high(m));
                last = Contact{p, LOW_DIRECTION, low(p)};
                return true;
            }
            if (py < my && low(m) <= high(p)) {
                // m above p.
                if (low(m) == high(p)) {
                    low(m) = high(m) = low(m) + 1;
                    my += (1.0f - std::fabs(my - py)) * 0.5f;
                } else {
                    my = py + 1.0f;
                    high(m) = high(p);
                }
                p->onBump(m, LOW_DIRECTION, low(m));
                last = Contact{p, HIGH_DIRECTION, high(p)};
                return true;
            }
        }
        return false;
    }

    // Steps 4 and 5: every weaker piece m touches takes m's side level
    // facing it, and then each of them, in index order, is resolved in turn.
    void passStrengthOn(GameObject* m, const Bitset& touching) {
        Bitset weaker;
        for (int i = touching.findNext(0); i != -1; i = touching.findNext(i + 1)) {
            GameObject* q = mBoard.mObjects[i].get();
            if (coordinate(q) >= coordinate(m) && low(q) < high(m)) {
                high(q) = high(m);
                weaker.set(i, true);
            } else if (coordinate(q) < coordinate(m) && high(q) < low(m)) {
                low(q) = low(m);
                weaker.set(i, true);
            }
        }
        for (int i = weaker.findNext(0); i != -1; i = weaker.findNext(i + 1)) {
            GameObject* q = mBoard.mObjects[i].get();
            if (!dynamic_cast<MobileObject*>(q)) {
                TE_ASSERT(!"weakling != 0");
                continue;
            }
            resolve(q);
        }
    }

    void warnOnce(const char* what, const GameObject* m) {
        if (!mWarned) {
            mWarned = true;
            TE_LOG(WARN)("%s piece %d: %s", alongY ? "resolveY" : "resolveX", int(m->mIndex), what);
        }
    }

    GameBoard& mBoard;
    int mDepth = 0;
    bool mWarned = false;
};

}  // namespace

void GameBoard::resolveY(GameObject* m) { AxisResolver<true>(*this).resolve(m); }

void GameBoard::resolveX(GameObject* m) { AxisResolver<false>(*this).resolve(m); }

// Fix-up pass along y (alongY) or x: the moving collidable pieces' fix-up
// and side levels, the resolution of each, then PUSHED cleared.
template <bool alongY>
void GameBoard::fixupAll() {
    Bitset s;
    s.intersect(mCollidableSet, mMobileSet);
    forEachIndex(s, [this](int i) {
        if constexpr (alongY) {
            mObjects[i]->fixupY();
        } else {
            mObjects[i]->fixupX();
        }
        mObjects[i]->resetSideLevels();
    });
    forEachIndex(s, [this](int i) { AxisResolver<alongY>(*this).resolve(mObjects[i].get()); });
    forEachIndex(s, [this](int i) { mObjects[i]->mFlags &= ~GameObject::PUSHED; });
}

void GameBoard::checkComboTiles() {
    if (!mComboTileSet.any()) {
        return;
    }
    bool allPrimed = true;
    forEachIndex(mComboTileSet, [&](int i) { allPrimed = allPrimed && mComboTiles[i]->isPrimed(); });
    if (allPrimed) {
        forEachIndex(mComboTileSet, [&](int i) { mComboTiles[i]->burnBabyBurn(); });
    }
}

void GameBoard::playQueuedSounds() {
    static std::mt19937 generator{uint32_t(sampleTsc())};
    if (!(mFlags & OPTION_MUTE)) {
        if (mSoundRequests & BoardSound::BLOOP) {
            playSample(MediaSound::BLOOP);
        }
        if (mSoundRequests & BoardSound::BUZZ) {
            playSample(MediaSound::BUZZ);
        }
        if (mPopRequests > 0) {
            mPopRequests -= 1;
            std::uniform_int_distribution<int> pick(0, 2);
            static const int POPS[3] = {MediaSound::POP1, MediaSound::POP2, MediaSound::POP3};
            playSample(POPS[pick(generator)]);
        }
        if (mSoundRequests & BoardSound::GASP) {
            playSample(MediaSound::GASP);
        }
        if (mSoundRequests & BoardSound::GRIND) {
            playSample(MediaSound::GRIND);
        }
        if (mSoundRequests & BoardSound::ELECTRICITY) {
            playSample(MediaSound::ELECTRICITY);
        }
        if (mSoundRequests & BoardSound::ZAP) {
            playSample(MediaSound::ZAP);
        }
        if (mSoundRequests & BoardSound::TWANG) {
            playSample(MediaSound::TWANG);
        }
    }
    mSoundRequests &= ~BoardSound::ALL;
}

}  // namespace tovak::vantrel
