// The start-up's pieces: the global file system over the data archive (in
// the working directory or the base directory, damaged or missing), and the
// intro movie's loop over the null display, null sound and scripted input:
// skipping, playing to the end, and a close request.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/cpp/gir/gir.h"
#include "game/cpp/main/startup.h"
#include "tests/game_data/media_test_support.h"
#include "tests/tlib0/log_capture.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/tovak_basedir.h"
#include "tlib0/cpp/util.h"

using namespace vantrel_test;

namespace {

// An archive holding one file.
void writeArchive(const std::string& path, const std::string& name, const std::string& bytes) {
    // Nothing is an archive on disk until commit at the end writes the header and entries.
    ref<io::TdistFileSystem> fs = io::createTdistFileSystem(
        ref<io::IStream>(new io::StdioFileStream(path, io::OpenMode::READ | io::OpenMode::WRITE | io::OpenMode::CREATE)),
        0);
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    std::memcpy(b->data, bytes.data(), bytes.size());
    // The entry's size is given alongside its stream, so the stream's own length is not relied on.
    fs->addFile(name, ref<io::IStream>(new io::BufferInputStream(b)), unsigned(bytes.size()));
    fs->commit();
}

std::string archiveId(const std::string& path) {
    ref<io::TdistFileSystem> fs =
        io::openTdistFileSystem(ref<io::IStream>(new io::StdioFileStream(path, io::OpenMode::READ)), 0);
    // Built with an explicit length so zero bytes inside the 16-byte id are kept and compare
    // correctly with versionHash().
    return std::string(reinterpret_cast<const char*>(fs->getHeader().archive_id), 16);
}

// Reads 256 bytes at a time until read returns 0 or less; a missing file throws from open, which
// some tests below depend on.
std::string readAll(io::IFileSystem& fs, const char* path) {
    ref<io::IStream> in = fs.open(io::tepath(path), io::OpenMode::READ);
    std::string out;
    char buffer[256];
    for (int n; (n = in->read(buffer, sizeof buffer)) > 0;) {
        out.append(buffer, size_t(n));
    }
    return out;
}

// Same 16-byte form as archiveId, so an all-zero hash compares as sixteen '\0' characters rather
// than as an empty string.
std::string versionHash() { return std::string(reinterpret_cast<const char*>(g_versionHash), 16); }

class DataArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts without a global file system, and the base directory points at a
        // temporary one, so no archive from the real base directory is found.
        g_fileSystem = ref<io::IFileSystem>();
        savedBase = g_tovak_basedir;
        g_tovak_basedir = base.path();
    }
    void TearDown() override {
        g_fileSystem = ref<io::IFileSystem>();
        g_tovak_basedir = savedBase;
        // The hash is cleared so a value set by one test's init_file_system cannot pass the next
        // test's check.
        std::memset(g_versionHash, 0, sizeof g_versionHash);
    }
    TempDir work;
    TempDir base;
    std::string savedBase;
};

}  // namespace

TEST_F(DataArchive, WithoutAnArchiveThePlainFilesAndAZeroHash) {
    WorkingDirectory cd(work.path());
    work.write("plain.txt", "plain");
    // Filled with 7s first so the zero check proves init_file_system cleared the hash rather than
    // leaving it untouched.
    std::memset(g_versionHash, 7, sizeof g_versionHash);
    init_file_system();
    ASSERT_TRUE(g_fileSystem);
    EXPECT_EQ(readAll(*g_fileSystem, "plain.txt"), "plain");
    EXPECT_EQ(versionHash(), std::string(16, '\0'));
}

TEST_F(DataArchive, TheArchiveIsReadFirstAndTheWorkingDirectoryTakesTheWrites) {
    writeArchive(work / DATA_ARCHIVE_NAME, "distdata/a.txt", "from the archive");
    work.write("b.txt", "from the directory");
    WorkingDirectory cd(work.path());
    init_file_system();
    EXPECT_EQ(readAll(*g_fileSystem, "distdata/a.txt"), "from the archive");
    EXPECT_EQ(readAll(*g_fileSystem, "b.txt"), "from the directory");
    EXPECT_EQ(versionHash(), archiveId(work / DATA_ARCHIVE_NAME));
    {
        // A write through the combined file system lands in the working directory, not in the
        // archive.
        ref<io::IStream> out = g_fileSystem->open(io::tepath("options.dat"), io::OpenMode::WRITE | io::OpenMode::CREATE);
        out->write("x", 1);
        out->close();
    }
    EXPECT_EQ(work.read("options.dat"), "x");
}

