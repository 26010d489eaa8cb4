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

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/gameobject.h"

namespace tovak::vantrel {

// The crossing scan of a tile piece (the top of this file tells what it
// visits).
template <class F>
void forEachCrossingPiece(GameObject& tile, F visit) {
    if (!tile.isOnBoard()) {
        return;
    }
    GameBoard* board = tile.mBoard;
    const Bitset crossing = board->collidableNear(tile.mPosition);
    for (int i = crossing.findNext(0); i != -1; i = crossing.findNext(i + 1)) {
        GameObject* piece = board->mObjects[i].get();
        if (piece && piece != &tile && tile.passesOver(*piece)) {
            visit(piece);
            if (!tile.isOnBoard()) {
                return;
            }
        }
    }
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
};

// The catalogue's picture shader for the permuted type code, shared by every
// tile of that code (null when the catalogue has none).
ref<engine::video::shader::IndirectShader> tilePictureShader(const GameBoard& board, int code);

template <class F>
void ShadowObject::forEachCrossingPiece(F visit) const {
    if (mOwner) {
        ::tovak::vantrel::forEachCrossingPiece(*mOwner, visit);
    }
}

}  // namespace tovak::vantrel
