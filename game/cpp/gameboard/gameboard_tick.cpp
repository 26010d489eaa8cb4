// GameBoard's tick: the frame update, the phases, the collision fix-up and
// the queued sounds.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <optional>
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
        phase = ref<PhaseObservers>(new PhaseObservers(mPhaseMutex));
        mPhaseMapVersion += 1;
    }
    return *phase;
}

void GameBoard::addUpdatePhase(int key, const void* owner, const PhaseCallback& callback) {
    updatePhase(key).addObserver(const_cast<void*>(owner), callback);
}

void GameBoard::registerBoardPhases() {
    addUpdatePhase<&GameBoard::rehoodMobiles>(22, this);
    addUpdatePhase<&GameBoard::savePreviousPositions>(0, this);
    addUpdatePhase<&GameBoard::moveMobilesV>(3, this);
    addUpdatePhase<&GameBoard::globalFixupV>(5, this);
    addUpdatePhase<&GameBoard::moveMobilesH>(10, this);
    addUpdatePhase<&GameBoard::globalFixupH>(12, this);
    addUpdatePhase<&GameBoard::playQueuedSounds>(26, this);
    addUpdatePhase<&GameBoard::checkComboTiles>(7, this);
    addUpdatePhase<&GameBoard::checkComboTiles>(14, this);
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
    // The loop time, read once for the tick (see now()); released however
    // the tick ends.
    struct HeldClock {
        bool outer = !sTickClockHeld;
        HeldClock() {
            if (outer) {
                sTickClock = engineClock();
                sTickClockHeld = true;
            }
        }
        ~HeldClock() {
            if (outer) {
                // The pictures' overrides held in the tick.
                MediaObject::applyHeldOverrides();
                sTickClockHeld = false;
            }
        }
    } heldClock;
    mTicks += 1;
    if (mTimeText && mTicks / 20 != mShownTimeSeconds) {
        mShownTimeSeconds = mTicks / 20;
        mTimeText->setText(formatString("Time: %d", mShownTimeSeconds));
    }
    // The walk runs over the lists the map held when the tick began: a
    // piece's registration during a tick must not disturb it. The list is
    // taken again only when the map has changed; an empty list with a
    // non-empty map (a walk ended by an exception) is taken again too.
    if (mPhaseWalkVersion != mPhaseMapVersion || (mPhaseWalk.empty() && !mUpdatePhases.empty())) {
        mPhaseWalk.clear();
        mPhaseWalk.reserve(mUpdatePhases.size());
        for (auto& entry : mUpdatePhases) {
            mPhaseWalk.push_back(entry.second);
        }
        mPhaseWalkVersion = mPhaseMapVersion;
    }
    std::vector<ref<PhaseObservers>> phases;
    phases.swap(mPhaseWalk);
    {
        // The lists share this mutex: it is locked once a tick, and each
        // list's walk runs under this lock without one of its own.
        thread::ScopedLock lock(mPhaseMutex);
        for (const ref<PhaseObservers>& phase : phases) {
            phase->notify(lock);
        }
    }
    if (mPhaseWalk.empty()) {
        mPhaseWalk.swap(phases);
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
    // The visit leaves the set alone: a plain walk of its bits.
    mMobileSet.forEachSet([&](int i) {
        MobileObject* m = mMobiles[i];
        m->mPrevPosition = m->mPosition;
    });
}

// The move phases walk the mobile set as it is when the phase begins, word
// by word. A move may take a piece off the board, and with it out of the set
// (detach, which clears ON_BOARD first); the walk of forEachIndex would then
// not reach it, and this one finds it off the board and leaves it. Nothing
// joins the set during a tick (the pieces are added when the board is
// built), so both walks move the same pieces in the same order.
void GameBoard::moveMobilesV() {
    mMobileSet.forEachSet([&](int i) {
        MobileObject* m = mMobiles[i];
        if (m->isOnBoard()) {
            m->updateV();
        }
    });
}

void GameBoard::moveMobilesH() {
    mMobileSet.forEachSet([&](int i) {
        MobileObject* m = mMobiles[i];
        if (m->isOnBoard()) {
            m->updateH();
        }
    });
}

// The pieces attach in index order, once each, when the board is built, and
// the mobile ones were the only entries of phases 9, 16 and 18: one walk of
// the mobile set calls them in the same order, without an entry each. A
// piece that left the board has left the set, and its callbacks did nothing.
// Neither callback changes the set.
void GameBoard::normalizeMobiles() {
    mMobileSet.forEachSet([&](int i) {
        mMobiles[i]->normalizePosition();
    });
}

void GameBoard::updateMobileVelocities() {
    // No velocity update changes GRAVITY.
    const BoardPoint speed{std::fabs(GRAVITY), std::fabs(GRAVITY)};
    mMobileSet.forEachSet([&](int i) {
        mMobiles[i]->updateVelocity(speed);
    });
}

bool GameBoard::holdsAt(const GameObject* piece) const {
    return piece->mIndex >= 0 && piece->mIndex < CELLS && mObjects[piece->mIndex].get() == piece;
}

// A walk's phase is made when its first piece joins it, as the pieces' own
// entries made it: a board without such pieces has no such phase.
void GameBoard::enterMobileWalks() {
    // addPiece lists a mobile piece after its attach.
    if (!mMobileSet.any()) {
        addUpdatePhase<&GameBoard::normalizeMobiles>(9, this);
        addUpdatePhase<&GameBoard::normalizeMobiles>(16, this);
        addUpdatePhase<&GameBoard::updateMobileVelocities>(18, this);
    }
}

void GameBoard::listForHeadings(const GameObject* piece) {
    if (!mHeadingSet.any()) {
        addUpdatePhase<&GameBoard::updateHeadings>(1, this);
    }
    mHeadingSet.set(piece->mIndex, true);
}

void GameBoard::listForTeleportNotes(const GameObject* piece) {
    if (!mTeleportNoteSet.any()) {
        addUpdatePhase<&GameBoard::noteTeleports>(25, this);
    }
    mTeleportNoteSet.set(piece->mIndex, true);
}

// The table's pieces attach in index order, before any other piece, so that
// the walks of phases 1 and 25 call them in the order of their entries.
// Neither phase changes the sets; a piece that left the board stays in its
// table slot, and its callbacks do nothing.
void GameBoard::updateHeadings() {
    mHeadingSet.forEachSet([&](int i) {
        mObjects[i]->updateHeading();
    });
}

void GameBoard::noteTeleports() {
    mTeleportNoteSet.forEachSet([&](int i) {
        mObjects[i]->noteTeleporting();
    });
}

void GameBoard::globalFixupV() {
    switch (mOrientation) {
        case 0:
        case 1: fixupAllY(); break;
        case 2:
        case 3: fixupAllX(); break;
        default: TE_NOTREACHED("Invalid orientation in update_GLOBAL_FIXUP_V");
    }
}

void GameBoard::globalFixupH() {
    switch (mOrientation) {
        case 0:
        case 1: fixupAllX(); break;
        case 2:
        case 3: fixupAllY(); break;
        default: TE_NOTREACHED("Invalid orientation in update_GLOBAL_FIXUP_H");
    }
}

namespace {

// out = a AND b AND c, word by word; whether any bit of out is set. Most
// queries find nothing here: with SSE2 the words go two at a time.
[[gnu::always_inline]] inline bool intersect3(Bitset::Word (&out)[Bitset::WORDS], const Bitset& a, const Bitset& b,
                                              const Bitset& c) {
#if defined(__SSE2__)
    static_assert(Bitset::WORDS == 4);
    const auto* va = reinterpret_cast<const __m128i*>(a.mWords);
    const auto* vb = reinterpret_cast<const __m128i*>(b.mWords);
    const auto* vc = reinterpret_cast<const __m128i*>(c.mWords);
    const __m128i lo = _mm_and_si128(_mm_and_si128(_mm_loadu_si128(va), _mm_loadu_si128(vb)), _mm_loadu_si128(vc));
    const __m128i hi =
        _mm_and_si128(_mm_and_si128(_mm_loadu_si128(va + 1), _mm_loadu_si128(vb + 1)), _mm_loadu_si128(vc + 1));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(lo, hi), _mm_setzero_si128())) == 0xffff) {
        return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + 1, hi);
    return true;
