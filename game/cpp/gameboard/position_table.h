// PositionTable: the positions of a board's collidable pieces by index, as
// the collision fix-up reads its neighbours': one small array instead of a
// piece each.
//
// Two pieces that both stand exactly on cells of the board overlap only when
// they stand on the same cell. So the table also counts the collidable
// pieces standing on each cell and keeps the set of the other collidable
// pieces (offGrid): a piece alone on its cell can overlap only pieces of
// that set, and a query for it looks at those alone. Most pieces of a busy
// board stand on their cells most of the time.
//
// The board keeps one table from one fix-up pass to the next: refresh brings
// it to what a table taken anew would hold, entering again only the pieces
// whose position or collidability changed since. While a pass runs the
// resolution writes the positions it changes (move); the table counts a
// piece by the board's live collidable set, and a pass that sees that set
// change, or writes a piece outside it, leaves a table that the next refresh
// takes anew.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "game/cpp/gameboard/bitset.h"
#include "game/cpp/gameboard/board_geometry.h"

namespace tovak::vantrel {

class GameBoard;

struct PositionTable {
    static constexpr int CELLS = Bitset::N;
    static constexpr int SIZE = 15;

    // By index; only the entries of collidable pieces are kept (an index
    // without a piece holds NaN, which overlaps nothing).
    BoardPoint at[CELLS];
    // The collidable pieces that stand on no cell exactly.
    Bitset offGrid;
    // The collidable set the entries were taken for.
    Bitset taken;
    // The board's live collidable set (set by take).
    const Bitset* collidable = nullptr;
    // The collidable pieces standing on each cell: their number and their set.
    uint8_t onCell[CELLS];
    Bitset standing[CELLS];
    // The cell each entry was counted on (-1: in offGrid or not counted).
    int16_t cell[CELLS];
    // The counts follow the entries of taken: refresh may go by the changes.
    bool valid = false;

    // Takes every collidable piece's entry anew.
    void take(const GameBoard& board);
    // Brings the table to what take would give now: enters again the pieces
    // whose position changed (bit for bit), that became collidable or that
    // left the set. A table that is not valid is taken anew.
    void refresh(const GameBoard& board);
    // After a pass: a pass in which the live collidable set changed leaves
    // counts that only a new take puts right.
    void endPass() {
        if (!(taken == *collidable)) {
            valid = false;
        }
    }

    // The cell a position stands on exactly, -1 for none (between cells, off
    // the board, NaN). Without branches: this runs for every piece entered
    // and every query.
    static int cellOf(const BoardPoint& p) {
        int cx, cy;
        return cellOf(p, cx, cy);
    }
    // The same, with the truncations of the coordinates (truncatedOrMin):
    // the cell's column and row when there is one.
    static int cellOf(const BoardPoint& p, int& cx, int& cy) {
        cx = truncatedOrMin(p.x);
        cy = truncatedOrMin(p.y);
        const int inside = int(unsigned(cx) <= unsigned(SIZE - 1)) & int(unsigned(cy) <= unsigned(SIZE - 1));
        // float(c) == v for c in 0..14, on the bits: v's sign aside (-0 is
        // cell 0), they are the same number.
        const int exact = int((std::bit_cast<uint32_t>(p.x) & 0x7fffffffu) == std::bit_cast<uint32_t>(float(cx))) &
                          int((std::bit_cast<uint32_t>(p.y) & 0x7fffffffu) == std::bit_cast<uint32_t>(float(cy)));
        return (inside & exact) ? cy * SIZE + cx : -1;
    }
    static bool samePoint(const BoardPoint& a, const BoardPoint& b) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    }

    bool counts(int i) const { return collidable->mWords[Bitset::wordOf(i)] & Bitset::bitOf(i); }
    // Counts entry i on its cell or in offGrid.
    void enter(int i) {
        const int c = cellOf(at[i]);
        cell[i] = int16_t(c);
        if (c < 0) {
            offGrid.mWords[Bitset::wordOf(i)] |= Bitset::bitOf(i);
        } else {
            onCell[c] += 1;
            standing[c].mWords[Bitset::wordOf(i)] |= Bitset::bitOf(i);
        }
    }
    void leave(int i) {
        const int c = cell[i];
        if (c < 0) {
            offGrid.mWords[Bitset::wordOf(i)] &= ~Bitset::bitOf(i);
        } else {
            onCell[c] -= 1;
            standing[c].mWords[Bitset::wordOf(i)] &= ~Bitset::bitOf(i);
        }
    }
    // Index i (0..224) now stands at p.
    void move(int i, const BoardPoint& p) {
        const bool counted = counts(i);
        if (counted) {
            leave(i);
        }
        at[i] = p;
        if (counted) {
            enter(i);
        } else {
            cell[i] = int16_t(cellOf(p));
            valid = false;
        }
    }
    // Whether a piece standing exactly on cell c (cellOf, -1 for none), of
    // table index i (-1 for a piece outside the table), may overlap only
    // pieces of offGrid.
    bool aloneOnCell(int c, int i) const {
        if (c < 0) {
            return false;
        }
        const bool counted = i >= 0 && counts(i);
        return onCell[c] == (counted ? 1 : 0);
    }
    // The pieces that may overlap a piece at p: offGrid and the pieces
    // standing on the cells around p. A piece on a cell is less than a cell
    // apart along an axis only from the coordinates of the open interval of
    // one cell around it: a coordinate on a grid line has that one cell,
    // another the cells of its truncation and the next (on (-1, 0), 0 and 1,
    // which covers 0).
    // x0 and y0 are p's truncations (cellOf).
    void near(Bitset::Word (&out)[Bitset::WORDS], const BoardPoint& p, int x0, int y0) const {
        for (int w = 0; w < Bitset::WORDS; ++w) {
            out[w] = offGrid.mWords[w];
        }
        const int x1 = x0 + int((std::bit_cast<uint32_t>(p.x) & 0x7fffffffu) != std::bit_cast<uint32_t>(float(x0)));
        const int y1 = y0 + int((std::bit_cast<uint32_t>(p.y) & 0x7fffffffu) != std::bit_cast<uint32_t>(float(y0)));
        const int xs = x0 < 0 ? 0 : x0;
        const int xe = x1 > SIZE - 1 ? SIZE - 1 : x1;
        const int ys = y0 < 0 ? 0 : y0;
        const int ye = y1 > SIZE - 1 ? SIZE - 1 : y1;
        if (xs > xe) {
            return;
        }
        // One or two cells of one or two rows.
        const int across = xe - xs;
        for (int y = ys; y <= ye; ++y) {
            const Bitset* on = &standing[y * SIZE + xs];
            for (int w = 0; w < Bitset::WORDS; ++w) {
                out[w] |= on[0].mWords[w] | on[across].mWords[w];
            }
        }
    }
    // Whether entry i stands alone on its cell exactly at p (the
    // comparison is on the bits): then the piece there overlaps only pieces
    // of offGrid. An entry with a cell stands on cellOf(at[i]).
    bool standsAloneAt(int i, const BoardPoint& p) const {
        const int c = cell[i];
        return c >= 0 && samePoint(at[i], p) && counts(i) && onCell[c] == 1;
    }
};

}  // namespace tovak::vantrel
