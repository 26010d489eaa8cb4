/*
 * Keeps, for each half cell of a 30 by 30 grid, the set of piece indices whose footprint covers
 * it. add and remove both go through mark, which sets or clears one bit over the footprint's
 * rectangle; move is a remove followed by an add.
 */
#include "game/cpp/gameboard/hood.h"

#include <cmath>

namespace tovak::vantrel {

Hood::Footprint Hood::footprint(const BoardPoint& p) {
    // Positions far outside the board would overflow the conversion.
    if (!(std::fabs(p.x) < 1.0e6f && std::fabs(p.y) < 1.0e6f)) {
        return Footprint{0, -1, 0, -1};
    }
    const int last = SIZE - 1;
    // Example: at p = (3, 3), 2*3 - 1.6 = 4.4 truncates to 4 and 6 + 1.6 + 2 = 9.6 truncates to 9,
    // so hx and hy each run 4..9. The rejected case above, which NaN also reaches, gives x0 > x1
    // and so an empty rectangle.
    Footprint f{int(2 * p.x - 2 * RADIUS), int(2 * p.x + 2 * RADIUS + 2), int(2 * p.y - 2 * RADIUS),
                int(2 * p.y + 2 * RADIUS + 2)};
    f.x0 = f.x0 < 0 ? 0 : f.x0;
    f.y0 = f.y0 < 0 ? 0 : f.y0;
    f.x1 = f.x1 > last ? last : f.x1;
    f.y1 = f.y1 > last ? last : f.y1;
    return f;
}

void Hood::mark(int index, const BoardPoint& p, bool value) {
    const Footprint f = footprint(p);
    for (int x = f.x0; x <= f.x1; ++x) {
        for (int y = f.y0; y <= f.y1; ++y) {
            mCells[x][y].set(index, value);
        }
    }
}

void Hood::move(int index, const BoardPoint& from, const BoardPoint& to) {
    remove(index, from);
    add(index, to);
}

void Hood::removeEverywhere(int index) {
    for (auto& column : mCells) {
        for (Bitset& cell : column) {
            cell.set(index, false);
        }
    }
}

void Hood::clear() {
    for (auto& column : mCells) {
        for (Bitset& cell : column) {
            cell.clear();
        }
    }
}

}  // namespace tovak::vantrel