TEST_F(DataArchive, TheBaseDirectorysArchiveServesAWorkingDirectoryWithoutOne) {
    writeArchive(base / DATA_ARCHIVE_NAME, "distdata/a.txt", "from the base");
    {
        WorkingDirectory cd(work.path());
        init_file_system();
        EXPECT_EQ(readAll(*g_fileSystem, "distdata/a.txt"), "from the base");
        EXPECT_EQ(versionHash(), archiveId(base / DATA_ARCHIVE_NAME));
    }
    // One in the working directory comes first.
    g_fileSystem = ref<io::IFileSystem>();
    writeArchive(work / DATA_ARCHIVE_NAME, "distdata/a.txt", "from the work");
    WorkingDirectory cd(work.path());
    init_file_system();
    EXPECT_EQ(readAll(*g_fileSystem, "distdata/a.txt"), "from the work");
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character past each match, so overlapping occurrences are counted
    // too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(DataArchive, ADamagedArchiveCountsAsNoneWithOneWarningThatSaysWhy) {
    // Built under another name in the base directory, so it is only a source of bytes and is never
    // found as the data archive.
    writeArchive(base / "whole.tdist", "distdata/a.txt", "from the archive");
    const std::string whole = base.read("whole.tdist");
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"not an archive", std::string(400, 'x'), "not an archive"},
        {"cut short", whole.substr(0, whole.size() - 100), "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh global file system, since the loop shares one fixture.
        g_fileSystem = ref<io::IFileSystem>();
        work.write(DATA_ARCHIVE_NAME, c.bytes);
        work.write("plain.txt", "plain");
        WorkingDirectory cd(work.path());
        LogCapture log;
        EXPECT_NO_THROW(init_file_system());
        EXPECT_EQ(readAll(*g_fileSystem, "plain.txt"), "plain");
        EXPECT_EQ(versionHash(), std::string(16, '\0'));
        EXPECT_EQ(count(log.text(), "[WARN]"), 1u) << log.text();
        // Only the text up to "(" is matched; what follows it in the warning is not checked.
        EXPECT_EQ(count(log.text(), formatString("[WARN] the data archive %s cannot be used: %s (",
                                                 (work / DATA_ARCHIVE_NAME).c_str(), c.reason)),
                  1u)
            << log.text();
        // A file the archive would have held: the start-up's failure line
        // says why it was not there.
        try {
            // The archive's file is absent because the damaged archive was dropped, and
            // dataArchiveNote turns that absence into the same reason the warning gave.
            g_fileSystem->open(io::tepath("distdata/a.txt"), io::OpenMode::READ);
            ADD_FAILURE() << "found";
        } catch (const io::FileNotFoundException& e) {
            EXPECT_EQ(dataArchiveNote(e), formatString(" (the data archive %s cannot be used: %s)",
                                                       (work / DATA_ARCHIVE_NAME).c_str(), c.reason));
        }
    }
}

TEST_F(DataArchive, NoArchiveAtAllIsOneWarningNamingWhereItWasLookedFor) {
    WorkingDirectory cd(work.path());
    LogCapture log;
    init_file_system();
    // Both places are named, working directory first, matching the order the previous test showed
    // they are tried in.
    const std::string places = (work / DATA_ARCHIVE_NAME) + " or " + (base / DATA_ARCHIVE_NAME);
    EXPECT_EQ(count(log.text(), "[WARN]"), 1u) << log.text();
    EXPECT_EQ(count(log.text(), "[WARN] no data archive: " + places + " does not exist"), 1u) << log.text();
    // This exception never passed through the file system, yet it gets the note, so the note comes
    // from what init_file_system recorded rather than from the exception.
    EXPECT_EQ(dataArchiveNote(io::FileNotFoundException("distdata/small.ico")),
              " (no data archive: " + places + " does not exist)");
}

