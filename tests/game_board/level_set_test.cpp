// The shipped level set, as the build wrote it: every name of the type
// table stands on at least one board, so every piece is met in play.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/io/level_text.h"

using namespace tovak;
using namespace tovak::vantrel;

TEST(LevelSet, EveryTypeNameStandsOnSomeBoard) {
    const std::string path = std::string(VANTREL_BINARY_DIR) + "/distdata/leveldata.txt";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no level text: " << path;
    std::stringstream text;
    text << in.rdbuf();
    ref<LevelData> levels = parseLevelDataText(text.str());

    std::set<std::string> used;
    for (const auto& level : levels->mLevels) {
        for (const auto& board : level.second->mBoards) {
            used.insert(board.second->mTiles.begin(), board.second->mTiles.end());
        }
    }
    initGameObjectTypes();
    std::string missing;
    for (const auto& type : g_gameObjectTypes) {
        if (!used.count(type.first)) {
            missing += " " + type.first;
        }
    }
    EXPECT_EQ(missing, "") << "names no board uses";
}
