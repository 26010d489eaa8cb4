/*
 * Tests how completion records are ranked, written as text, read back, and saved to and loaded
 * from disk. Records live in a multimap keyed by board name. addCompletionEntry keeps each board's
 * entries in rank order, capped at seven, and formatCompletionData and readCompletionData convert
 * them to and from an XML-like text. saveCompletionData writes an encrypted completion.bin through
 * a completion.bin.new file, plus a plain completion.dat copy, and loadCompletionData reads
 * completion.bin. The file tests point the global g_fileSystem at a temporary directory and swap
 * in file systems whose writes or renames fail, then inspect the files and the captured log.
 */
#include "game/cpp/io/completion_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "game/cpp/gir/gir.h"
#include "tests/game_data/text_streams.h"
#include "tests/tlib0/log_capture.h"
#include "tests/tlib0/temp_dir.h"
#include "tlib0/cpp/build_settings.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/cryptopp_streams.h"

using namespace tovak;
using namespace tovak::vantrel;

namespace {

// Builds an entry for the board key with the given moves, frames and player, the only fields these
// tests set.
BoardCompletionEntry result(const std::string& key, uint32_t moves, uint32_t frames, const std::string& player) {
    BoardCompletionEntry entry(key);
    entry.move_count = moves;
    entry.game_frames = frames;
    entry.player_name = player;
    return entry;
}

// Lists one board's player names in the multimap's stored order. For entries added through
// addCompletionEntry this is rank order, best first; for records read from text it is document
// order.
std::vector<std::string> playersOf(const CompletionData& records, const std::string& key) {
    std::vector<std::string> names;
    auto range = records.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        names.push_back(it->second.player_name);
    }
    return names;
}

// The records' text encrypted as the game writes it, with the given key.
std::string encryptedWith(const uint8_t key[16], const std::string& text) {
    ref<io::BufferOutputStream> sink(new io::BufferOutputStream(64, 64));
    // The 16 key bytes are passed twice, as key and as IV, the same way the pass-phrase test
    // decrypts saved files. Closing finishes the stream before sink is read.
    ref<io::IStream> encrypting = io::createEncryptingOutputStream(sink, key, 16, key, 16);
    encrypting->write(text.data(), int(text.size()));
    encrypting->close();
    return bufferText(sink);
}

// A 16-byte key that loadCompletionData is expected to reject, used to make unreadable encrypted
// files.
const uint8_t OTHER_KEY[16] = {'a', 'n', 'o', 't', 'h', 'e', 'r', '-', 'p', 'h', 'r', 'a', 's', 'e', '-', 'x'};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fills board L.b to the seven-entry limit with moves 10, 20 … 70, all at 100 frames, players p1
// to p7, so the best-to-worst order matches insertion order.
CompletionData sevenResults() {
    CompletionData records;
    for (uint32_t i = 1; i <= 7; ++i) {
        addCompletionEntry(records, result("L.b", i * 10, 100, "p" + std::to_string(i)));
    }
    return records;
}

// Points g_fileSystem at a fresh directory for one test.
class RecordFiles : public ::testing::Test {
protected:
    // Chrooting into a fresh TempDir makes the game's file names, such as completion.bin, resolve
    // inside that directory.
    void SetUp() override { g_fileSystem = new io::ChrootFileSystem(new io::StdFileSystem(), dir.path()); }
    // Clearing the global matters because the test without a file system, and the global record
    // tests, assert that g_fileSystem is empty.
    void TearDown() override { g_fileSystem = nullptr; }

    TempDir dir;
};

// A stream whose every write fails, as on a full disk.
class FullDiskStream : public io::IStream, public SimpleIObject {
public:
    // Both write overloads throw, so whichever one the caller uses fails like a full disk.
    void write(const void*, int) override { throw io::IOException("no space left on device"); }
    void write(uint8_t) override { throw io::IOException("no space left on device"); }
    bool isReadable() override { return false; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return false; }
};

