/*
 * Tests the level model, where LevelData holds levels and each level holds boards. Boards answer
 * availability, completion, gold and best-result questions from completion records keyed as
 * level.board. Board answers are cached behind valid flags that some tests clear by hand, and
 * updateBestMoves and updateBestTimes refill the caches, storing 9999 for unplayed boards.
 * makeStatistics builds one row per level plus an Overall row. Records are inserted directly with
 * emplace, so their order is insertion order, not rank.
 */
#include "game/cpp/io/level_data.h"

#include <gtest/gtest.h>

#include "tests/tlib0/log_capture.h"

using namespace tovak;
using namespace tovak::vantrel;

namespace {

// The player defaults to "p", since these tests only look at results.
BoardCompletionEntry result(const std::string& key, uint32_t moves, uint32_t frames,
                            const std::string& player = "p") {
    BoardCompletionEntry entry(key);
    entry.move_count = moves;
    entry.game_frames = frames;
    entry.player_name = player;
    return entry;
}

// Inserts without addCompletionEntry, so no ranking, limit or placeholder rule applies.
void add(CompletionData& records, const BoardCompletionEntry& entry) { records.emplace(entry.name, entry); }

size_t countOccurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    // Searching again from pos + 1 also counts overlapping matches.
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

TEST(LevelModel, EntryKeyAndOrder) {
    ref<LevelData> data(new LevelData());
    Board* board = data->findOrCreateBoard("forest", "b2");
    // An entry built from a board takes the key level.board and zero results.
    BoardCompletionEntry fromBoard(*board);
    EXPECT_EQ("forest.b2", fromBoard.name);
    EXPECT_EQ(0u, fromBoard.move_count);
    EXPECT_EQ(0u, fromBoard.game_frames);
    EXPECT_EQ("", fromBoard.player_name);

    // Order is by name first, then moves, then frames.
    EXPECT_TRUE(result("a.x", 9, 9) < result("b.x", 1, 1));
    EXPECT_TRUE(result("a.x", 1, 9) < result("a.x", 2, 1));
    EXPECT_TRUE(result("a.x", 2, 1) < result("a.x", 2, 2));
    // Equal entries are not less than each other, as a strict order needs.
    EXPECT_FALSE(result("a.x", 2, 2) < result("a.x", 2, 2));
    // Unsigned comparison of the counts.
    EXPECT_TRUE(result("a.x", 5, 0) < result("a.x", 0x80000000u, 0));
}

TEST(LevelModel, FindOrCreateReusesAndLinksOwners) {
    ref<LevelData> data(new LevelData());
    Level* level = data->findOrCreateLevel("L");
    // Asking twice returns the same object rather than a second level.
    EXPECT_EQ(level, data->findOrCreateLevel("L"));
    EXPECT_EQ(data.get(), level->mLevelData);
    Board* board = data->findOrCreateBoard("L", "B");
    EXPECT_EQ(board, data->findOrCreateBoard("L", "B"));
    EXPECT_EQ(level, board->mLevel);
    // Only one level and one board exist after the repeated calls.
    EXPECT_EQ(1u, data->mLevels.size());
    EXPECT_EQ(1u, level->mBoards.size());
}

TEST(LevelModel, LevelWithoutBoards) {
    ref<LevelData> data(new LevelData());
    Level* level = data->findOrCreateLevel("empty");
    CompletionData none;
    // With no boards the checks hold vacuously: completed and gold are true, and counts and sums
    // are zero.
    EXPECT_TRUE(level->isCompleted(none));
    EXPECT_TRUE(level->isGold(none, none));
    EXPECT_EQ(0, level->countGoldBoards(none, none));
    EXPECT_EQ(0, level->countSilverBoards(none, none));
    EXPECT_EQ(0, level->sumBestMoves(none));
    EXPECT_EQ(0.0f, level->sumBestTimes(none));
}

TEST(LevelModel, StartBoardsAreAvailable) {
    const struct {
        const char* name;
        bool available;
    } cases[] = {{"start", true}, {"start2", true}, {"startX", true}, {"xstart", false}, {"Start", false}};
    ref<LevelData> data(new LevelData());
    CompletionData none;
    for (const auto& c : cases) {
        EXPECT_EQ(c.available, data->findOrCreateBoard("L", c.name)->isAvailable(none)) << c.name;
    }
}

TEST(LevelModel, ConnectionsMakeBoardsAvailableInEitherOrder) {
    CompletionData records;
    add(records, result("L.done", 3, 10));
    // Runs once per connection direction, each time with fresh data.
    for (bool reversed : {false, true}) {
        ref<LevelData> data(new LevelData());
        data->findOrCreateBoard("L", "done");
        Board* next = data->findOrCreateBoard("L", "next");
        Board* far = data->findOrCreateBoard("L", "far");
        Level* level = data->findOrCreateLevel("L");
        // done is completed in records, so a connection in either direction opens next; far has no
        // connection and stays closed.
        level->mBoardConnections.push_back(reversed ? BoardConnection("next", "done")
                                                    : BoardConnection("done", "next"));
        EXPECT_TRUE(next->isAvailable(records)) << reversed;
        EXPECT_FALSE(far->isAvailable(records)) << reversed;
    }
}

TEST(LevelModel, ConnectionToMissingBoardWarnsOncePerQuery) {
    LogCapture log;
    ref<LevelData> data(new LevelData());
    Board* board = data->findOrCreateBoard("L", "b");
    data->findOrCreateLevel("L")->mBoardConnections.push_back(BoardConnection("b", "ghost"));
    CompletionData none;
    EXPECT_FALSE(board->isAvailable(none));
    // The warning appears on every availability query, not just the first.
    EXPECT_EQ(1u, countOccurrences(log.text(), "FIXME: board 'ghost' in connections but not in level"));
    EXPECT_FALSE(board->isAvailable(none));
    EXPECT_EQ(2u, countOccurrences(log.text(), "FIXME: board 'ghost' in connections but not in level"));
}

TEST(LevelModel, LevelAvailability) {
    LogCapture log;
    ref<LevelData> data(new LevelData());
    data->findOrCreateBoard("first", "b");
    Board* second = data->findOrCreateBoard("second", "b");
    data->findOrCreateBoard("third", "b");
    data->findOrCreateLevel("startLevel");
    // Level connections: second is linked to the completed first, and third to a level that does
    // not exist.
    data->mLevelConnections.push_back(BoardConnection("second", "first"));
    data->mLevelConnections.push_back(BoardConnection("third", "nowhere"));
    CompletionData records;
    add(records, result("first.b", 1, 1));
    (void)second;
    // startLevel has no boards, records or connections, yet it is available.
    EXPECT_TRUE(data->findOrCreateLevel("startLevel")->isAvailable(records));
    EXPECT_TRUE(data->findOrCreateLevel("first")->isAvailable(records));   // completed
    EXPECT_TRUE(data->findOrCreateLevel("second")->isAvailable(records));  // linked to first
    EXPECT_FALSE(data->findOrCreateLevel("third")->isAvailable(records));
    EXPECT_NE(std::string::npos, log.text().find("FIXME: level 'nowhere' in connections but not in chooser"));
}

TEST(LevelModel, GoldThreshold) {
    const struct {
        int32_t goldMoves;
        uint32_t moves;
        bool gold;
    } cases[] = {{0, 1, false}, {10, 10, true}, {10, 11, false}, {10, 3, true}};
    for (const auto& c : cases) {
        ref<LevelData> data(new LevelData());
        Board* board = data->findOrCreateBoard("L", "b");
        board->mGoldMoves = c.goldMoves;
        CompletionData records;
        add(records, result("L.b", c.moves, 100));
        CompletionData gold;
        EXPECT_EQ(c.gold, board->isGold(records, gold)) << c.goldMoves << " " << c.moves;
        EXPECT_TRUE(board->isCompleted(records));
        Level* level = board->mLevel;
        // A completed board counts as either gold or silver, never both.
        EXPECT_EQ(c.gold ? 1 : 0, level->countGoldBoards(records, gold));
        EXPECT_EQ(c.gold ? 0 : 1, level->countSilverBoards(records, gold));
    }
}

TEST(LevelModel, QueriesAreCachedUntilInvalidated) {
    ref<LevelData> data(new LevelData());
    Board* board = data->findOrCreateBoard("L", "b");
    CompletionData records;
    EXPECT_FALSE(board->isCompleted(records));
    // With no record, the best moves value is 1000000.
    EXPECT_EQ(1000000, board->getBestMoves(records));
    add(records, result("L.b", 7, 40));
    // Still false and 1000000: both answers were cached, so the new record is not seen.
    EXPECT_FALSE(board->isCompleted(records));
    EXPECT_EQ(1000000, board->getBestMoves(records));
    // Clearing the flags forces recomputation from the current records.
    board->mCompletedValid = false;
    board->mBestMovesValid = false;
    EXPECT_TRUE(board->isCompleted(records));
    EXPECT_EQ(7, board->getBestMoves(records));
}

TEST(LevelModel, BestMovesAndTimes) {
    ref<LevelData> data(new LevelData());
    Board* board = data->findOrCreateBoard("L", "b");
    Board* empty = data->findOrCreateBoard("L", "e");
    CompletionData records;
    add(records, result("L.b", 12, 4000));
    add(records, result("L.b", 15, 3000));
    add(records, result("M.b", 1, 1));  // same board name in another level
    EXPECT_EQ(12, board->getBestMoves(records));
    // Best time comes from the fewest frames of any entry, not from the best-moves entry: 3000
    // frames give 150.0, a factor of 20 that the statistics test repeats (20 frames give 1.0).
    EXPECT_FLOAT_EQ(150.0f, board->getBestTime(records));
    EXPECT_EQ(1000000, empty->getBestMoves(records));
    // With no record, the best time is 50000.0.
    EXPECT_FLOAT_EQ(50000.0f, empty->getBestTime(records));
}

TEST(LevelModel, UpdateBestValuesUsesPlaceholdersForUnplayedBoards) {
    ref<LevelData> data(new LevelData());
    Board* board = data->findOrCreateBoard("L", "b");
    Board* empty = data->findOrCreateBoard("L", "e");
    Board* twin = data->findOrCreateBoard("M", "b");
    CompletionData records;
    add(records, result("L.b", 12, 4000));
    add(records, result("L.b", 15, 3000));
    // 9999 replaces the empty defaults for e and for M's b: 12 + 9999 + 9999.
    EXPECT_EQ(12 + 9999 + 9999, data->updateBestMoves(records));
    EXPECT_FLOAT_EQ(150.0f + 9999.0f + 9999.0f, data->updateBestTimes(records));
    // The update also fills the caches, so the getters below return the stored values.
    EXPECT_TRUE(board->mBestMovesValid);
    EXPECT_TRUE(board->mBestTimeValid);
    EXPECT_EQ(12, board->getBestMoves(records));
    EXPECT_FLOAT_EQ(150.0f, board->getBestTime(records));
    EXPECT_EQ(9999, empty->getBestMoves(records));
    EXPECT_FLOAT_EQ(9999.0f, empty->getBestTime(records));
    // A board of the same name in another level keeps its own (absent) results.
    EXPECT_EQ(9999, twin->getBestMoves(records));
    // The per-level form only touches its own boards.
    twin->mBestMovesValid = false;
    // Only L's boards are summed, and M's flag stays cleared.
    EXPECT_EQ(12 + 9999, data->findOrCreateLevel("L")->updateBestMoves(records));
    EXPECT_FALSE(twin->mBestMovesValid);
}

TEST(LevelModel, StatisticsHaveOneRowPerLevelAndOverall) {
    ref<LevelData> data(new LevelData());
    Board* a1 = data->findOrCreateBoard("alpha", "a1");
    data->findOrCreateBoard("alpha", "a2");
    Board* b1 = data->findOrCreateBoard("beta", "b1");
    data->findOrCreateLevel("alpha")->mDisplayName = "Alpha";
    data->findOrCreateLevel("beta")->mDisplayName = "Beta";
    a1->mGoldMoves = 5;
    b1->mGoldMoves = 5;
    CompletionData records;
    add(records, result("alpha.a1", 4, 20));
    add(records, result("beta.b1", 9, 60));
    CompletionData gold;
    // These update calls store the 9999 placeholder that the expected sums use for the unplayed
    // a2.
    data->updateBestMoves(records);
    data->updateBestTimes(records);

    StatsTable table = data->makeStatistics(records, gold);
    // One row per level, keyed by level name, plus Overall.
    ASSERT_EQ(3u, table.size());
    const StatsEntry& alpha = *table.at("alpha");
    const StatsEntry& beta = *table.at("beta");
    const StatsEntry& overall = *table.at("Overall");
    EXPECT_EQ("Alpha", alpha.mName);
    EXPECT_EQ(1, alpha.mGoldCount);
    EXPECT_EQ(0, alpha.mSilverCount);
    // a1's 4 moves plus a2's placeholder; a1's 20 frames give 1.0.
    EXPECT_EQ(4 + 9999, alpha.mMoves);
    EXPECT_FLOAT_EQ(1.0f + 9999.0f, alpha.mTime);
    EXPECT_EQ("Beta", beta.mName);
    EXPECT_EQ(0, beta.mGoldCount);
    // 9 moves is over beta's gold threshold of 5, so b1 is silver; its 60 frames give 3.0.
    EXPECT_EQ(1, beta.mSilverCount);
    EXPECT_EQ(9, beta.mMoves);
    EXPECT_FLOAT_EQ(3.0f, beta.mTime);
    EXPECT_EQ("Overall", overall.mName);
    EXPECT_EQ(alpha.mGoldCount + beta.mGoldCount, overall.mGoldCount);
    EXPECT_EQ(alpha.mSilverCount + beta.mSilverCount, overall.mSilverCount);
    EXPECT_EQ(alpha.mMoves + beta.mMoves, overall.mMoves);
    EXPECT_FLOAT_EQ(alpha.mTime + beta.mTime, overall.mTime);
}

TEST(LevelModel, StatsEntryDefaults) {
    ref<StatsEntry> entry(new StatsEntry());
    EXPECT_EQ(" ", entry->mName);
    EXPECT_EQ(999, entry->mMoves);
    EXPECT_EQ(999.0f, entry->mTime);
    EXPECT_EQ(0, entry->mGoldCount);
    EXPECT_EQ(0, entry->mSilverCount);
}