#else
    Bitset::Word any = 0;
    for (int w = 0; w < Bitset::WORDS; ++w) {
        out[w] = a.mWords[w] & b.mWords[w] & c.mWords[w];
        any |= out[w];
    }
    return any != 0;
#endif
}

// The half cell of the hood (as an index into mHood seen as one array) in
// which a point standing exactly on a cell falls: column 2x + 1, row 2y + 1.
constexpr auto HOOD_OF_CELL = [] {
    std::array<int16_t, GameBoard::CELLS> hood{};
    for (int c = 0; c < GameBoard::CELLS; ++c) {
        hood[size_t(c)] = int16_t((2 * (c % GameBoard::SIZE) + 1) * GameBoard::HOOD_SIZE + 2 * (c / GameBoard::SIZE) + 1);
    }
    return hood;
}();

// The collision resolution along one axis. Axis 1 is y (levels [1] facing +y
// and [2] facing -y, directions north and south); axis 0 is x (levels [3]
// east, [4] west, directions east and west).
// The axis is a template parameter: the accessors below sit in the innermost
// loop of every resolution.
//
// A query's contacts are listed by index, in index order (the order in which
// they are acted on): the walks over them read a short list instead of the
// four words of a set.
//
// With a table (a fix-up pass, see PositionTable) the neighbours' positions
// are read from it; while the resolution runs, positions change only by the
// resolution itself, which writes them there as well (the bump callbacks it
// makes change headings, pictures and levels; after each, the two pieces of
// the contact are written again all the same). Whether there is a table is
// a template parameter too: its tests stood in every access.
template <bool alongY, bool withTable>
struct AxisResolver {
    GameBoard* board;
    PositionTable* positions;  // null exactly without a table: the pieces' own positions are read
    int depth = 0;
    bool warned = false;