// Hands out failing streams for writes to one file name.
class FullDiskFileSystem : public io::ChrootFileSystem {
public:
    FullDiskFileSystem(const std::string& root, const std::string& failingName)
        : ChrootFileSystem(new io::StdFileSystem(), root), mFailingName(failingName) {}
    ref<io::IStream> open(const io::tepath& path, io::OpenMode::t mode) override {
        // The base open runs first, so the file is really created on disk and only the returned
        // stream is swapped. This lets tests check that a failed save removes the file it left.
        ref<io::IStream> stream = ChrootFileSystem::open(path, mode);
        // Only write opens of the named file fail; reads and other files pass through, so the rest
        // of a save still works.
        if ((mode & io::OpenMode::WRITE) && path.getName() == mFailingName) {
            return ref<io::IStream>(new FullDiskStream());
        }
        return stream;
    }

private:
    std::string mFailingName;
};

}  // namespace

TEST(CompletionRecords, KeepsTheBestSevenPerBoard) {
    CompletionData records = sevenResults();
    ASSERT_EQ(7u, records.count("L.b"));

    // Each scenario works on its own copy of the seven-entry start.
    CompletionData better = records;
    // 15 moves ranks after p1 (10) and before p2 (20). With eight entries, the worst, p7 at 70
    // moves, is dropped.
    addCompletionEntry(better, result("L.b", 15, 1, "new"));
    EXPECT_EQ((std::vector<std::string>{"p1", "new", "p2", "p3", "p4", "p5", "p6"}), playersOf(better, "L.b"));

    CompletionData worst = records;
    // 99 moves is worse than all seven, so the new entry itself is the one dropped and the list is
    // unchanged.
    addCompletionEntry(worst, result("L.b", 99, 1, "new"));
    EXPECT_EQ((std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6", "p7"}), playersOf(worst, "L.b"));
}

TEST(CompletionRecords, EqualResultRanksAheadAndTicksBreakTies) {
    CompletionData records;
    addCompletionEntry(records, result("L.b", 10, 200, "old"));
    addCompletionEntry(records, result("L.b", 10, 300, "slower"));
    // Same 10 moves and 200 frames as old, so the newer entry goes first. slower loses on frames
    // despite equal moves.
    addCompletionEntry(records, result("L.b", 10, 200, "new"));
    EXPECT_EQ((std::vector<std::string>{"new", "old", "slower"}), playersOf(records, "L.b"));
}

TEST(CompletionRecords, PlaceholderEntriesAreDroppedAtTheNextMergeOfTheirBoard) {
    CompletionData records;
    addCompletionEntry(records, result("L.b", 10, 1, "kept"));
    // A placeholder on another board, which shows that dropping happens per board.
    addCompletionEntry(records, result("L.other", 3, 1, PLACEHOLDER_PLAYER_NAME));
    addCompletionEntry(records, result("L.b", 5, 1, PLACEHOLDER_PLAYER_NAME));
    // The new entry is kept while the name is typed.
    EXPECT_EQ((std::vector<std::string>{PLACEHOLDER_PLAYER_NAME, "kept"}), playersOf(records, "L.b"));
    // Adding to L.b removes L.b's earlier placeholder even though the new entry has the same
    // result; L.other's placeholder is untouched.
    addCompletionEntry(records, result("L.b", 5, 1, "Anonymous"));
    EXPECT_EQ((std::vector<std::string>{"Anonymous", "kept"}), playersOf(records, "L.b"));
    EXPECT_EQ((std::vector<std::string>{PLACEHOLDER_PLAYER_NAME}), playersOf(records, "L.other"));
}

TEST(CompletionRecords, WritesTheExactText) {
    CompletionData records;
    // An empty record set still writes the root element.
    EXPECT_EQ("<completion-data>\n</completion-data>\n", formatCompletionData(records));
    addCompletionEntry(records, result("b.x", 4, 90, ""));
    // Inserted after b.x but written first, because output follows key order. The name exercises
    // escaping of &, ' and <, while > is written as is.
    addCompletionEntry(records, result("a.y", 7, 120, "Tom & 'Jo' <3>"));
    ref<io::BufferOutputStream> out(new io::BufferOutputStream(16, 16));
    // Writing to a stream must yield the exact text below: one line per entry, four-space indent,
    // single-quoted attributes.
    writeCompletionData(records, out);
    EXPECT_EQ(
        "<completion-data>\n"
        "    <completion-entry name='a.y' move_count='7' game_frames='120' player_name='Tom &amp; &apos;Jo&apos; "
        "&lt;3>'/>\n"
        "    <completion-entry name='b.x' move_count='4' game_frames='90' player_name=''/>\n"
        "</completion-data>\n",
        bufferText(out));
}

TEST(CompletionRecords, ReadsEntriesInDocumentOrder) {
    // Elements other than completion-entry are skipped. Numbers come from their leading digits, so
    // '9x' gives 9 and 'abc' gives 0. A leading space is accepted, and a missing player_name gives
    // an empty name.
    CompletionData records = readCompletionData(textStream(
        "<completion-data>"
        "<completion-entry name='L.b' move_count='12' game_frames='300' player_name='Ann'/>"
        "<note name='L.b' move_count='1' game_frames='1'/>"
        "<completion-entry name='L.b' move_count='9x' game_frames='abc'/>"
        "<completion-entry name='K.a' move_count=' 3' game_frames='4' player_name=''/>"
        "<completion-entry name='K.z' move_count='99999999999999' game_frames='-1'/>"
        "</completion-data>"));
    ASSERT_EQ(4u, records.size());
    // Entries are not re-ranked on reading: the 9-move entry stays after Ann's 12-move one.
    EXPECT_EQ((std::vector<std::string>{"Ann", ""}), playersOf(records, "L.b"));
    auto second = std::next(records.find("L.b"));
    EXPECT_EQ(9u, second->second.move_count);
    EXPECT_EQ(0u, second->second.game_frames);
    EXPECT_EQ(3u, records.find("K.a")->second.move_count);
    // Numbers beyond the range are held at its end; a negative count wraps
    // like the stored unsigned value it came from.
    EXPECT_EQ(uint32_t(INT32_MAX), records.find("K.z")->second.move_count);
    EXPECT_EQ(0xFFFFFFFFu, records.find("K.z")->second.game_frames);
}

TEST(CompletionRecords, RejectsBadDocuments) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<completion/>", "root element is not completion-data"},
        {"<completion-data><completion-entry move_count='1' game_frames='1'/></completion-data>",
         "missing completion-entry['name']"},
        {"<completion-data><completion-entry name='a.b' game_frames='1'/></completion-data>",
         "missing completion-entry['move_count']"},
        {"<completion-data><completion-entry name='a.b' move_count='1'/></completion-data>",
         "missing completion-entry['game_frames']"},
    };
    // Each case lacks one required piece and must throw InvalidArgumentException with the exact
    // message; ADD_FAILURE reports a document that was accepted.
    for (const auto& c : cases) {
        try {
            readCompletionData(textStream(c.text));
            ADD_FAILURE() << c.text;
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(c.message, e.getMessage());
        }
    }
    // Unterminated text fails earlier, in the parser, with a different exception type.
    EXPECT_THROW(readCompletionData(textStream("<completion-data>")), ParseException);
}

