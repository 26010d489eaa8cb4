// GameBoard's tick: the frame update, the phases, the collision fix-up and
// the queued sounds.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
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

void GameBoard::addUpdatePhase(int key, const void* owner, const PhaseCallback& callback) {
    ref<PhaseObservers>& phase = mUpdatePhases[key];
    if (!phase) {
        phase = ref<PhaseObservers>(new PhaseObservers());
        mPhaseMapVersion += 1;
    }
    phase->addObserver(const_cast<void*>(owner), callback);
}

void GameBoard::registerBoardPhases() {
    addUpdatePhase(22, this, [this] { rehoodMobiles(); });
    addUpdatePhase(0, this, [this] { savePreviousPositions(); });
    addUpdatePhase(3, this, [this] { moveMobilesV(); });
    addUpdatePhase(5, this, [this] { globalFixupV(); });
    addUpdatePhase(10, this, [this] { moveMobilesH(); });
    addUpdatePhase(12, this, [this] { globalFixupH(); });
    addUpdatePhase(26, this, [this] { playQueuedSounds(); });
    addUpdatePhase(7, this, [this] { checkComboTiles(); });
    addUpdatePhase(14, this, [this] { checkComboTiles(); });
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
    for (const ref<PhaseObservers>& phase : phases) {
        phase->notify();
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
    forEachIndex(mMobileSet, [this](int i) { mMobiles[i]->mPrevPosition = mMobiles[i]->mPosition; });
}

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

// The positions of the board's pieces by index, as the collision resolution
// reads its neighbours': one small array instead of a piece each. Taken when
// a resolution (or a fix-up pass of them) begins; while it runs, positions
// change only by the resolution itself, which writes them here as well (the
// bump callbacks it makes change headings, pictures and levels; after each,
// the two pieces of the contact are written again all the same). An index
// without a piece holds NaN, which overlaps nothing.
//
// Two pieces that both stand exactly on cells of the board overlap only when
// they stand on the same cell. So the table also counts the collidable
// pieces standing on each cell and keeps the set of the other collidable
// pieces (offGrid): a piece alone on its cell can overlap only pieces of
// that set, and a query for it looks at those alone. Most pieces of a busy
// board stand on their cells most of the time.
struct PositionTable {
    BoardPoint at[GameBoard::CELLS];
    Bitset offGrid;
    uint8_t onCell[GameBoard::CELLS];
    int16_t cell[GameBoard::CELLS];
    const Bitset& collidable;

    // Only the collidable pieces' entries are taken: no query looks at
    // another (a piece that resolves writes its own entry when it moves).
    explicit PositionTable(const GameBoard& board) : collidable(board.mCollidableSet) {
        std::memset(onCell, 0, sizeof(onCell));
        std::fill(std::begin(cell), std::end(cell), int16_t(-1));
        const float none = std::numeric_limits<float>::quiet_NaN();
        for (int w = 0; w < Bitset::WORDS; ++w) {
            for (Bitset::Word bits = collidable.mWords[w]; bits; bits &= bits - 1) {
                const int i = w * Bitset::BITS + __builtin_ctzll(bits);
                if (i >= GameBoard::CELLS) {
                    break;
                }
                const GameObject* p = board.mObjects[i].get();
                at[i] = p ? p->mPosition : BoardPoint{none, none};
                enter(i);
            }
        }
    }

    // v truncated toward zero when it fits an int; INT_MIN otherwise (NaN,
    // beyond the range), which no cell index passes.
    static int truncatedOrMin(float v) {
#if defined(__SSE__) || defined(__x86_64__)
        return _mm_cvtt_ss2si(_mm_set_ss(v));
#else
        return v > -2147483648.0f && v < 2147483648.0f ? int(v) : std::numeric_limits<int>::min();
#endif
    }
    // The cell a position stands on exactly, -1 for none (between cells, off
    // the board, NaN). Without branches: this runs for every piece of every
    // table and every query.
    static int cellOf(const BoardPoint& p) {
        const int cx = truncatedOrMin(p.x);
        const int cy = truncatedOrMin(p.y);
        const int inside = int(unsigned(cx) <= unsigned(GameBoard::SIZE - 1)) & int(unsigned(cy) <= unsigned(GameBoard::SIZE - 1));
        // float(c) == v for c in 0..14, on the bits: v's sign aside (-0 is
        // cell 0), they are the same number.
        const int exact = int((std::bit_cast<uint32_t>(p.x) & 0x7fffffffu) == std::bit_cast<uint32_t>(float(cx))) &
                          int((std::bit_cast<uint32_t>(p.y) & 0x7fffffffu) == std::bit_cast<uint32_t>(float(cy)));
        return (inside & exact) ? cy * GameBoard::SIZE + cx : -1;
    }

    // The cell each entry was counted on (-1: in offGrid).
    void enter(int i) {
        const int c = cellOf(at[i]);
        cell[i] = int16_t(c);
        if (c < 0) {
            offGrid.mWords[Bitset::wordOf(i)] |= Bitset::bitOf(i);
        } else {
            onCell[c] += 1;
        }
    }
    void leave(int i) {
        const int c = cell[i];
        if (c < 0) {
            offGrid.mWords[Bitset::wordOf(i)] &= ~Bitset::bitOf(i);
        } else {
            onCell[c] -= 1;
        }
    }
    // Index i (0..224) now stands at p.
    void move(int i, const BoardPoint& p) {
        const bool counted = collidable.mWords[Bitset::wordOf(i)] & Bitset::bitOf(i);
        if (counted) {
            leave(i);
        }
        at[i] = p;
        if (counted) {
            enter(i);
        } else {
            cell[i] = int16_t(cellOf(p));
        }
    }
    // Whether a piece at p, of table index i (-1 for a piece outside the
    // table), may overlap only pieces of offGrid.
    bool aloneOnCell(const BoardPoint& p, int i) const {
        const int c = cellOf(p);
        if (c < 0) {
            return false;
        }
        const bool counted = i >= 0 && (collidable.mWords[Bitset::wordOf(i)] & Bitset::bitOf(i));
        return onCell[c] == (counted ? 1 : 0);
    }
};


// The collision resolution along one axis. Axis 1 is y (levels [1] facing +y
// and [2] facing -y, directions north and south); axis 0 is x (levels [3]
// east, [4] west, directions east and west).
// The axis is a template parameter: the accessors below sit in the innermost
// loop of every resolution.
template <bool alongY>
struct AxisResolver {
    GameBoard* board;
    PositionTable* positions;  // null: the pieces' own positions are read
    int depth = 0;
    bool warned = false;

    static float& coordinate(GameObject* p) { return alongY ? p->mPosition.y : p->mPosition.x; }
    // The coordinate of the piece of index i (not null).
    float tableCoordinate(int i) const {
        if (!positions) {
            return coordinate(board->mObjects[i].get());
        }
        return alongY ? positions->at[i].y : positions->at[i].x;
    }
    // m's index in the board's table, -1 for a piece that is not there.
    int tableIndex(const GameObject* m) const {
        const int i = m->mIndex;
        return i >= 0 && i < GameBoard::CELLS && board->mObjects[i].get() == m ? i : -1;
    }
    // m's position changed: the table follows.
    void moved(const GameObject* m) {
        const int i = positions ? tableIndex(m) : -1;
        if (i < 0) {
            return;
        }
        if (!(positions->collidable.mWords[Bitset::wordOf(i)] & Bitset::bitOf(i))) {
            positions->at[i] = m->mPosition;  // counted nowhere
            positions->cell[i] = int16_t(PositionTable::cellOf(m->mPosition));
            return;
        }
        const BoardPoint& was = positions->at[i];
        if (!(was.x == m->mPosition.x && was.y == m->mPosition.y)) {
            positions->move(i, m->mPosition);
        }
    }
    // The bump callback of a contact; should it move either piece of the
    // contact, the table follows.
    void bump(GameObject* bumped, GameObject* other, int direction, int level) {
        bumped->onBump(other, direction, level);
        moved(bumped);
        moved(other);
    }

    // getTouchingObjects(out, m, mCollidableSet), with the neighbours'
    // positions read from the table; whether any piece touches.
    bool touching(Bitset& out, const GameObject* m) const {
        if (!positions) {
            board->getTouchingObjects(out, m, board->mCollidableSet);
            return out.any();
        }
        const Bitset& hood = board->getHood(m->mPosition);
        const Bitset& collidable = board->mCollidableSet;
        const Bitset& offGrid = positions->offGrid;
        const int own = tableIndex(m);
        // The piece itself is never among its contacts.
        Bitset::Word notOwn[Bitset::WORDS] = {~Bitset::Word(0), ~Bitset::Word(0), ~Bitset::Word(0), ~Bitset::Word(0)};
        if (m->mIndex >= 0 && m->mIndex < GameBoard::CELLS) {
            notOwn[Bitset::wordOf(m->mIndex)] = ~Bitset::bitOf(m->mIndex);
        }
        Bitset::Word any = 0;
        if (positions->aloneOnCell(m->mPosition, own)) {
            for (int w = 0; w < Bitset::WORDS; ++w) {
                any |= out.mWords[w] = hood.mWords[w] & collidable.mWords[w] & offGrid.mWords[w] & notOwn[w];
            }
        } else {
            for (int w = 0; w < Bitset::WORDS; ++w) {
                any |= out.mWords[w] = hood.mWords[w] & collidable.mWords[w] & notOwn[w];
            }
        }
        if (!any) {
            return false;
        }
        const float x = m->mPosition.x;
        const float y = m->mPosition.y;
        return out.keepIf([&](int i) { return i < GameBoard::CELLS && withinOneCell(x, y, positions->at[i]); });
    }
    static int& high(GameObject* p) { return alongY ? p->mLevels[1] : p->mLevels[3]; }
    static int& low(GameObject* p) { return alongY ? p->mLevels[2] : p->mLevels[4]; }
    static constexpr int highDirection() { return alongY ? orientation::north : orientation::east; }
    static constexpr int lowDirection() { return alongY ? orientation::south : orientation::west; }

    void resolve(GameObject* m) {
        if (!(m->mFlags & GameObject::ON_BOARD) || !(m->mFlags & GameObject::MOBILE)) {
            return;
        }
        const BoardPoint& pos = m->mPosition;
        if (!(pos.x >= -1.0f && pos.x <= 16.0f && pos.y >= -1.0f && pos.y <= 16.0f)) {
            return;
        }
        if (depth >= RESOLVE_DEPTH_LIMIT) {
            warnOnce("push chain cut off", m);
            return;
        }
        ++depth;
        m->mFlags |= GameObject::PUSHED;
        GameObject* last = nullptr;
        int lastDirection = orientation::none;
        int lastLevel = 0;
        Bitset t;
        bool touches = false;
        bool settled = false;
        for (int pass = 0; pass < RESOLVE_PASS_LIMIT && !settled; ++pass) {
            touches = touching(t, m);
            settled = true;
            // Most pieces touch nothing: the walks below are skipped.
            if (!touches) {
                break;
            }
            for (int i = t.findNext(0); i != -1; i = t.findNext(i + 1)) {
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
                    moved(m);
                    bump(p, m, highDirection(), high(m));
                    last = p;
                    lastDirection = lowDirection();
                    lastLevel = low(p);
                    settled = false;
                    break;
                }
                if (py < my && low(m) <= high(p)) {
                    if (low(m) == high(p)) {
                        low(m) = high(m) = low(m) + 1;
                        my += (1.0f - std::fabs(my - py)) * 0.5f;
                    } else {
                        my = py + 1.0f;
                        high(m) = high(p);
                    }
                    moved(m);
                    bump(p, m, lowDirection(), low(m));
                    last = p;
                    lastDirection = highDirection();
                    lastLevel = high(p);
                    settled = false;
                    break;
                }
            }
        }
        if (!settled) {
            warnOnce("no rest within the pass limit", m);
        } else if (touches) {
            // The pusher's strength goes on to the weaker pieces it touches.
            Bitset marked;
            for (int i = t.findNext(0); i != -1; i = t.findNext(i + 1)) {
                GameObject* q = board->mObjects[i].get();
                if (!q) {
                    continue;
                }
                const float my = coordinate(m);
                const float qy = tableCoordinate(i);
                if (qy >= my && low(q) < high(m)) {
                    high(q) = high(m);
                    marked.set(i, true);
                } else if (qy < my && high(q) < low(m)) {
                    low(q) = low(m);
                    marked.set(i, true);
                }
            }
            for (int i = marked.findNext(0); i != -1; i = marked.findNext(i + 1)) {
                // The board's mobile view of a piece is set at its creation
                // for every MobileObject and stays until the next reset.
                MobileObject* q = board->mMobiles[i];
                if (!q) {
                    TE_ASSERT(!"weakling != 0");
                    continue;
                }
                resolve(q);
            }
        }
        if (last) {
            bump(m, last, lastDirection, lastLevel);
        }
        --depth;
    }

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
    AxisResolver<true> r{this, nullptr};
    r.resolve(m);
}