    // A query's result: n contacts, their indices in index order.
    struct Contacts {
        int n;
        uint8_t index[GameBoard::CELLS];
    };

    static float& coordinate(GameObject* p) { return alongY ? p->mPosition.y : p->mPosition.x; }
    // The coordinate of the piece of index i (not null).
    float tableCoordinate(int i) const {
        if constexpr (!withTable) {
            return coordinate(board->mObjects[i].get());
        } else {
            return alongY ? positions->at[i].y : positions->at[i].x;
        }
    }
    // m's index in the board's table, -1 for a piece that is not there.
    int tableIndex(const GameObject* m) const {
        const int i = m->mIndex;
        return i >= 0 && i < GameBoard::CELLS && board->mObjects[i].get() == m ? i : -1;
    }
    // m, of table index i (tableIndex), may have moved: the table follows.
    // Most calls find the piece where the table has it, which is tested
    // first; a piece counted nowhere is written all the same.
    void moved(const GameObject* m, int i) {
        if constexpr (withTable) {
            if (i < 0) {
                return;
            }
            // On the bits: a piece that moved from 0 to -0 (or stands at NaN)
            // is entered again where it was counted, which changes nothing a
            // query reads.
            if (PositionTable::samePoint(positions->at[i], m->mPosition) && positions->counts(i)) {
                return;
            }
            positions->move(i, m->mPosition);
        }
    }
    // The bump callback of a contact; should it move either piece of the
    // contact, the table follows.
    void bump(GameObject* bumped, int bumpedIndex, GameObject* other, int otherIndex, int direction, int level) {
        bumped->onBump(other, direction, level);
        moved(bumped, bumpedIndex);
        moved(other, otherIndex);
    }