TEST_F(RecordFiles, SaveAndLoadRoundTrip) {
    CompletionData records = sevenResults();
    addCompletionEntry(records, result("M.c", 3, 60, "O'Neil & Sons"));
    addCompletionEntry(records, result("M.d", 3, 60, ""));
    // Old files longer than the new text check that saving truncates rather than overwriting in
    // place.
    dir.write("completion.dat", std::string(5000, 'x'));  // longer than the new text
    dir.write("completion.bin", std::string(5000, 'x'));
    saveCompletionData(records);

    EXPECT_EQ(formatCompletionData(records), dir.read("completion.dat"));
    std::string encrypted = dir.read("completion.bin");
    // Encryption here adds no bytes: the file is exactly as long as the text.
    EXPECT_EQ(formatCompletionData(records).size(), encrypted.size());
    // The element name must not appear in readable form in the encrypted file.
    EXPECT_EQ(std::string::npos, encrypted.find("completion-entry"));
    // The temporary file used while saving is gone after a successful save.
    EXPECT_FALSE(std::filesystem::exists(dir / "completion.bin.new"));

    CompletionData loaded = loadCompletionData();
    ASSERT_EQ(records.size(), loaded.size());
    EXPECT_EQ(formatCompletionData(records), formatCompletionData(loaded));
    // Apostrophe and ampersand survive the escape and unescape round trip.
    EXPECT_EQ((std::vector<std::string>{"O'Neil & Sons"}), playersOf(loaded, "M.c"));
    EXPECT_EQ((std::vector<std::string>{""}), playersOf(loaded, "M.d"));
}

