/*
 * Derives progress and best results from the completion records, which are keyed by board key
 * "level.board". Each board caches its completed, gold, best-move and best-time answers in a value
 * field paired with a valid flag, so the first query decides later answers. Level and LevelData
 * aggregate over their maps of boards and levels. The updateBest methods instead compute the
 * minima once through collectBestResults and write them into the same caches. Availability follows
 * connections.
 */
#include "game/cpp/io/level_data.h"

#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {
namespace vantrel {

namespace {

// The NO_BEST values are what getBestMoves and getBestTime cache when no record names the board.
// The UNPLAYED values are what storeBestMoves and storeBestTimes store instead, so which one a
// board shows depends on which path filled its cache.
constexpr uint32_t NO_BEST_MOVES = 1000000;
constexpr uint32_t NO_BEST_FRAMES = 1000000;
constexpr int32_t UNPLAYED_MOVES = 9999;
constexpr float UNPLAYED_TIME = 9999.0f;

// Splits a board key at its last full stop; a key without one is all board
// name.
void splitBoardKey(const std::string& key, std::string* levelName, std::string* boardName) {
    // Splitting at the last dot lets a level name hold dots: "a.b.c" gives level "a.b" and board
    // "c". ".x", the key of a board without a level, gives level "" and board "x".
    size_t dot = key.rfind('.');
    if (dot == std::string::npos) {
        levelName->clear();
        *boardName = key;
        return;
    }
    *levelName = key.substr(0, dot);
    *boardName = key.substr(dot + 1);
}

// Records hold times as game frames; seconds come from SECONDS_PER_GAME_FRAME.
float framesToSeconds(uint32_t frames) { return float(frames) * SECONDS_PER_GAME_FRAME; }

// The smallest move count and frame count per board key.
struct BestResults {
    std::map<std::string, uint32_t> moves;
    std::map<std::string, uint32_t> frames;
};

// Keeps the move minimum and the frame minimum separately, so they may come from different
// entries: (12 moves, 500 frames) and (15, 400) under one key give 12 and 400.
BestResults collectBestResults(const CompletionData& records) {
    BestResults best;
    for (const auto& item : records) {
        const BoardCompletionEntry& entry = item.second;
        auto moves = best.moves.find(entry.name);
        if (moves == best.moves.end()) {
            best.moves[entry.name] = entry.move_count;
        } else if (entry.move_count < moves->second) {
            moves->second = entry.move_count;
        }
        auto frames = best.frames.find(entry.name);
        if (frames == best.frames.end()) {
            best.frames[entry.name] = entry.game_frames;
        } else if (entry.game_frames < frames->second) {
            frames->second = entry.game_frames;
        }
    }
    return best;
}

// Fills the move cache of every board in the level and returns their sum. An unplayed board stores
// and adds 9999, so a level with one board at 12 and one unplayed board sums to 10011.
int32_t storeBestMoves(Level* level, const BestResults& best) {
    int32_t sum = 0;
    for (auto& item : level->mBoards) {
        Board* board = item.second.get();
        auto found = best.moves.find(board->getKey());
        board->mBestMoves = found == best.moves.end() ? UNPLAYED_MOVES : int32_t(found->second);
        board->mBestMovesValid = true;
        sum += board->mBestMoves;
    }
    return sum;
}

// The time counterpart of storeBestMoves: an unplayed board stores and adds 9999 seconds.
float storeBestTimes(Level* level, const BestResults& best) {
    float sum = 0.0f;
    for (auto& item : level->mBoards) {
        Board* board = item.second.get();
        auto found = best.frames.find(board->getKey());
        board->mBestTime = found == best.frames.end() ? UNPLAYED_TIME : framesToSeconds(found->second);
        board->mBestTimeValid = true;
        sum += board->mBestTime;
    }
    return sum;
}

// The name linked to name by the connection, or null when it names neither
// end (the second end is tested first).
const std::string* otherEnd(const BoardConnection& connection, const std::string& name) {
    // Because the second end is tested first, a connection from a name to itself returns its first
    // member.
    if (connection.second == name) {
        return &connection.first;
    }
    if (connection.first == name) {
        return &connection.second;
    }
    return nullptr;
}

// True only when the first five characters are "start"; a shorter name such as "sta" compares
// unequal.
bool startsWithStart(const std::string& name) { return name.compare(0, 5, "start") == 0; }

}  // namespace

std::string makeBoardKey(const std::string& levelName, const std::string& boardName) {
    return formatString("%s.%s", levelName.c_str(), boardName.c_str());
}

// ---------------------------------------------------------------------------
// BoardCompletionEntry

BoardCompletionEntry::BoardCompletionEntry(const Board& board)
    : name(board.getKey()), move_count(0), game_frames(0) {}

BoardCompletionEntry::BoardCompletionEntry(const std::string& key)
    : name(key), move_count(0), game_frames(0) {}

// Orders by key, then by fewer moves, then by fewer frames, which puts a board's best result first
// in addCompletionEntry's stable_sort. Under one key, 12 moves beat 15, and at 12 moves each, 300
// frames beat 420.
bool BoardCompletionEntry::operator<(const BoardCompletionEntry& other) const {
    int order = name.compare(other.name);
    if (order != 0) {
        return order < 0;
    }
    if (move_count != other.move_count) {
        return move_count < other.move_count;
    }
    return game_frames < other.game_frames;
}

// ---------------------------------------------------------------------------
// Board

Board::Board()
    : mLevel(nullptr),
      mPosition{0.0f, 0.0f},
      mBestMoves(int32_t(NO_BEST_MOVES)),
      mBestMovesValid(false),
      mBestTime(1000000.0f),
      mBestTimeValid(false),
      mCompleted(false),
      mCompletedValid(false),
      mGold(false),
      mGoldValid(false),
      mGoldMoves(0) {}

// With no level the key is ".name", so records for such a board must use that form.
std::string Board::getKey() const { return makeBoardKey(mLevel ? mLevel->mName : std::string(), mName); }

// The first call decides; later calls return the cached answer whatever records they are given.
bool Board::isCompleted(const CompletionData& records) {
    if (!mCompletedValid) {
        mCompletedValid = true;
        mCompleted = records.find(getKey()) != records.end();
    }
    return mCompleted;
}

// Cached like isCompleted. The board is gold when the entry that find returns for its key has no
// more moves than mGoldMoves: with mGoldMoves 20, a result of 18 is gold and 21 is not.
bool Board::isGold(const CompletionData& records, const CompletionData& /*goldRecords*/) {
    if (!mGoldValid) {
        mGoldValid = true;
        auto first = records.find(getKey());
        mGold = first != records.end() && first->second.move_count <= uint32_t(mGoldMoves);
    }
    return mGold;
}

// Checked in this order: a "start" name, this board's own completion, then each connection naming
// this board at either end whose other board is complete. A board without a level can open only by
// the first two.
bool Board::isAvailable(const CompletionData& records) {
    if (startsWithStart(mName)) {
        return true;
    }
    if (isCompleted(records)) {
        return true;
    }
    if (!mLevel) {
        return false;
    }
    for (const BoardConnection& connection : mLevel->mBoardConnections) {
        const std::string* other = otherEnd(connection, mName);
        if (!other) {
            continue;
        }
        auto found = mLevel->mBoards.find(*other);
        if (found == mLevel->mBoards.end()) {
            // A connection to a board missing from the level is logged and skipped, so it opens
            // nothing.
            TE_LOG(WARN)("FIXME: board '%s' in connections but not in level", other->c_str());
            continue;
        }
        if (found->second->isCompleted(records)) {
            return true;
        }
    }
    return false;
}

// On a cache miss this scans every record, splitting each name and matching level and board
// separately. With no match, the cached value is NO_BEST_MOVES.
int32_t Board::getBestMoves(const CompletionData& records) {
    if (mBestMovesValid) {
        return mBestMoves;
    }
    const std::string& levelName = mLevel ? mLevel->mName : std::string();
    uint32_t best = NO_BEST_MOVES;
    std::string entryLevel;
    std::string entryBoard;
    for (const auto& item : records) {
        splitBoardKey(item.second.name, &entryLevel, &entryBoard);
        if (entryBoard == mName && entryLevel == levelName && item.second.move_count < best) {
            best = item.second.move_count;
        }
    }
    // Cached even when nothing matched, so later calls return this value even if the records gain
    // a result for the board.
    mBestMoves = int32_t(best);
    mBestMovesValid = true;
    return mBestMoves;
}

// The same scan as getBestMoves, over game frames; a board with no record caches the seconds of
// NO_BEST_FRAMES frames.
float Board::getBestTime(const CompletionData& records) {
    if (mBestTimeValid) {
        return mBestTime;
    }
    const std::string& levelName = mLevel ? mLevel->mName : std::string();
    uint32_t best = NO_BEST_FRAMES;
    std::string entryLevel;
    std::string entryBoard;
    for (const auto& item : records) {
        splitBoardKey(item.second.name, &entryLevel, &entryBoard);
        if (entryBoard == mName && entryLevel == levelName && item.second.game_frames < best) {
            best = item.second.game_frames;
        }
    }
    mBestTime = framesToSeconds(best);
    mBestTimeValid = true;
    return mBestTime;
}

// ---------------------------------------------------------------------------
// StatsEntry

StatsEntry::StatsEntry() : mName(" "), mMoves(999), mTime(999.0f), mGoldCount(0), mSilverCount(0) {}

// ---------------------------------------------------------------------------
// Level

Level::Level() : mLevelData(nullptr), mPosition{0.0f, 0.0f}, mSize(0.0f) {}

// A level with no boards counts as completed, and Level::isAvailable then opens it.
bool Level::isCompleted(const CompletionData& records) {
    for (auto& item : mBoards) {
        if (!item.second->isCompleted(records)) {
            return false;
        }
    }
    return true;
}

bool Level::isGold(const CompletionData& records, const CompletionData& goldRecords) {
    for (auto& item : mBoards) {
        if (!item.second->isGold(records, goldRecords)) {
            return false;
        }
    }
    return true;
}

// Mirrors Board::isAvailable one step up: neighbours come from mLevelData's level connections, and
// a neighbour counts only when every one of its boards is complete.
bool Level::isAvailable(const CompletionData& records) {
    if (startsWithStart(mName)) {
        return true;
    }
    if (isCompleted(records)) {
        return true;
    }
    if (!mLevelData) {
        return false;
    }
    for (const BoardConnection& connection : mLevelData->mLevelConnections) {
        const std::string* other = otherEnd(connection, mName);
        if (!other) {
            continue;
        }
        auto found = mLevelData->mLevels.find(*other);
        if (found == mLevelData->mLevels.end()) {
            TE_LOG(WARN)("FIXME: level '%s' in connections but not in chooser", other->c_str());
            continue;
        }
        if (found->second->isCompleted(records)) {
            return true;
        }
    }
    return false;
}

int32_t Level::countGoldBoards(const CompletionData& records, const CompletionData& goldRecords) {
    int32_t count = 0;
    for (auto& item : mBoards) {
        if (item.second->isGold(records, goldRecords)) {
            ++count;
        }
    }
    return count;
}

// Silver means completed but not gold, so each board adds to at most one of the two counts.
int32_t Level::countSilverBoards(const CompletionData& records, const CompletionData& goldRecords) {
    int32_t count = 0;
    for (auto& item : mBoards) {
        Board* board = item.second.get();
        if (!board->isGold(records, goldRecords) && board->isCompleted(records)) {
            ++count;
        }
    }
    return count;
}

// Reads each board's getBestMoves cache, so an unplayed board adds 1000000 or 9999 depending on
// what filled its cache.
int32_t Level::sumBestMoves(const CompletionData& records) {
    int32_t sum = 0;
    for (auto& item : mBoards) {
        sum += item.second->getBestMoves(records);
    }
    return sum;
}

float Level::sumBestTimes(const CompletionData& records) {
    float sum = 0.0f;
    for (auto& item : mBoards) {
        sum += item.second->getBestTime(records);
    }
    return sum;
}

// The entry carries mDisplayName, while makeStatistics files it under mName. Every count and sum
// reads through the boards' caches.
ref<StatsEntry> Level::makeStatsEntry(const CompletionData& records, const CompletionData& goldRecords) {
    ref<StatsEntry> entry(new StatsEntry());
    entry->mName = mDisplayName;
    entry->mGoldCount = countGoldBoards(records, goldRecords);
    entry->mMoves = sumBestMoves(records);
    entry->mSilverCount = countSilverBoards(records, goldRecords);
    entry->mTime = sumBestTimes(records);
    return entry;
}

// Collects the minima afresh on each call; LevelData::updateBestMoves collects them once for all
// levels.
int32_t Level::updateBestMoves(const CompletionData& records) {
    return storeBestMoves(this, collectBestResults(records));
}

float Level::updateBestTimes(const CompletionData& records) {
    return storeBestTimes(this, collectBestResults(records));
}

// ---------------------------------------------------------------------------
// LevelData

LevelData::LevelData() : mMapSize(0.0f) {}

bool LevelData::isCompleted(const CompletionData& records) {
    for (auto& item : mLevels) {
        if (!item.second->isCompleted(records)) {
            return false;
        }
    }
    return true;
}

int32_t LevelData::countGoldBoards(const CompletionData& records, const CompletionData& goldRecords) {
    int32_t count = 0;
    for (auto& item : mLevels) {
        count += item.second->countGoldBoards(records, goldRecords);
    }
    return count;
}

int32_t LevelData::countSilverBoards(const CompletionData& records, const CompletionData& goldRecords) {
    int32_t count = 0;
    for (auto& item : mLevels) {
        count += item.second->countSilverBoards(records, goldRecords);
    }
    return count;
}

int32_t LevelData::sumBestMoves(const CompletionData& records) {
    int32_t sum = 0;
    for (auto& item : mLevels) {
        sum += item.second->sumBestMoves(records);
    }
    return sum;
}

float LevelData::sumBestTimes(const CompletionData& records) {
    float sum = 0.0f;
    for (auto& item : mLevels) {
        sum += item.second->sumBestTimes(records);
    }
    return sum;
}

// One collection serves every level. The result is the sum of all the levels' sums, with each
// unplayed board adding 9999.
int32_t LevelData::updateBestMoves(const CompletionData& records) {
    BestResults best = collectBestResults(records);
    int32_t sum = 0;
    for (auto& item : mLevels) {
        sum += storeBestMoves(item.second.get(), best);
    }
    return sum;
}

float LevelData::updateBestTimes(const CompletionData& records) {
    BestResults best = collectBestResults(records);
    float sum = 0.0f;
    for (auto& item : mLevels) {
        sum += storeBestTimes(item.second.get(), best);
    }
    return sum;
}

// Adds one entry per level under its mName, then "Overall", built from the LevelData-wide counts
// and sums and stored last under the key "Overall".
StatsTable LevelData::makeStatistics(const CompletionData& records, const CompletionData& goldRecords) {
    StatsTable table;
    for (auto& item : mLevels) {
        table[item.second->mName] = item.second->makeStatsEntry(records, goldRecords);
    }
    ref<StatsEntry> overall(new StatsEntry());
    overall->mName = "Overall";
    overall->mGoldCount = countGoldBoards(records, goldRecords);
    overall->mSilverCount = countSilverBoards(records, goldRecords);
    overall->mMoves = sumBestMoves(records);
    overall->mTime = sumBestTimes(records);
    table["Overall"] = overall;
    return table;
}

// Returns the existing level, or makes one whose back pointer is this. The returned pointer stays
// valid while mLevels holds the level.
Level* LevelData::findOrCreateLevel(const std::string& levelName) {
    auto found = mLevels.find(levelName);
    if (found != mLevels.end()) {
        return found->second.get();
    }
    ref<Level> level(new Level());
    level->mName = levelName;
    level->mLevelData = this;
    mLevels[levelName] = level;
    return level.get();
}

// Creates the level first when needed. The new board's mLevel link is what makes getKey give
// "level.board".
Board* LevelData::findOrCreateBoard(const std::string& levelName, const std::string& boardName) {
    Level* level = findOrCreateLevel(levelName);
    auto found = level->mBoards.find(boardName);
    if (found != level->mBoards.end()) {
        return found->second.get();
    }
    ref<Board> board(new Board());
    board->mName = boardName;
    board->mLevel = level;
    level->mBoards[boardName] = board;
    return board.get();
}

}  // namespace vantrel
}  // namespace tovak