    // getTouchingObjects(m, mCollidableSet) as a list, with the neighbours'
    // positions read from the table; whether any piece touches. own is m's
    // table index. Inline for the common case, a piece that stands alone on
    // its cell where the table has it.
    [[gnu::always_inline]] bool touching(Contacts& out, const GameObject* m, int own) const {
        if (withTable && own >= 0 && positions->standsAloneAt(own, m->mPosition)) {
            return touchingAlone(out, m, own);
        }
        return touchingAnyway(out, m, own);
    }
    // touching for a piece that stands alone on its cell where the table
    // has it (standsAloneAt).
    [[gnu::always_inline]] bool touchingAlone(Contacts& out, const GameObject* m, int own) const {
        // Only the pieces between cells may touch it; the half cell of
        // the hood of a point on a cell is the one getHood finds for it.
        const Bitset& hood = (&board->mHood[0][0])[HOOD_OF_CELL[positions->cell[own]]];
        const Bitset& collidable = board->mCollidableSet;
        const Bitset& offGrid = positions->offGrid;
        Bitset::Word candidates[Bitset::WORDS];
        if (!intersect3(candidates, hood, collidable, offGrid)) {
            out.n = 0;
            return false;
        }
        // The piece itself is never among its contacts (own is m's mIndex).
        candidates[Bitset::wordOf(own)] &= ~Bitset::bitOf(own);
        return listOverlapping(out, candidates, m->mPosition);
    }
    // Lists in out the candidates that overlap a piece at pos, by the
    // table's positions; whether there is any.
    bool listOverlapping(Contacts& out, const Bitset::Word (&candidates)[Bitset::WORDS], const BoardPoint pos) const {
        const BoardPoint* at = positions->at;
        const OverlapTest overlaps(pos);
        int n = 0;
        // Unrolled: the mask of the last word is a constant, and an empty
        // word costs a test.
#pragma GCC unroll 4
        for (int w = 0; w < Bitset::WORDS; ++w) {
            const Bitset::Word below = w == Bitset::WORDS - 1 ? Bitset::LAST_WORD_MASK : ~Bitset::Word(0);
            for (Bitset::Word bits = candidates[w] & below; bits; bits &= bits - 1) {
                const int i = w * Bitset::BITS + __builtin_ctzll(bits);
                out.index[n] = uint8_t(i);
                n += int(overlaps(at[i]));
            }
        }
        out.n = n;
        return n != 0;
    }
    [[gnu::noinline]] bool touchingAnyway(Contacts& out, const GameObject* m, int own) const {
        if constexpr (!withTable) {
            Bitset found{Bitset::Unset{}};
            board->getTouchingObjects(found, m, board->mCollidableSet);
            int n = 0;
            found.forEachSet([&](int i) { out.index[n++] = uint8_t(i); });
            out.n = n;
            return n != 0;
        }
        const BoardPoint pos = m->mPosition;
        const Bitset& collidable = board->mCollidableSet;
        const Bitset& hood = board->getHood(pos);
        int cx, cy;
        const int c = PositionTable::cellOf(pos, cx, cy);
        Bitset::Word candidates[Bitset::WORDS];
        if (positions->aloneOnCell(c, own)) {
            const Bitset& offGrid = positions->offGrid;
            for (int w = 0; w < Bitset::WORDS; ++w) {
                candidates[w] = hood.mWords[w] & collidable.mWords[w] & offGrid.mWords[w];
            }
        } else {
            // Of the hood, only the pieces between cells and those on the
            // cells around it may touch it.
            Bitset::Word near[Bitset::WORDS];
            positions->near(near, pos, cx, cy);
            for (int w = 0; w < Bitset::WORDS; ++w) {
                candidates[w] = hood.mWords[w] & collidable.mWords[w] & near[w];
            }
        }
        // The piece itself is never among its contacts.
        if (m->mIndex >= 0 && m->mIndex < GameBoard::CELLS) {
            candidates[Bitset::wordOf(m->mIndex)] &= ~Bitset::bitOf(m->mIndex);
        }
        // Nearly every piece looked at here touches something.
        return listOverlapping(out, candidates, pos);
    }
    static int& high(GameObject* p) { return alongY ? p->mLevels[1] : p->mLevels[3]; }
    static int& low(GameObject* p) { return alongY ? p->mLevels[2] : p->mLevels[4]; }
    static constexpr int highDirection() { return alongY ? orientation::north : orientation::east; }
    static constexpr int lowDirection() { return alongY ? orientation::south : orientation::west; }