TEST_F(RecordFiles, FailedSaveKeepsThePreviousRecords) {
    CompletionData records;
    addCompletionEntry(records, result("L.b", 1, 2, "first"));
    saveCompletionData(records);
    // A better result (1 frame against 2), so a successful second save would have changed who is
    // first.
    addCompletionEntry(records, result("L.b", 1, 1, "second"));

    // Replaces the file system set in SetUp; TearDown still clears it.
    g_fileSystem = new FullDiskFileSystem(dir.path(), "completion.bin.new");
    try {
        saveCompletionData(records);
        ADD_FAILURE() << "the save did not fail";
    } catch (const io::IOException& e) {
        // The caller's warning names the file and the system's reason.
        EXPECT_TRUE(contains(e.getMessage(), "completion.bin")) << e.getMessage();
        EXPECT_TRUE(contains(e.getMessage(), "no space left on device")) << e.getMessage();
    }
    // The failed temporary file is removed, and the last good completion.bin still loads with only
    // "first".
    EXPECT_FALSE(std::filesystem::exists(dir / "completion.bin.new"));
    EXPECT_EQ((std::vector<std::string>{"first"}), playersOf(loadCompletionData(), "L.b"));
}

TEST_F(RecordFiles, ATextCopyThatCannotBeWrittenLeavesTheEncryptedRecordsSaved) {
    CompletionData records;
    addCompletionEntry(records, result("L.b", 1, 2, "first"));
    saveCompletionData(records);

    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* reason;
    } cases[] = {
        {"a full disk", [&] { g_fileSystem = new FullDiskFileSystem(dir.path(), "completion.dat"); },
         "no space left on device"},
        {"a directory in its place",
         [&] {
             g_fileSystem = new io::ChrootFileSystem(new io::StdFileSystem(), dir.path());
             // Replaces the text copy with a non-empty directory, which cannot be opened as a
             // file. Its inner file checks that the save does not delete it.
             std::filesystem::remove(dir / "completion.dat");
             std::filesystem::create_directory(dir / "completion.dat");
             dir.write("completion.dat/mine", "x");
         },
         "Is a directory"},
    };
    // Each case adds a better entry ('better 2', then 'better 3', which ties and ranks ahead as
    // the newer one). Each save therefore changes the records, and the reload proves this save
    // wrote completion.bin.
    int moves = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        addCompletionEntry(records, result("L.b", 1, 1, formatString("better %d", ++moves)));
        LogCapture log;
        // A failed text copy is only logged; the save returns normally.
        EXPECT_NO_THROW(saveCompletionData(records));
        EXPECT_EQ(formatCompletionData(records), formatCompletionData(loadCompletionData()));
        // The warning must be on the first log line and name both the file and the system's
        // reason.
        const std::string warning = log.text().substr(0, log.text().find('\n'));
        EXPECT_TRUE(contains(warning, "[WARN] could not write completion.dat")) << log.text();
        EXPECT_TRUE(contains(warning, c.reason)) << log.text();
    }
    // The directory standing in for completion.dat keeps its content after both saves.
    EXPECT_EQ("x", dir.read("completion.dat/mine"));
}

TEST_F(RecordFiles, EncryptedFileUsesThePassPhrase) {
    CompletionData records;
    addCompletionEntry(records, result("L.b", 1, 2, "me"));
    saveCompletionData(records);
    const std::string& phrase = completionPassphrase();
    // The first 16 bytes of the pass phrase act as both key and IV, so the phrase must be at least
    // 16 bytes long.
    const uint8_t* key = reinterpret_cast<const uint8_t*>(phrase.data());
    ref<io::IStream> plain = io::createDecryptingInputStream(textStream(dir.read("completion.bin")), key, 16, key, 16);
    EXPECT_EQ(formatCompletionData(records), io::readAllAsString(plain.get()));
}

