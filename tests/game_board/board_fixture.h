// Small boards for the board's tests: a text picture of a board becomes a
// board record, which a BoardSession of the runner's library plays frame by
// frame over the null display, null sound and scripted input.
//
//     BoardFixture f;                       // the services and the catalogue
//     f.start({"a....",
//              ".a...",
//              "#####"});                   // the last row is y = 0, x from 0
//     f.step(20);                           // twenty frames, one tick each
//     EXPECT_EQ(f.at(1, 1)->mItemState, ITEM_DYING);
//
// Picture characters (see legend()): '#' wall, 'o' rock, '0'..'7' ladybugs
// of that colour, 'a'..'h' cockroaches of colour 0..7, '-' "empty", '.' and
// ' ' nothing; a map given to start() adds or replaces characters.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/gameobject.h"
#include "tools/board/board_runner.h"

namespace vantrel_test {

using namespace tovak;
using namespace tovak::vantrel;
using namespace tovak::vantrel::board_runner;

inline std::filesystem::path boardDataRoot() { return std::filesystem::path(VANTREL_BINARY_DIR); }

#define VANTREL_REQUIRE_BOARD_DATA()                                                           \
    if (!std::filesystem::is_directory(::vantrel_test::boardDataRoot() / "distdata")) {        \
        GTEST_SKIP() << "no generated data in " << ::vantrel_test::boardDataRoot();             \
    }

inline const std::map<char, std::string>& legend() {
    static const std::map<char, std::string> L = [] {
        std::map<char, std::string> l{{'#', "wall"}, {'o', "boulder"}, {'-', "empty"}, {'.', "filler"}, {' ', "filler"}};
        for (int c = 0; c < 8; ++c) {
            l[char('0' + c)] = "normal_item_" + std::to_string(c);
            l[char('a' + c)] = "undraggable_item_" + std::to_string(c);
        }
        return l;
    }();
    return L;
}

// A board record "yard.<name>" of the picture: rows top first, placed at the
// bottom left of the 15 x 15 grid.
inline ref<Board> makeBoard(const std::vector<std::string>& rows, const std::map<char, std::string>& extra = {},
                            const std::string& name = "b", int gold = 0) {
    static std::vector<ref<Level>> levels;  // the record's level lives as long as the test binary
    ref<Level> level(new Level());
    level->mName = "yard";
    levels.push_back(level);
    ref<Board> board(new Board());
    board->mLevel = level.get();
    board->mName = name;
    board->mText = "A test board";
    board->mGoldMoves = gold;
    board->mTiles.assign(225, "filler");
    const int top = 15 - int(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t x = 0; x < rows[r].size() && x < 15; ++x) {
            const char c = rows[r][x];
            auto e = extra.find(c);
            const std::string& tile = e != extra.end() ? e->second : legend().at(c);
            board->mTiles[size_t(15 * (top + int(r)) + int(x))] = tile;
        }
    }
    level->mBoards[name] = board;
    return board;
}

class BoardFixture {
public:
    BoardFixture() : env({boardDataRoot().string()}) {}

    // Builds and resets the board of the picture.
    BoardSession& start(const std::vector<std::string>& rows, PlayOptions options = PlayOptions(),
                        const std::map<char, std::string>& extra = {}, const CompletionData& records = {},
                        int gold = 0) {
        session.reset();
        record = makeBoard(rows, extra, "b", gold);
        session = std::make_unique<BoardSession>(env, record, options, records);
        return *session;
    }

    // Runs n frames; events given run in the first of them.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            session->runFrame();
        }
    }
    // Runs frames until the condition holds (at most limit frames); the
    // number of frames run.
    template <class F>
    int stepUntil(F condition, int limit = 2000) {
        int n = 0;
        while (!condition() && n < limit) {
            session->runFrame();
            ++n;
        }
        return n;
    }

    GameBoard& board() { return session->board(); }
    // The first piece on the board at the cell, or null.
    GameObject* at(float x, float y) {
        GameBoard& b = board();
        for (int i = 0; i < b.mObjectCount; ++i) {
            GameObject* p = b.mObjects[i].get();
            if (p && p->mPosition.x == x && p->mPosition.y == y) {
                return p;
            }
        }
        return nullptr;
    }
    GameObject* piece(int index) { return board().mObjects[index].get(); }

    RunnerEnvironment env;
    ref<Board> record;
    std::unique_ptr<BoardSession> session;
};

}  // namespace vantrel_test