    // The pass's first look at m = mObjects[i], with the table: 0 when m
    // stands alone on its cell where the table has it and touches nothing,
    // 1 when it does and touches what t holds, -1 when m is not alone at its
    // entry (then resolve looks).
    [[gnu::always_inline]] int firstLook(Contacts& t, const GameObject* m, int i) const {
        if (m->mIndex != i || !positions->standsAloneAt(i, m->mPosition)) {
            return -1;
        }
        return touchingAlone(t, m, i) ? 1 : 0;
    }
    // Whether a resolution of m goes ahead: m is a moving piece on the board,
    // near it, and the push chain is not too deep; then m is marked PUSHED.
    [[gnu::always_inline]] bool begins(GameObject* m) {
        if (!(m->mFlags & GameObject::ON_BOARD) || !(m->mFlags & GameObject::MOBILE)) {
            return false;
        }
        const BoardPoint& pos = m->mPosition;
        if (!(pos.x >= -1.0f && pos.x <= 16.0f && pos.y >= -1.0f && pos.y <= 16.0f)) {
            return false;
        }
        if (depth >= RESOLVE_DEPTH_LIMIT) {
            warnOnce("push chain cut off", m);
            return false;
        }
        m->mFlags |= GameObject::PUSHED;
        return true;
    }

    // resolve for a piece m of table index own whose first query found the
    // contacts t.
    [[gnu::always_inline]] void resolveTouching(GameObject* m, int own, Contacts& t) {
        if (!begins(m)) {
            return;
        }
        settle(m, own, t);
    }

    // Moves m out of its contacts along the axis. Most pieces touch nothing:
    // their resolution ends with the first query, here, inline in the pass.
    [[gnu::always_inline]] void resolve(GameObject* m) {
        if (!begins(m)) {
            return;
        }
        const int own = withTable ? tableIndex(m) : -1;
        Contacts t;  // touching writes it
        if (touching(t, m, own)) {
            settle(m, own, t);
        }
    }

    // The rest of m's resolution, t holding the contacts of its first pass.
    [[gnu::noinline]] void settle(GameObject* m, int own, Contacts& t) {
        ++depth;
        GameObject* last = nullptr;
        int lastIndex = -1;
        int lastDirection = orientation::none;
        int lastLevel = 0;
        bool settled = false;
        bool touches = true;
        for (int pass = 0;;) {
            // The first contact that pushes m moves it; the next pass looks
            // again from where it stands.
            bool pushed = false;
            for (int k = 0; k < t.n && !pushed; ++k) {
                const int i = t.index[k];
                GameObject* p = board->mObjects[i].get();
                if (!p || p->mPassColor == m->mColor) {
                    continue;
                }
                float& my = coordinate(m);
                const float py = tableCoordinate(i);
                if (my <= py && high(m) <= low(p)) {
                    if (high(m) == low(p)) {
                        high(m) = low(m) = high(m) + 1;
                        my -= (1.0f - std::fabs(my - py)) * 0.5f;
                    } else {
                        my = py - 1.0f;
                        low(m) = low(p);
                    }
                    moved(m, own);
                    const int pIndex = tableIndex(p);
                    bump(p, pIndex, m, own, highDirection(), high(m));
                    last = p;
                    lastIndex = pIndex;
                    lastDirection = lowDirection();
                    lastLevel = low(p);
                    pushed = true;
                    continue;
                }
                if (py < my && low(m) <= high(p)) {
                    if (low(m) == high(p)) {
                        low(m) = high(m) = low(m) + 1;
                        my += (1.0f - std::fabs(my - py)) * 0.5f;
                    } else {
                        my = py + 1.0f;
                        high(m) = high(p);
                    }
                    moved(m, own);
                    const int pIndex = tableIndex(p);
                    bump(p, pIndex, m, own, lowDirection(), low(m));
                    last = p;
                    lastIndex = pIndex;
                    lastDirection = highDirection();
                    lastLevel = high(p);
                    pushed = true;
                }
            }
            if (!pushed) {
                settled = true;
                break;
            }
            if (++pass >= RESOLVE_PASS_LIMIT) {
                break;
            }
            touches = touching(t, m, own);
            if (!touches) {
                settled = true;
                break;
            }
        }
        if (!settled) {
            warnOnce("no rest within the pass limit", m);
        } else if (touches) {
            // The pusher's strength goes on to the weaker pieces it touches,
            // listed in index order (a contact is listed once). They are
            // listed over the contacts' own list, which is read no more.
            int markedCount = 0;
            for (int k = 0; k < t.n; ++k) {
                const int i = t.index[k];
                GameObject* q = board->mObjects[i].get();
                if (!q) {
                    continue;
                }
                const float my = coordinate(m);
                const float qy = tableCoordinate(i);
                if (qy >= my && low(q) < high(m)) {
                    high(q) = high(m);
                    t.index[markedCount++] = uint8_t(i);
                } else if (qy < my && high(q) < low(m)) {
                    low(q) = low(m);
                    t.index[markedCount++] = uint8_t(i);
                }
            }
            for (int k = 0; k < markedCount; ++k) {
                const int i = t.index[k];
                // The board's mobile view of a piece is set at its creation
                // for every MobileObject and stays until the next reset.
                MobileObject* q = board->mMobiles[i];
                if (!q) {
                    TE_ASSERT(!"weakling != 0");
                    continue;
                }
                resolveWeaker(q);
            }
        }
        if (last) {
            bump(m, own, last, lastIndex, lastDirection, lastLevel);
        }
        --depth;
    }