TEST_F(RecordFiles, UnreadableFilesGiveEmptyRecordsWithAWarning) {
    CompletionData records;
    addCompletionEntry(records, result("L.b", 1, 2, "me"));
    const std::string text = formatCompletionData(records);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"other pass phrase", encryptedWith(OTHER_KEY, text)},
        {"empty", ""},
        {"plain text", text},
    };
    for (const auto& c : cases) {
        dir.write("completion.bin", c.bytes);
        LogCapture log;
        EXPECT_TRUE(loadCompletionData().empty()) << c.what;
        EXPECT_NE(std::string::npos, log.text().find("[WARN] encrypted completionData load failed")) << c.what;
        // The warning must not reveal the pass phrase.
        EXPECT_EQ(std::string::npos, log.text().find(completionPassphrase())) << c.what;
    }
}

TEST_F(RecordFiles, AFirstStartIsOneInfoLineAndLeavesNothingBehind) {
    LogCapture log;
    EXPECT_TRUE(loadCompletionData().empty());
    const std::vector<std::string> lines = log.lines();
    // A missing file at first start gives exactly one log line, an info rather than a warning.
    ASSERT_EQ(1u, lines.size()) << log.text();
    EXPECT_TRUE(contains(lines[0], "[INFO] no completion records yet: completion.bin does not exist")) << lines[0];

    CompletionData records;
    addCompletionEntry(records, result("L.b", 1, 2, "me"));
    saveCompletionData(records);
    EXPECT_EQ(formatCompletionData(records), formatCompletionData(loadCompletionData()));
    // A missing file is not treated as unreadable, so the save moves nothing aside.
    EXPECT_FALSE(std::filesystem::exists(dir / "completion.bin.unreadable"));
}

