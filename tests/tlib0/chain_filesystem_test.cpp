/*
 * Tests ChainFileSystem, which asks its member file systems in order. Reads and queries use the
 * first member that holds a path; writes and new directories go to the last member. The fixture
 * builds a tdist archive and plain files in a temporary directory. "both.txt" has different text
 * in each, so its content shows which member answered. createArchiveChain is checked for searching
 * a directory ahead of its archives.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "temp_dir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/chain_filesystem.h"
#include "tlib0/cpp/io/tdist_filesystem.h"

using namespace tovak;
using namespace tovak::io;

namespace {

template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getMessage();
    }
    return "<no exception>";
}

// Wraps the bytes in a readable in-memory stream for addFile.
ref<IStream> source(const std::string& bytes) {
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), b->data);
    return ref<IStream>(new BufferInputStream(b));
}

// An archive holding "both.txt", "archive-only.txt" and "shared/from-archive".
void writeArchive(const std::string& path) {
    ref<IStream> file(new StdioFileStream(path, OpenMode::READ | OpenMode::WRITE | OpenMode::CREATE));
    // Each addFile passes the exact byte count of its text; commit stores the archive in the file.
    ref<TdistFileSystem> fs = createTdistFileSystem(file, 0);
    fs->addFile("both.txt", source("from the archive"), 16);
    fs->addFile("archive-only.txt", source("archive"), 7);
    fs->addFile("shared/from-archive", source("a"), 1);
    fs->commit();
}

// A member whose every question fails.
class ThrowingFileSystem : public StdFileSystem {
public:
    // Only exists is overridden, and it throws, which shows which chain operations carry on past a
    // failing member.
    bool exists(const tepath&) override { throw IOException("member broken"); }
};

struct Fixture {
    TempDir dir;
    // Declared after dir, so the temporary directory exists before it becomes the working
    // directory. Relative paths such as "data.tdist" below depend on this.
    WorkingDirectory cwd{dir.path()};
    ref<IFileSystem> archive;
    ref<IFileSystem> plain{new StdFileSystem()};
    ref<ChainFileSystem> chain;

    Fixture() {
        writeArchive(dir / "data.tdist");
        dir.write("both.txt", "from the disk");
        dir.write("disk-only.txt", "disk");
        ::mkdir((dir / "shared").c_str(), 0700);
        dir.write("shared/from-disk", "d");
        archive = ref<IFileSystem>(openTdistFileSystem(ref<IStream>(new StdioFileStream("data.tdist", OpenMode::READ)), 0));
        // The archive comes first and the disk last, so the archive wins for paths both hold and
        // the disk receives writes.
        chain = new ChainFileSystem({archive, plain});
    }
};

// Opens path for reading and returns its whole content as a string.
std::string readAll(IFileSystem& fs, const tepath& path) { return readAllAsString(fs.open(path, OpenMode::READ).get()); }

}  // namespace

TEST(ChainFileSystem, ReadsFromTheFirstHolderAndWritesToTheLast) {
    Fixture f;
    ChainFileSystem& chain = *f.chain;
    EXPECT_EQ(readAll(chain, "both.txt"), "from the archive");
    EXPECT_EQ(readAll(chain, "archive-only.txt"), "archive");
    EXPECT_EQ(readAll(chain, "disk-only.txt"), "disk");
    EXPECT_EQ(chain.getSize("both.txt"), 16u);
    EXPECT_EQ(chain.getSize("disk-only.txt"), 4u);
    EXPECT_TRUE(chain.exists("disk-only.txt"));
    EXPECT_FALSE(chain.exists("nowhere"));
    EXPECT_FALSE(chain.isDirectory("nowhere"));
    EXPECT_TRUE(chain.list("nowhere").empty());
    EXPECT_EQ(messageOf<FileNotFoundException>([&] { chain.getSize("nowhere"); }), "nowhere");
    EXPECT_EQ(messageOf<FileNotFoundException>([&] { chain.open("nowhere", OpenMode::READ); }), "nowhere");
    EXPECT_THROW(chain.getModificationTime("nowhere"), FileNotFoundException);
    EXPECT_FALSE(chain.isReadable("nowhere"));

    // Listings are not merged: the archive holds "shared".
    std::vector<tepath> shared = chain.list("shared");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].str(), "shared/from-archive");

    // Opening for writing a file that only the archive has creates it on disk.
    {
        ref<IStream> out = chain.open("archive-only.txt", OpenMode::WRITE | OpenMode::CREATE);
        out->write("disk copy", 9);
        out->close();
    }
    EXPECT_EQ(f.dir.read("archive-only.txt"), "disk copy");
    // The disk now holds a copy, but reads still stop at the archive because it comes first.
    EXPECT_EQ(readAll(chain, "archive-only.txt"), "archive");

    EXPECT_TRUE(chain.mkdir("made"));
    EXPECT_TRUE(f.plain->isDirectory("made"));
    // remove acts on the disk member, the only one that holds disk-only.txt.
    chain.remove("disk-only.txt");
    EXPECT_FALSE(chain.exists("disk-only.txt"));
    EXPECT_THROW(chain.isSameFile("a", "b"), NotImplementedException);
    EXPECT_EQ(chain.getFileSystems().size(), 2u);
}

TEST(ChainFileSystem, SkipsFailingMembersExceptWhenOpening) {
    Fixture f;
    ChainFileSystem chain({ref<IFileSystem>(new ThrowingFileSystem()), f.plain});
    // The broken first member's exception is passed over for exists and getSize, which fall
    // through to the disk.
    EXPECT_TRUE(chain.exists("disk-only.txt"));
    EXPECT_EQ(chain.getSize("disk-only.txt"), 4u);
    // open does not pass over it: the member's IOException reaches the caller.
    EXPECT_EQ(messageOf<IOException>([&] { chain.open("disk-only.txt", OpenMode::READ); }), "member broken");
}

TEST(ChainFileSystem, RefusesAnEmptyChain) {
    EXPECT_EQ(messageOf<InvalidArgumentException>([] { ChainFileSystem(std::vector<ref<IFileSystem>>()); }),
              "empty filesystem vector");
}

TEST(ChainFileSystem, ArchiveChainLooksInTheDirectoryFirst) {
    Fixture f;
    ::mkdir((f.dir / "root").c_str(), 0700);
    f.dir.write("root/both.txt", "from the root");
    // The directory root is searched before data.tdist, so both.txt comes from root while
    // archive-only.txt still comes from the archive.
    ref<IFileSystem> chain = createArchiveChain(f.plain, "root", {"data.tdist"});
    EXPECT_EQ(readAll(*chain, "both.txt"), "from the root");
    EXPECT_EQ(readAll(*chain, "archive-only.txt"), "archive");
    EXPECT_THROW(createArchiveChain(f.plain, "root", {"missing.tdist"}), FileNotFoundException);
    // both.txt exists but is not an archive, so opening it as one fails with IOException.
    EXPECT_THROW(createArchiveChain(f.plain, "root", {"both.txt"}), IOException);
}
