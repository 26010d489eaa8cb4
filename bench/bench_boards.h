// The boards the benchmarks play and draw: the synthetic full board, the
// busiest board of a level set, and a board written out as level data.
#pragma once

#include <cstring>
#include <string>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/io/level_data.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"

namespace vantrel_bench {

using namespace tovak;
using namespace tovak::vantrel;

// The moving kinds of the synthetic board, by cell name; "%d" is the
// colour, and a bee's heading letter follows it.
inline const char* const MOVING_KINDS[] = {
    "boulder",              // rock
    "normal_item_%d",       // ladybug
    "undraggable_item_%d",  // cockroach
    "free_item_%d",         // ant
    "pushover_item_%d",     // mosquito
    "immobile_item_%d",     // grub
    "stupid_item_%d",       // caterpillar
    "slider_item_%d",       // snail
    "hive_item_%d_",        // bee
    "ewbouncer",            // bouncer block
    "nsbouncer",            // elevator block
    "draggable_shadowblock",
    "draggable_n_redir",
    "draggable_e_spintile",
};
inline constexpr int KIND_COUNT = int(sizeof(MOVING_KINDS) / sizeof(MOVING_KINDS[0]));

// The synthetic full board "bench.full": walls round the edge; inside, the
// moving kinds in turn, every cell taken, with four teleporter pairs among
// them. Colours run (x + 3y) mod 8, so that no two items next to each other
// along a row or a column start with one colour.
inline ref<Board> makeFullBoard() {
    static ref<Level> level;
    level = ref<Level>(new Level());
    level->mName = "bench";
    ref<Board> board(new Board());
    board->mLevel = level.get();
    board->mName = "full";
    board->mText = "Every moving piece";
    board->mTiles.assign(GameBoard::CELLS, "wall");
    static const char HEADINGS[] = "nsew";
    int k = 0;
    for (int row = 1; row < GameBoard::SIZE - 1; ++row) {
        for (int x = 1; x < GameBoard::SIZE - 1; ++x) {
            const int y = GameBoard::SIZE - 1 - row;
            const int colour = (x + 3 * y) % 8;
            std::string name = formatString(MOVING_KINDS[k % KIND_COUNT], colour);
            if (name.back() == '_') {
                name += HEADINGS[(x + y) % 4];
            }
            board->mTiles[size_t(GameBoard::SIZE * row + x)] = name;
            ++k;
        }
    }
    // Teleporter pairs 0 to 3: each entrance in the upper half, its exit in
    // the lower half.
    for (int pair = 0; pair < 4; ++pair) {
        const int x = 2 + 3 * pair;
        board->mTiles[size_t(GameBoard::SIZE * 3 + x)] = formatString("teleport_entrance_%d", pair);
        board->mTiles[size_t(GameBoard::SIZE * 11 + x)] = formatString("teleport_exit_%d", pair);
    }
    level->mBoards[board->mName] = board;
    return board;
}

// The cells that hold a piece.
inline int pieceCount(const Board& board) {
    int n = 0;
    for (const std::string& name : board.mTiles) {
        if (!isEmptyCellName(name) && lookupGameObjectType(name) != 0) {
            ++n;
        }
    }
    return n;
}

// The board with the most pieces, the first of equals in level and board
// name order; null for a level set without boards.
inline ref<Board> busiestBoard(const LevelData& data) {
    ref<Board> best;
    int bestCount = -1;
    for (const auto& level : data.mLevels) {
        for (const auto& entry : level.second->mBoards) {
            const int n = pieceCount(*entry.second);
            if (n > bestCount) {
                best = entry.second;
                bestCount = n;
            }
        }
    }
    return best;
}

// Level data of one level holding one board with the tiles and text of the
// given board, as the level text reads it.
inline std::string levelDataText(const Board& board, const std::string& level, const std::string& name) {
    std::string text = "levelConnections = ()\n";
    text += level + ".name = \"Bench\"\n";
    text += level + ".position = (300, 300)\n";
    text += level + ".level_size = 50\n";
    text += level + ".levelText = \"Benchmark boards\"\n";
    text += level + ".boardConnections = ()\n";
    text += level + ".boardLayout." + name + " = (25, 25)\n";
    // One line without "=": the level text splits lines there.
    std::string description = board.mText;
    for (char& c : description) {
        if (c == '\n' || c == '\r' || c == '=') {
            c = ' ';
        }
    }
    text += level + "." + name + ".boardText = \"" + description + "\"\n";
    text += level + "." + name + ".boardTiles = [";
    for (size_t i = 0; i < board.mTiles.size(); ++i) {
        text += (i ? ", '" : "'") + board.mTiles[i] + "'";
    }
    return text + "]\n";
}

// A profile section by name, once it has run; null before.
inline ProfileNode* findProfileNode(const char* name) {
    for (int i = 0; i < gCurrentNodeNum && i < PROFILE_NODES_MAX; ++i) {
        if (gProfileNodes[i] && std::strcmp(gProfileNodes[i]->mName, name) == 0) {
            return gProfileNodes[i];
        }
    }
    return nullptr;
}

}  // namespace vantrel_bench