// Records that could not be read are never replaced: the next save moves the
// file aside (to the first free name) and says where.
TEST(CompletionRecordsKept, AnUnreadableFileIsMovedAsideBeforeTheNextSave) {
    // The text of one earlier record, encrypted below with the wrong key to make an unreadable
    // file.
    const std::string oldText = formatCompletionData([] {
        CompletionData r;
        addCompletionEntry(r, result("L.old", 3, 4, "earlier"));
        return r;
    }());
    struct Case {
        const char* what;
        // Puts the unreadable completion.bin into the directory; false when
        // the case cannot be shown here.
        std::function<bool(const TempDir&)> setUp;
        // Checks what was moved aside.
        std::function<void(const TempDir&, const std::string& keptAs)> kept;
    };
    const std::string otherKey = encryptedWith(OTHER_KEY, oldText);
    // Builds a check that the kept file holds exactly the given bytes.
    auto holdsBytes = [](const std::string& bytes) {
        return [bytes](const TempDir& d, const std::string& keptAs) { EXPECT_EQ(bytes, d.read(keptAs)); };
    };
    const Case cases[] = {
        {"written with another pass phrase", [&](const TempDir& d) { d.write("completion.bin", otherKey); return true; },
         holdsBytes(otherKey)},
        {"damaged", [](const TempDir& d) { d.write("completion.bin", "\x01\x02garbage"); return true; },
         holdsBytes("\x01\x02garbage")},
        {"a directory in its place",
         [](const TempDir& d) {
             // A directory with a file in it cannot be read as records. The check finds its file
             // under the new name, so the whole directory was moved.
             std::filesystem::create_directory(d / "completion.bin");
             d.write("completion.bin/notes", "mine");
             return true;
         },
         [](const TempDir& d, const std::string& keptAs) { EXPECT_EQ("mine", d.read(keptAs + "/notes")); }},
        {"not readable by the player",
         [&](const TempDir& d) {
             d.write("completion.bin", otherKey);
             ::chmod((d / "completion.bin").c_str(), 0);
             // The superuser reads it all the same: nothing to show then.
             return ::geteuid() != 0;
         },
         [&](const TempDir& d, const std::string& keptAs) {
             ::chmod((d / keptAs).c_str(), 0600);
             // Permissions are restored first so the test can read the kept bytes.
             EXPECT_EQ(otherKey, d.read(keptAs));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case, since this test has no RecordFiles setup.
        TempDir dir;
        // Cases that cannot be shown, such as running as superuser, are skipped.
        if (!c.setUp(dir)) {
            continue;
        }
        g_fileSystem = new io::ChrootFileSystem(new io::StdFileSystem(), dir.path());
        // An earlier file kept the same way takes the first name.
        dir.write("completion.bin.unreadable", "an earlier one");

        LogCapture log;
        // The load finds completion.bin unreadable and returns no records.
        EXPECT_TRUE(loadCompletionData().empty());
        CompletionData records;
        addCompletionEntry(records, result("L.b", 1, 2, "new"));
        saveCompletionData(records);

        // completion.bin.unreadable is already taken, so the first free name is the one with the
        // .1 suffix.
        c.kept(dir, "completion.bin.unreadable.1");
        EXPECT_EQ("an earlier one", dir.read("completion.bin.unreadable"));
        EXPECT_EQ(formatCompletionData(records), formatCompletionData(loadCompletionData()));
        EXPECT_TRUE(contains(log.text(), "[WARN] completion.bin could not be read when the game started: it is kept as "
                                         "completion.bin.unreadable.1"))
            << log.text();
        // Saved once more, the new file is simply replaced.
        addCompletionEntry(records, result("L.b", 1, 1, "newer"));
        saveCompletionData(records);
        // The second save finds its own readable completion.bin and replaces it without moving
        // anything aside.
        EXPECT_FALSE(std::filesystem::exists(dir / "completion.bin.unreadable.2"));
        // Cleared every round, because this test has no TearDown to do it.
        g_fileSystem = nullptr;
    }
}

TEST(CompletionRecordsKept, AFileThatCannotBeMovedAsideIsNotReplaced) {
    TempDir dir;
    // Garbage content makes the file unreadable.
    dir.write("completion.bin", "\x01garbage");
    // A file system whose renames all fail.
    class NoRenames : public io::ChrootFileSystem {
    public:
        using ChrootFileSystem::ChrootFileSystem;
        // Every rename throws with a read-only file system reason.
        void rename(const io::tepath&, const io::tepath&, bool) override {
            throw io::IOException("Posix exception: 30 'Read-only file system'");
        }
    };
    g_fileSystem = new NoRenames(new io::StdFileSystem(), dir.path());
    // The result is ignored; this load only has to find the file unreadable.
    loadCompletionData();
    CompletionData records;
    addCompletionEntry(records, result("L.b", 1, 2, "new"));
    try {
        // The save must stop with an error naming the target name and the system's reason rather
        // than replace the file.
        saveCompletionData(records);
        ADD_FAILURE() << "the save did not fail";
    } catch (const io::IOException& e) {
        EXPECT_TRUE(contains(e.getMessage(), "could not move the unreadable completion.bin aside to "
                                             "completion.bin.unreadable: Posix exception: 30 'Read-only file system'"))
            << e.getMessage();
    }
    // The unreadable bytes are untouched.
    EXPECT_EQ("\x01garbage", dir.read("completion.bin"));
    g_fileSystem = nullptr;
}

TEST_F(RecordFiles, EntryWithoutGameFramesFailsTheWholeLoad) {
    const std::string text =
        "<completion-data>\n"
        "    <completion-entry name='L.a' move_count='1' game_frames='2' player_name='ok'/>\n"
        "    <completion-entry name='L.b' move_count='1'/>\n"
        "</completion-data>\n";
    // Encrypts with the game's pass phrase, as key and IV, so only the content is wrong.
    const std::string& phrase = completionPassphrase();
    const uint8_t* key = reinterpret_cast<const uint8_t*>(phrase.data());
    ref<io::BufferOutputStream> sink(new io::BufferOutputStream(64, 64));
    ref<io::IStream> encrypting = io::createEncryptingOutputStream(sink, key, 16, key, 16);
    encrypting->write(text.data(), int(text.size()));
    encrypting->close();
    dir.write("completion.bin", bufferText(sink));
    LogCapture log;
    // One good entry is not enough: the missing attribute on the second empties the whole result,
    // and the parse message is logged.
    EXPECT_TRUE(loadCompletionData().empty());
    EXPECT_NE(std::string::npos, log.text().find("missing completion-entry['game_frames']"));
}

TEST(CompletionRecordsWithoutFileSystem, LoadIsEmptyAndSaveThrows) {
    // Relies on every earlier test having cleared g_fileSystem.
    ASSERT_FALSE(g_fileSystem);
    LogCapture log;
    EXPECT_TRUE(loadCompletionData().empty());
    EXPECT_NE(std::string::npos, log.text().find("encrypted completionData load failed"));
    // Saving has no file system to write to and throws NullPointerException instead of logging.
    EXPECT_THROW(saveCompletionData(CompletionData()), NullPointerException);
}
