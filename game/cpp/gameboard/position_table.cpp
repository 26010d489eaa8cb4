#include "game/cpp/gameboard/position_table.h"

#include <algorithm>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/gameobject.h"

namespace tovak::vantrel {

static_assert(PositionTable::CELLS == GameBoard::CELLS && PositionTable::SIZE == GameBoard::SIZE);

namespace {
// The entry of index i: the piece's position, NaN for an index without one.
BoardPoint entryOf(const GameBoard& board, int i) {
    const GameObject* p = board.mObjects[i].get();
    const float none = std::numeric_limits<float>::quiet_NaN();
    return p ? p->mPosition : BoardPoint{none, none};
}
}  // namespace

void PositionTable::take(const GameBoard& board) {
    collidable = &board.mCollidableSet;
    taken = board.mCollidableSet;
    offGrid.clear();
    std::memset(onCell, 0, sizeof(onCell));
    std::fill(std::begin(cell), std::end(cell), int16_t(-1));
    for (Bitset& on : standing) {
        on.clear();
    }
    for (int w = 0; w < Bitset::WORDS; ++w) {
        for (Bitset::Word bits = taken.mWords[w]; bits; bits &= bits - 1) {
            const int i = w * Bitset::BITS + __builtin_ctzll(bits);
            at[i] = entryOf(board, i);
            enter(i);
        }
    }
    valid = true;
}

void PositionTable::refresh(const GameBoard& board) {
    if (!valid || collidable != &board.mCollidableSet) {
        take(board);
        return;
    }
    const Bitset& now = board.mCollidableSet;
    for (int w = 0; w < Bitset::WORDS; ++w) {
        const Bitset::Word was = taken.mWords[w];
        // Left the set: counted nowhere now.
        for (Bitset::Word bits = was & ~now.mWords[w]; bits; bits &= bits - 1) {
            const int i = w * Bitset::BITS + __builtin_ctzll(bits);
            leave(i);
            cell[i] = -1;
        }
        // Joined the set: entered. (Each entry is counted on its own: the
        // order of the two walks changes no count.)
        for (Bitset::Word bits = now.mWords[w] & ~was; bits; bits &= bits - 1) {
            const int i = w * Bitset::BITS + __builtin_ctzll(bits);
            at[i] = entryOf(board, i);
            enter(i);
        }
        // Stayed: entered again where the position changed.
        for (Bitset::Word bits = now.mWords[w] & was; bits; bits &= bits - 1) {
            const int i = w * Bitset::BITS + __builtin_ctzll(bits);
            const BoardPoint p = entryOf(board, i);
            if (!samePoint(at[i], p)) {
                leave(i);
                at[i] = p;
                enter(i);
            }
        }
        taken.mWords[w] = now.mWords[w];
    }
}

}  // namespace tovak::vantrel