    // resolve for a piece that a resolution pushes.
    [[gnu::noinline]] void resolveWeaker(GameObject* q) { resolve(q); }

    void warnOnce(const char* what, const GameObject* m) {
        if (!warned) {
            warned = true;
            TE_LOG(WARN)("%s piece %d: %s", alongY ? "resolveY" : "resolveX", int(m->mIndex), what);
        }
    }
};

}  // namespace

// One resolution reads the pieces' own positions: a table would cost more
// than it saves.
void GameBoard::resolveY(GameObject* m) {
    AxisResolver<true, false> r{this, nullptr};
    r.resolve(m);
}

void GameBoard::resolveX(GameObject* m) {
    AxisResolver<false, false> r{this, nullptr};
    r.resolve(m);
}

namespace {
// One fix-up pass along an axis (fixupAllY, fixupAllX): the pieces' fix-up
// and side levels, the resolution of each, then PUSHED cleared. The board's
// table of positions is brought up to date once for the pass, after the
// fix-ups (they set levels only), when it pays: it reads every collidable
// piece once, and saves most of the reads of the queries, one or more per
// moving piece. A board of a few moving pieces among many walls reads their
// positions where they are. Both ways find the same contacts.
template <bool alongY>
void fixupAll(GameBoard& board) {
    Bitset s;
    s.intersect(board.mCollidableSet, board.mMobileSet);
    s.forEachSet([&](int i) {
        GameObject* p = board.mObjects[i].get();
        if (alongY) {
            p->fixupY();
        } else {
            p->fixupX();
        }
        p->resetSideLevels();
    });
    if (2 * s.count() > board.mCollidableSet.count()) {
        PositionTable* table = &board.mPositionTable;
        table->refresh(board);
        AxisResolver<alongY, true> r{&board, table};
        s.forEachSet([&](int i) {
            r.depth = 0;
            r.warned = false;
            GameObject* m = board.mObjects[i].get();
            // A piece that touches nothing comes out of its resolution as it
            // went in but for PUSHED, which the pass clears: it is left alone
            // at once.
            typename AxisResolver<alongY, true>::Contacts t;  // touching writes it
            switch (r.firstLook(t, m, i)) {
                case 0: return;
                case 1: r.resolveTouching(m, i, t); return;
                default: break;
            }
            r.resolve(m);
        });
        table->endPass();
    } else {
        AxisResolver<alongY, false> r{&board, nullptr};
        s.forEachSet([&](int i) {
            r.depth = 0;
            r.warned = false;
            r.resolve(board.mObjects[i].get());
        });
    }
    s.forEachSet([&](int i) { board.mObjects[i]->mFlags &= ~GameObject::PUSHED; });
}
}  // namespace

void GameBoard::fixupAllY() { fixupAll<true>(*this); }

void GameBoard::fixupAllX() { fixupAll<false>(*this); }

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