void GameBoard::resolveX(GameObject* m) {
    AxisResolver<false> r{this, nullptr};
    r.resolve(m);
}

namespace {
// One fix-up pass along an axis (fixupAllY, fixupAllX): the pieces' fix-up
// and side levels, the resolution of each, then PUSHED cleared. The table
// of positions is taken once for the pass, after the fix-ups (they set
// levels only), when it pays: it reads every collidable piece once, and
// saves most of the reads of the queries, one or more per moving piece.
// A board of a few moving pieces among many walls reads their positions
// where they are. Both ways find the same contacts.
template <bool alongY>
void fixupAll(GameBoard& board) {
    Bitset s;
    s.intersect(board.mCollidableSet, board.mMobileSet);
    forEachIndex(s, [&](int i) {
        GameObject* p = board.mObjects[i].get();
        if (alongY) {
            p->fixupY();
        } else {
            p->fixupX();
        }
        p->resetSideLevels();
    });
    std::optional<PositionTable> positions;
    if (2 * s.count() > board.mCollidableSet.count()) {
        positions.emplace(board);
    }
    PositionTable* table = positions ? &*positions : nullptr;
    forEachIndex(s, [&](int i) {
        AxisResolver<alongY> r{&board, table};
        r.resolve(board.mObjects[i].get());
    });
    forEachIndex(s, [&](int i) { board.mObjects[i]->mFlags &= ~GameObject::PUSHED; });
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
