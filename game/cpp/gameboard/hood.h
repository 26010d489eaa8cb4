// Hood: the half-cell neighbourhood grid of a board, which tells which
// pieces are near a point. 30 by 30 sets of board indices, one per half cell
// [hx][hy]; a piece's index is set in every half cell of its footprint.
//
// Footprint of a piece at (x, y): hx from trunc(2x - 2r) to trunc(2x + 2r +
// 2), hy likewise with y, r the radius 0.8; the bounds are kept to the grid,
// so a piece partly off it has the cells on it, one wholly off none. A
// piece on a whole cell (i, j) with 1 <= i, j <= 13 covers hx = 2i - 2 ..
// 2i + 3, so it is found from every point within 1.5 cells of it on each
// axis (half-open).
//
// Half cell of a point (x, y): hx = trunc((x + 0.5) * 2), hy likewise; a
// point off the grid (or NaN) has the one empty set.
//
// The grid keeps no positions: whoever adds an index at a position removes
// it at that same position (GameBoard::rehoodMobiles moves a mobile piece
// from its previous position to its position once a tick).
#pragma once

#include "game/cpp/gameboard/bitset.h"
#include "game/cpp/gameboard/board_geometry.h"

namespace tovak::vantrel {

class Hood {
public:
    static constexpr int SIZE = 30;
    static constexpr float RADIUS = 0.8f;

    // The set of the half cell the point falls in.
    const Bitset& at(const BoardPoint& p) const {
        // Truncation toward zero: half cell 0 takes the values above -1.
        const float hx = (p.x + 0.5f) * 2.0f;
        const float hy = (p.y + 0.5f) * 2.0f;
        if (!(hx > -1.0f && hx < float(SIZE) && hy > -1.0f && hy < float(SIZE))) {
            return mEmpty;
        }
        return mCells[int(hx)][int(hy)];
    }
    const Bitset& cell(int hx, int hy) const { return mCells[hx][hy]; }
    const Bitset& empty() const { return mEmpty; }

    // Sets (add) or clears (remove) the index in the half cells of the
    // footprint at p; a position far off the board changes nothing. An
    // index above 224 logs the ASSERT "bitIndex<N" (Bitset::set).
    void add(int index, const BoardPoint& p) { mark(index, p, true); }
    void remove(int index, const BoardPoint& p) { mark(index, p, false); }
    // remove at from, then add at to: when both footprints are the same
    // cells, the hood stays as it is.
    void move(int index, const BoardPoint& from, const BoardPoint& to);
    // Clears the index in every half cell.
    void removeEverywhere(int index);
    void clear();

private:
    // The half cells of a footprint, x0..x1 by y0..y1; none for a position
    // far off the board.
    struct Footprint {
        int x0, x1, y0, y1;
    };
    static Footprint footprint(const BoardPoint& p);
    void mark(int index, const BoardPoint& p, bool value);

    Bitset mCells[SIZE][SIZE];
    Bitset mEmpty;
};

}  // namespace tovak::vantrel
