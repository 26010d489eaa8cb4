// ShadowObject: the mixin of every floor tile (gravel, zappers, webs,
// brushes, combination tiles, redirectors, spinner tiles, teleporters and
// the draggable tiles). Pieces move over a shadow tile and the tile acts on
// what crosses it.
//
// The owning class's attach calls ShadowObject::attach after its base
// piece's attach: the piece becomes SHADOW (no draggable tile may be dragged
// into its cell), leaves the board's collidable set (no blocking test finds
// it, movers pass over it) and registers the tile's check twice a tick:
// phase 6 (checkShadowV, after the vertical move and its fix-up) and phase 13
// (checkShadowH, after the horizontal move and its fix-up). checkShadowV runs
// checkShadowH, so an acting tile overrides checkShadowH alone. Within one
// phase the tiles run in board index order.
//
// An acting tile walks what crossed it with forEachCrossingPiece: the
// collidable pieces of the hood of its cell, in ascending board index, that
// the tile passesOver (standing on the cell, or swapped places with it along
// one axis during the tick). The set is taken once before the walk; the walk
// ends early when the tile itself leaves the board (a web that has caught
// its item).
#pragma once

#include <cstring>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/gameobject.h"

namespace tovak::vantrel {

// The hood cell of a tile's position: looked up again only when the board or
// the position (bit for bit) has changed since the last look-up, as tiles
// seldom move.
class HoodCellMemo {
public:
    const Bitset& of(const GameBoard& board, const BoardPoint& at) {
        if (mCell == nullptr || mBoard != &board || std::memcmp(&mAt, &at, sizeof(BoardPoint)) != 0) {
            mCell = &board.getHood(at);
            mBoard = &board;
            mAt = at;
        }
        return *mCell;
    }

private:
    const GameBoard* mBoard = nullptr;
    BoardPoint mAt{0.0f, 0.0f};
    const Bitset* mCell = nullptr;
};

// The crossing scan of a tile piece (the top of this file tells what it
// visits), over the candidates of the words given (the hood cell's
// collidable pieces, or a part of them): the walk goes over them bit by bit;
// skip(piece) is asked of each candidate before the crossing test and passes
// over one the visit would do nothing with; a visit answering false ends the
// walk.
template <class Skip, class F>
void walkCandidates(GameObject& tile, Bitset::Word (&crossing)[Bitset::WORDS], Skip skip, F visit) {
    GameBoard* board = tile.mBoard;
    // No index past the last cell is walked (the walk would end there, after
    // every other).
    static_assert(Bitset::N == GameBoard::CELLS, "a set holds every cell");
    crossing[Bitset::WORDS - 1] &= Bitset::LAST_WORD_MASK;
    // Only a visit can take the tile off the board (skip and the crossing
    // test change nothing): the walk asks after each visit. The words are
    // taken one after the other without a loop of their own (most are
    // empty).
#pragma GCC unroll 4
    for (int w = 0; w < Bitset::WORDS; ++w) {
        for (Bitset::Word bits = crossing[w]; bits; bits &= bits - 1) {
            const int i = w * Bitset::BITS + __builtin_ctzll(bits);
            GameObject* piece = board->mObjects[i].get();
            if (piece && piece != &tile && !skip(piece) && tile.passesOver(*piece) &&
                (!visit(piece) || !tile.isOnBoard())) {
                return;
            }
        }
    }
}

// The set is taken whole before the walk.
template <class Skip, class F>
void walkCrossingPieces(GameObject& tile, HoodCellMemo& memo, Skip skip, F visit) {
    if (!tile.isOnBoard()) {
        return;
    }
    GameBoard* board = tile.mBoard;
    const Bitset& hood = memo.of(*board, tile.mPosition);
    Bitset::Word crossing[Bitset::WORDS];
    for (int w = 0; w < Bitset::WORDS; ++w) {
        crossing[w] = hood.mWords[w] & board->mCollidableSet.mWords[w];
    }
    walkCandidates(tile, crossing, skip, visit);
}

// The same among the members of one of the board's sets only (a piece
// outside it would be skipped): a tile that acts on few kinds of piece looks
// at those alone, and most scans find none.
template <class Skip, class F>
void walkCrossingPiecesAmong(GameObject& tile, HoodCellMemo& memo, Bitset GameBoard::*set, Skip skip, F visit) {
    if (!tile.isOnBoard()) {
        return;
    }
    GameBoard* board = tile.mBoard;
    const Bitset& hood = memo.of(*board, tile.mPosition);
    Bitset::Word crossing[Bitset::WORDS];
    const Bitset& among = board->*set;
    Bitset::Word any = 0;
    for (int w = 0; w < Bitset::WORDS; ++w) {
        crossing[w] = hood.mWords[w] & board->mCollidableSet.mWords[w] & among.mWords[w];
        any |= crossing[w];
    }
    if (any) {
        walkCandidates(tile, crossing, skip, visit);
    }
}

// Whether any piece crosses the tile (a crossing scan that would visit at
// least one). The piece found by the last such question (hint, -1 for none)
// is asked first: a piece that stays on a tile is found again at once. The
// answer is the scan's, whichever piece it finds first.
inline bool anyCrossingPiece(GameObject& tile, HoodCellMemo& memo, int& hint) {
    if (!tile.isOnBoard()) {
        return false;
    }
    GameBoard* board = tile.mBoard;
    const Bitset& hood = memo.of(*board, tile.mPosition);
    const auto candidate = [&](int i) {
        return ((hood.mWords[Bitset::wordOf(i)] & board->mCollidableSet.mWords[Bitset::wordOf(i)]) &
                Bitset::bitOf(i)) != 0;
    };
    if (hint >= 0 && hint < GameBoard::CELLS && candidate(hint)) {
        GameObject* piece = board->mObjects[hint].get();
        if (piece && piece != &tile && tile.passesOver(*piece)) {
            return true;
        }
    }
    bool found = false;
    walkCrossingPieces(
        tile, memo, [](GameObject*) { return false; },
        [&](GameObject* piece) {
            found = true;
            hint = piece->mIndex;
            return false;
        });
    return found;
}

class ShadowObject : public virtual IObject {
public:
    ShadowObject();
    ~ShadowObject() override;

    // Slots, in order.
    // Runs checkShadowH.
    virtual void checkShadowV();
    // Nothing; each acting tile supplies its check.
    virtual void checkShadowH();

    // After the base piece's attach: finds the owner (ClassCastException
    // "GameObject" when the mixin is not part of a piece), sets SHADOW,
    // clears the collidable bit and registers phases 6 and 13.
    void attach();

    // The crossing scan at the owner's cell (see the top of this file).
    template <class F>
    void forEachCrossingPiece(F visit) const;

    GameObject* mOwner;  // the piece this mixin belongs to; not counted
    mutable HoodCellMemo mHoodCell;
};

// The catalogue's picture shader for the permuted type code, shared by every
// tile of that code (null when the catalogue has none).
ref<engine::video::shader::IndirectShader> tilePictureShader(const GameBoard& board, int code);

// The crossing scan of a tile piece, every candidate visited.
template <class F>
void forEachCrossingPiece(GameObject& tile, HoodCellMemo& memo, F visit) {
    walkCrossingPieces(
        tile, memo, [](GameObject*) { return false; },
        [&](GameObject* piece) {
            visit(piece);
            return true;
        });
}

template <class F>
void ShadowObject::forEachCrossingPiece(F visit) const {
    if (mOwner) {
        ::tovak::vantrel::forEachCrossingPiece(*mOwner, mHoodCell, visit);
    }
}

}  // namespace tovak::vantrel
