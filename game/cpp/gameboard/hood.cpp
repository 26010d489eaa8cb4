#include "game/cpp/gameboard/hood.h"

#include <cmath>

namespace tovak::vantrel {

void Hood::mark(int index, const BoardPoint& p, bool value) {
    // Positions far outside the board would overflow the conversion.
    if (!(std::fabs(p.x) < 1.0e6f && std::fabs(p.y) < 1.0e6f)) {
        return;
    }
    const int last = SIZE - 1;
    int x0 = int(2 * p.x - 2 * RADIUS);
    int x1 = int(2 * p.x + 2 * RADIUS + 2);
    int y0 = int(2 * p.y - 2 * RADIUS);
    int y1 = int(2 * p.y + 2 * RADIUS + 2);
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > last ? last : x1;
    y1 = y1 > last ? last : y1;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            mCells[x][y].set(index, value);
        }
    }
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