TEST_F(DataArchive, TheFailureLineNamesTheArchiveAMissingFileWasLookedForIn) {
    writeArchive(work / DATA_ARCHIVE_NAME, "distdata/a.txt", "from the archive");
    WorkingDirectory cd(work.path());
    init_file_system();
    const std::string note = " (looked for in the data archive " + (work / DATA_ARCHIVE_NAME) +
                             " and in the working directory)";
    try {
        g_fileSystem->open(io::tepath("distdata/small.ico"), io::OpenMode::READ);
        ADD_FAILURE() << "found";
    } catch (const io::FileNotFoundException& e) {
        EXPECT_EQ(dataArchiveNote(e), note);
    }
    // A missing file among the causes counts too; other failures get no note.
    EXPECT_EQ(dataArchiveNote(io::IOException("cannot load", io::FileNotFoundException("distdata/x.png"))), note);
    EXPECT_EQ(dataArchiveNote(io::IOException("Gunzip: CRC check error")), "");
}

TEST_F(DataArchive, ADamagedEntryNamesTheArchiveAndTheEntry) {
    // Long enough to be stored compressed.
    std::string text;
    // Each appended line carries the current size, so the text runs past 20000 bytes, enough to be
    // stored compressed, as the GZIP assertion checks.
    while (text.size() < 20000) {
        text += "a line of the level text " + std::to_string(text.size()) + "\n";
    }
    writeArchive(work / DATA_ARCHIVE_NAME, "distdata/leveldata.txt", text);
    {
        ref<io::TdistFileSystem> fs = io::openTdistFileSystem(
            ref<io::IStream>(new io::StdioFileStream(work / DATA_ARCHIVE_NAME, io::OpenMode::READ)), 0);
        const io::TdistEntry entry = fs->getEntries().at("distdata/leveldata.txt");
        ASSERT_EQ(entry.compression, io::TdistCompression::GZIP);
        std::string bytes = work.read(DATA_ARCHIVE_NAME);
        // The byte 40 places into the entry's first block is flipped; for example, first_block 2
        // with a block_size of 4096 gives 2 * 4096 + 40 = 8232. XOR with 0x55 always changes the
        // byte.
        bytes[size_t(entry.first_block) * fs->getHeader().block_size + 40] ^= 0x55;
        work.write(DATA_ARCHIVE_NAME, bytes);
    }
    WorkingDirectory cd(work.path());
    init_file_system();
    LogCapture log;
    try {
        readAll(*g_fileSystem, "distdata/leveldata.txt");
        ADD_FAILURE() << "read";
    } catch (const io::IOException& e) {
        const std::string prefix =
            "tdist entry 'distdata/leveldata.txt' of " + (work / DATA_ARCHIVE_NAME) + " is damaged: ";
        // rfind with a start of 0 returns 0 only when the message begins with the prefix.
        EXPECT_EQ(e.getMessage().rfind(prefix, 0), 0u) << e.getMessage();
    }
    EXPECT_EQ(count(log.text(), "[WARN] tdist entry 'distdata/leveldata.txt' of "), 1u) << log.text();
}

namespace {

// An engine that gets the window's close request at a chosen update.
class MovieEngine : public FakeEngine {
public:
    void update() override {
        // frames is incremented before the comparison, so the default closeAt of 0 never matches
        // and no close request is made.
        ++frames;
        if (frames == closeAt) {
            runCloseHandler();
        }
    }
    uint32_t closeAt = 0;
};

class IntroMovie : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_REQUIRE_DATA_TREE();
        // A short movie of its own in place of the game's.
        env.data->hidden.insert(INTRO_MOVIE_NAME);
        std::filesystem::create_directories(env.work / "distdata");
        std::filesystem::copy_file(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/movie/ffmpeg_theora_no_audio.ogg",
                                   env.work / INTRO_MOVIE_NAME);
        engine = ref<MovieEngine>(new MovieEngine());
        // g_engine points at the same engine object, so the updates show_movie makes reach this
        // counting engine.
        g_engine = ref<engine::IEngine>(engine.get());
        g_closeRequested = false;
    }
    void TearDown() override {
        g_engine = ref<engine::IEngine>();
        engine = ref<MovieEngine>();
        g_closeRequested = false;
    }
    engine::input::IInputDevice* keyboard() { return env.input->getDevice("keyboard"); }
    engine::input::IInputDevice* pointer() { return env.display->getPointer(); }
    // The pending events of the four skip inputs; 0 means show_movie drained every one of them.
    uint32_t queued() {
        return pointer()->getObject("button 0")->getEventCount() + keyboard()->getObject("enter")->getEventCount() +
               keyboard()->getObject("esc")->getEventCount() + keyboard()->getObject("space")->getEventCount();
    }

    MediaEnvironment env;
    ref<MovieEngine> engine;
};

}  // namespace

