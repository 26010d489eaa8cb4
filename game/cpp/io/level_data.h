// The game's model of its levels and boards (LevelData, Level, Board), the
// completion entries a finished board leaves (BoardCompletionEntry,
// CompletionData), and the queries that combine the two: completed, gold,
// available, best moves and best time, and the rows of the statistics table.
//
// The level text fills the model; the completion records are read and merged
// elsewhere and only passed in here by reference. Everything runs on the main
// thread.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tlib0/cpp/iobject.h"

namespace tovak {
namespace vantrel {

struct Board;
struct Level;
struct LevelData;

// One result of one board. Smaller is better: fewer moves, then fewer ticks.
struct BoardCompletionEntry {
    // Key "<level>.<board>" of the board, both counts 0, no player name.
    explicit BoardCompletionEntry(const Board& board);
    explicit BoardCompletionEntry(const std::string& key);

    // Names byte-wise; equal names by move_count, then by game_frames.
    bool operator<(const BoardCompletionEntry& other) const;

    std::string name;         // board key: "<level>.<board>"
    uint32_t move_count;      // moves used
    uint32_t game_frames;     // board ticks used, 0.05 s each
    std::string player_name;  // may be empty
};

// Completion records (and gold records) by board key; within a key the
// entries stand best first.
typedef std::multimap<std::string, BoardCompletionEntry> CompletionData;

// An undirected link between two level or two board names.
typedef std::pair<std::string, std::string> BoardConnection;

// Length of one board tick in seconds.
constexpr float SECONDS_PER_GAME_FRAME = 0.05f;

// The key of a board within the records: "<level name>.<board name>".
std::string makeBoardKey(const std::string& levelName, const std::string& boardName);

struct Board : public SimpleIObject {
    Board();

    bool isCompleted(const CompletionData& records);
    // Only records is consulted; the threshold is mGoldMoves.
    bool isGold(const CompletionData& records, const CompletionData& goldRecords);
    bool isAvailable(const CompletionData& records);
    int32_t getBestMoves(const CompletionData& records);
    float getBestTime(const CompletionData& records);

    // "<level name>.<board name>".
    std::string getKey() const;

    Level* mLevel;  // owning level, not counted
    std::string mName;
    std::string mText;
    float mPosition[2];
    std::vector<std::string> mTiles;  // 15 x 15 object type names

    // Caches of the queries; whoever adds a result for this board clears
    // mBestMovesValid and mBestTimeValid, sets mCompleted and mCompletedValid
    // and clears mGoldValid unless mGold is already set.
    int32_t mBestMoves;
    bool mBestMovesValid;
    float mBestTime;
    bool mBestTimeValid;
    bool mCompleted;
    bool mCompletedValid;
    bool mGold;
    bool mGoldValid;
    // The most moves that still earn the gold medal; compared as unsigned.
    int32_t mGoldMoves;
};

// One row of the statistics table.
struct StatsEntry : public SimpleIObject {
    StatsEntry();

    std::string mName;
    int32_t mMoves;
    float mTime;  // seconds
    int32_t mGoldCount;
    int32_t mSilverCount;
};

// One row per level name, and one under "Overall".
typedef std::map<std::string, ref<StatsEntry>> StatsTable;

struct Level : public SimpleIObject {
    Level();

    bool isCompleted(const CompletionData& records);
    bool isGold(const CompletionData& records, const CompletionData& goldRecords);
    bool isAvailable(const CompletionData& records);
    int32_t countGoldBoards(const CompletionData& records, const CompletionData& goldRecords);
    int32_t countSilverBoards(const CompletionData& records, const CompletionData& goldRecords);
    int32_t sumBestMoves(const CompletionData& records);
    float sumBestTimes(const CompletionData& records);
    ref<StatsEntry> makeStatsEntry(const CompletionData& records, const CompletionData& goldRecords);
    // Set every board's cached best value from the records; a board without
    // results gets 9999. Return the sum.
    int32_t updateBestMoves(const CompletionData& records);
    float updateBestTimes(const CompletionData& records);

    LevelData* mLevelData;  // owner, not counted
    std::string mName;
    std::string mDisplayName;
    std::string mText;
    float mPosition[2];
    float mSize;
    std::map<std::string, ref<Board>> mBoards;
    std::list<BoardConnection> mBoardConnections;
};

struct LevelData : public SimpleIObject {
    LevelData();

    bool isCompleted(const CompletionData& records);
    int32_t countGoldBoards(const CompletionData& records, const CompletionData& goldRecords);
    int32_t countSilverBoards(const CompletionData& records, const CompletionData& goldRecords);
    int32_t sumBestMoves(const CompletionData& records);
    float sumBestTimes(const CompletionData& records);
    int32_t updateBestMoves(const CompletionData& records);
    float updateBestTimes(const CompletionData& records);
    StatsTable makeStatistics(const CompletionData& records, const CompletionData& goldRecords);

    // Owned by mLevels.
    Level* findOrCreateLevel(const std::string& levelName);
    // Owned by the level's mBoards.
    Board* findOrCreateBoard(const std::string& levelName, const std::string& boardName);

    float mMapSize;
    std::map<std::string, ref<Level>> mLevels;
    std::list<BoardConnection> mLevelConnections;
};

}  // namespace vantrel
}  // namespace tovak
