// Saving "options.dat": the new file replaces the old one only when it is
// complete, and a failed save is logged and leaves the old file whole.
#include <gtest/gtest.h>

#include <string>

#include "game/cpp/io/options.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_options.h"
#include "tests/tlib0/log_capture.h"
#include "tests/tlib0/temp_dir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/std_filesystem.h"

using namespace tovak;
using namespace tovak::vantrel;

namespace {

// The content the failure tests expect to find, byte for byte, after each failed save: two options
// on, and shorter than what any save writes, so a partial overwrite would show.
const std::string OLD_FILE = "<options>\n    <mute option='true'/>\n    <slow option='true'/>\n</options>\n";

// A directory's file system whose writes can be made to fail: opening for
// writing, the stream's flush (after some bytes went out), or the rename.
class FailingFileSystem : public io::ChrootFileSystem {
public:
    // NONE passes every call through to the wrapped file system; each other value picks the one
    // step that throws.
    enum Failure { NONE, OPEN, FLUSH, RENAME };

    // Rooted at the test's directory, so the relative paths the save uses, such as "options.dat",
    // land inside the temporary directory.
    FailingFileSystem(const std::string& dir)
        : io::ChrootFileSystem(ref<io::IFileSystem>(new io::StdFileSystem()), io::tepath(dir)) {}

    ref<io::IStream> open(const io::tepath& path, io::OpenMode::t mode) override {
        // Only opens for writing fail, so the save can still read or check the old file before it
        // tries to write.
        if ((mode & io::OpenMode::WRITE) && failure == OPEN) {
            throw io::IOException("no room to create '" + path.toString() + "'");
        }
        ref<io::IStream> stream = io::ChrootFileSystem::open(path, mode);
        // The real file is opened and written first, so a partial "options.dat.new" exists on disk
        // when the flush throws; the test then expects it gone, so the save has to remove it
        // itself.
        if ((mode & io::OpenMode::WRITE) && failure == FLUSH) {
            return ref<io::IStream>(new FailingFlush(stream));
        }
        return stream;
    }
    void rename(const io::tepath& from, const io::tepath& to, bool overwrite) override {
        // Fails after the new file is complete and flushed, leaving the save to discard a whole
        // "options.dat.new".
        if (failure == RENAME) {
            throw io::IOException("cannot rename");
        }
        io::ChrootFileSystem::rename(from, to, overwrite);
    }

    Failure failure = NONE;

private:
    // Forwards both write forms to the real stream so bytes reach the file, and refuses reading
    // and seeking.
    class FailingFlush : public io::IStream, public SimpleIObject {
    public:
        explicit FailingFlush(ref<io::IStream> target) : mTarget(target) {}
        void write(const void* buffer, int length) override { mTarget->write(buffer, length); }
        void write(uint8_t byte) override { mTarget->write(byte); }
        void flush() override { throw io::IOException("disk full"); }
        void close() override { mTarget->close(); }
        bool isReadable() override { return false; }
        bool isWritable() override { return true; }
        bool isSeekable() override { return false; }

    private:
        ref<io::IStream> mTarget;
    };
};

}  // namespace

TEST(OptionsSave, TheNewFileReplacesTheOldWhole) {
    TempDir dir;
    // The old file is padded to be longer than the new content, so a write in place without
    // truncation would leave trailing spaces that the exact comparison below catches.
    dir.write("options.dat", "<options>" + std::string(2000, ' ') + "</options>\n");
    // A leftover of a failed save is written over, not appended to.
    dir.write("options.dat.new", std::string(3000, 'x'));
    ref<FailingFileSystem> fs(new FailingFileSystem(dir.path()));
    // OPTION_MODAL_WINDOW is set, yet the expected file has no line for it: only the eight listed
    // options are written.
    saveOptionsFile(OPTION_MUTE | OPTION_SLOW | OPTION_MODAL_WINDOW, fs.get());
    EXPECT_EQ(dir.read("options.dat"),
              "<options>\n"
              "    <no_animations option='false'/>\n"
              "    <ignore_keyboard option='false'/>\n"
              "    <slippery_cursor option='false'/>\n"
              "    <mute option='true'/>\n"
              "    <slow option='true'/>\n"
              "    <no_auto_zoom option='false'/>\n"
              "    <hide_timer option='false'/>\n"
              "    <hide_descriptions option='false'/>\n"
              "</options>\n");
    // The temporary name is gone once the rename has put it in place.
    EXPECT_FALSE(fs->exists(io::tepath("options.dat.new")));
}

TEST(OptionsSave, AFailedSaveKeepsTheOldFileAndIsLogged) {
    for (FailingFileSystem::Failure failure :
         {FailingFileSystem::OPEN, FailingFileSystem::FLUSH, FailingFileSystem::RENAME}) {
        TempDir dir;
        dir.write("options.dat", OLD_FILE);
        ref<FailingFileSystem> fs(new FailingFileSystem(dir.path()));
        fs->failure = failure;
        // The failure value streams as its number, so a broken case reports which of OPEN, FLUSH
        // or RENAME it was.
        EXPECT_THROW(saveOptionsFile(0, fs.get()), io::IOException) << failure;
        EXPECT_EQ(dir.read("options.dat"), OLD_FILE) << failure;
        EXPECT_FALSE(fs->exists(io::tepath("options.dat.new"))) << failure;

        // The capture starts after the throwing call, so the warning it finds comes only from
        // trySaveOptionsFile, which turns the same exception into false.
        LogCapture log;
        EXPECT_FALSE(trySaveOptionsFile(OPTION_MUTE, fs.get())) << failure;
        EXPECT_NE(log.text().find("[WARN] could not save the options to 'options.dat'"), std::string::npos)
            << log.text();
        EXPECT_EQ(dir.read("options.dat"), OLD_FILE) << failure;
    }
}

// loadOptionBits meets a file that is not XML, drops the bits to 0 (0x7 shows they were reset),
// and its attempt to write defaults fails at open without throwing.
TEST(OptionsSave, DefaultsThatCannotBeWrittenLeaveTheGameGoing) {
    TempDir dir;
    dir.write("options.dat", "not xml");
    ref<FailingFileSystem> fs(new FailingFileSystem(dir.path()));
    fs->failure = FailingFileSystem::OPEN;
    // The global file system is what loadOptionBits uses; it is reset on the last line so later
    // tests do not inherit the failing one.
    g_fileSystem = fs;
    ref<Media> media(new Media());
    media->mOptionBits = 0x7;
    EXPECT_NO_THROW(loadOptionBits(*media));
    EXPECT_EQ(media->mOptionBits, 0);
    EXPECT_EQ(dir.read("options.dat"), "not xml");
    g_fileSystem = ref<io::IFileSystem>();
}