TEST_F(IntroMovie, APressOfAnySkipInputEndsItAndReachesNothingElse) {
    for (const char* skip : {"button 0", "enter", "esc", "space"}) {
        SCOPED_TRACE(skip);
        // The engine is shared across the loop, so its count restarts for each skip input.
        engine->frames = 0;
        if (std::string(skip) == "button 0") {
            env.display->getScriptedPointer()->feed(skip, 0.1f, 1.0f);
        } else {
            env.input->feed("keyboard", skip, 0.1f, 1.0f);
            // More than one at once: all are emptied.
            env.input->feed("keyboard", "space", 0.11f, 1.0f);
            env.input->feed("keyboard", "f5", 0.12f, 1.0f);
        }
        // A release of button 0 queued behind the press, which has to be drained as well.
        env.display->getScriptedPointer()->feed("button 0", 0.13f, -1.0f);
        show_movie();
        // One pass: the press ends the movie on its first update.
        EXPECT_EQ(engine->frames, 1u);
        EXPECT_EQ(queued(), 0u);
        // The rest of the keyboard is emptied too.
        EXPECT_EQ(keyboard()->getObject("f5")->getEventCount(), 0u);
        EXPECT_FALSE(g_closeRequested);
    }
}

TEST_F(IntroMovie, AReleaseAloneDoesNotSkipAndTheMoviePlaysToItsEnd) {
    // Only a release and a zero value are queued, so the skip check below needs a positive value
    // to end the movie.
    env.input->feed("keyboard", "enter", 0.1f, -1.0f);
    env.display->getScriptedPointer()->feed("button 0", 0.1f, 0.0f);
    const uint32_t drawn = env.display->getFrameCount();
    show_movie();
    // 0.6 s of 25 frames a second: every frame drawn by a pass of its own,
    // and only those passes draw (the first draw is the black window).
    EXPECT_GT(engine->frames, 15u);
    // 0.6 s at 25 frames a second is 15 movie frames, plus the single black-window draw: 16 draws
    // since the count taken before show_movie.
    EXPECT_EQ(env.display->getFrameCount() - drawn, 1u + 15u);
    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(g_closeRequested);
    // The display kept only the movie's entry, its root off again.
    ASSERT_EQ(env.display->getVideoRoots().size(), 1u);
    EXPECT_FALSE(env.display->getVideoRoots()[0]->root->isEnabled());
    EXPECT_FALSE(env.display->getVideoRoots()[0]->clear.clearColour);
}

TEST_F(IntroMovie, ACloseRequestEndsItAndStaysNoted) {
    // The third update runs the close handler, so the loop ends after exactly three passes.
    engine->closeAt = 3;
    show_movie();
    EXPECT_EQ(engine->frames, 3u);
    EXPECT_TRUE(g_closeRequested);
    // The start-up's handler stays until the menu sets its own.
    g_closeRequested = false;
    // Running the handler again after the flag was cleared sets it again, showing show_movie left
    // the start-up's handler installed.
    engine->runCloseHandler();
    EXPECT_TRUE(g_closeRequested);
}

// A movie file that holds no movie (here a short text) ends the movie at
// once, as a skip would: the start-up goes on.
TEST_F(IntroMovie, AFileThatHoldsNoMovieEndsItAtOnce) {
    {
        // The movie file is replaced by plain text, so it exists but cannot be decoded.
        std::ofstream out(env.work / INTRO_MOVIE_NAME, std::ios::binary | std::ios::trunc);
        out << "hello world\n";
    }
    LogCapture log;
    show_movie();
    // One pass, as with a skip: the movie ends at once instead of throwing.
    EXPECT_EQ(engine->frames, 1u);
    EXPECT_FALSE(g_closeRequested);
    EXPECT_NE(log.text().find("[WARN] movie 'distdata/movie.ogg' is not played: it is not an Ogg file"),
              std::string::npos)
        << log.text();
}

TEST_F(IntroMovie, AMissingMovieEndsTheStart) {
    std::filesystem::remove(env.work / INTRO_MOVIE_NAME);
    // Unlike a file that holds no movie, a missing file is not absorbed: FileNotFoundException
    // escapes show_movie.
    EXPECT_THROW(show_movie(), io::FileNotFoundException);
}
