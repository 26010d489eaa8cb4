/*
 * Exercises StdFileSystem, ChrootFileSystem and forEachFile against real files in a TempDir that
 * each test also makes the working directory, so the relative paths and raw ::mkdir calls land
 * inside it. Outcomes are checked by the exception type and, through messageOf, by its exact
 * message. names() sorts a listing so no check depends on the order the directory returns. The
 * cases cover missing paths, paths below a file, directories where files are expected, refused
 * overwrites and chroot escapes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "temp_dir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/std_filesystem.h"

using namespace tovak;
using namespace tovak::io;

namespace {

// Reduces paths to their last names and sorts them, because a directory listing comes back in no
// fixed order.
std::vector<std::string> names(const std::vector<tepath>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) {
        out.push_back(p.getName());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs f and returns the message of an E it throws, or "<no exception>" when it returns. An
// exception of another type propagates and fails the test.
template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getMessage();
    }
    return "<no exception>";
}

}  // namespace

TEST(StdFileSystem, QueriesKindsAndSizes) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    dir.write("empty", "");
    dir.write("five", "12345");
    ::mkdir((dir / "sub").c_str(), 0700);
    StdFileSystem fs;

    EXPECT_TRUE(fs.exists("five"));
    EXPECT_TRUE(fs.exists("sub"));
    EXPECT_FALSE(fs.exists("missing"));
    EXPECT_FALSE(fs.exists("missing/deeper"));
    // A path below a regular file counts as missing rather than raising an error.
    EXPECT_FALSE(fs.exists("five/below-a-file"));
    EXPECT_TRUE(fs.isDirectory("sub"));
    EXPECT_TRUE(fs.isFile("five"));
    // The queries of kind throw for a missing path, with the path itself as the message, while
    // exists answers false.
    EXPECT_EQ(messageOf<FileNotFoundException>([&] { fs.isDirectory("missing"); }), "missing");
    EXPECT_EQ(messageOf<FileNotFoundException>([&] { fs.isFile("missing/x"); }), "missing/x");
    EXPECT_TRUE(fs.isEmpty("empty"));
    EXPECT_FALSE(fs.isEmpty("five"));
    // isEmpty answers only for files; asking it of a directory throws NotImplementedException.
    EXPECT_THROW(fs.isEmpty("sub"), NotImplementedException);
    EXPECT_EQ(fs.getSize("empty"), 0u);
    EXPECT_EQ(fs.getSize("five"), 5u);
    EXPECT_EQ(messageOf<IOException>([&] { fs.getSize("sub"); }), "path is not a file: sub");
    // 100 ns units since 1601: later than 2020-01-01 (132223104000000000).
    EXPECT_GT(fs.getModificationTime("five"), 132223104000000000LL);
    EXPECT_THROW(fs.isSameFile("five", "five"), NotImplementedException);
    EXPECT_THROW(fs.removeRecursive("sub"), NotImplementedException);
    EXPECT_THROW(fs.setModificationTime("five", 0), NotImplementedException);
    EXPECT_THROW(fs.unsupportedOperation(), NotImplementedException);
}

TEST(StdFileSystem, ListsAndRefusesNamesOutsideThePathAlphabet) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    StdFileSystem fs;
    ::mkdir("d", 0700);
    EXPECT_TRUE(fs.list("d").empty());
    dir.write("d/a.png", "");
    ::mkdir("d/inner", 0700);
    auto entries = fs.list("d");
    // Each entry keeps the listed directory as its prefix, which the loop below checks.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"a.png", "inner"}));
    for (const auto& e : entries) {
        EXPECT_EQ(e.str().substr(0, 2), "d/");
    }
    EXPECT_EQ(messageOf<IOException>([&] { fs.list("d/a.png"); }), "path is not a directory: d/a.png");
    EXPECT_THROW(fs.list("nothing"), FileNotFoundException);
    dir.write("d/b(1).png", "");
    // A single name with parentheses makes the whole listing throw, even though the other entries
    // are valid.
    EXPECT_THROW(fs.list("d"), InvalidPathException);
}

TEST(StdFileSystem, MakesRemovesRenamesAndCopies) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    StdFileSystem fs;
    EXPECT_TRUE(fs.mkdir("a"));
    // mkdir answers false when the directory is already there, but throws when a file holds the
    // name.
    EXPECT_FALSE(fs.mkdir("a"));
    dir.write("file", "x");
    EXPECT_EQ(messageOf<IOException>([&] { fs.mkdir("file"); }), "file already exists: 'file'");
    EXPECT_THROW(fs.mkdir("missing/b"), Win32Exception);

    dir.write("x", "new");
    dir.write("y", "old");
    EXPECT_EQ(messageOf<IOException>([&] { fs.rename("x", "y", false); }), "destination already exists: y");
    fs.rename("x", "y", true);
    EXPECT_FALSE(fs.exists("x"));
    EXPECT_EQ(dir.read("y"), "new");
    // Replacing is refused when the destination is a directory, even with overwrite set.
    EXPECT_EQ(messageOf<IOException>([&] { fs.rename("y", "a", true); }),
              "destination pathname exists and is a directory: a");

    fs.copy("y", "z");
    EXPECT_EQ(dir.read("z"), "new");
    EXPECT_EQ(messageOf<IOException>([&] { fs.copy("y", "z"); }), "destination already exists: z");
    EXPECT_THROW(fs.copy("nothing", "w"), FileNotFoundException);

    fs.remove("z");
    fs.remove("a");
    EXPECT_FALSE(fs.exists("z"));
    EXPECT_FALSE(fs.exists("a"));
    EXPECT_THROW(fs.remove("z"), FileNotFoundException);
    ::mkdir("full", 0700);
    dir.write("full/f", "");
    EXPECT_THROW(fs.remove("full"), Win32Exception);
}

TEST(StdFileSystem, OpensAndMakesTemporaryFiles) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    StdFileSystem fs;
    dir.write("ten", "0123456789");
    ref<IStream> w = fs.open("ten", OpenMode::WRITE);
    w->write("ab", 2);
    w->close();
    // WRITE does not truncate: the two bytes overwrite the start and the other eight stay.
    EXPECT_EQ(dir.read("ten"), "ab23456789");

    tepath tmp;
    ref<IStream> t = fs.createTempFile(&tmp);
    t->write("temp", 4);
    t->seek(0, SeekMode::BEGIN);
    char buf[4];
    t->readFully(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "temp");
    t->close();
    EXPECT_NE(tmp.getName().find("tpr"), std::string::npos);
    EXPECT_TRUE(fs.exists(tmp));
    struct stat st;
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    // The temporary file is readable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    fs.remove(tmp);
}

TEST(ChrootFileSystem, MapsBelowItsRootAndRefusesEscapes) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    ::mkdir("data", 0700);
    ::mkdir("data/img", 0700);
    dir.write("data/img/a.png", "png");
    ref<IFileSystem> base(new StdFileSystem);
    ChrootFileSystem fs(base, "data");

    EXPECT_EQ(fs.map("img/a.png").str(), "data/img/a.png");
    EXPECT_EQ(fs.map("/img/a.png").str(), "data/img/a.png");
    // The leading slash is dropped, and "." maps to the root itself. Listings below return mapped
    // paths, root prefix included.
    EXPECT_EQ(fs.map(".").str(), "data");
    EXPECT_TRUE(fs.isFile("/img/a.png"));
    EXPECT_EQ(fs.getSize("img/a.png"), 3u);
    auto listed = fs.list("img");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].str(), "data/img/a.png");

    // Each of these is refused, even "../data/img/a.png", which would lead back inside the root,
    // and "..x", which names no parent.
    for (const char* escape : {"x/../../y", "..", "../data/img/a.png", "..x"}) {
        EXPECT_EQ(messageOf<InvalidArgumentException>([&] { fs.exists(escape); }),
                  std::string("path trying to escape chroot: '") + escape + "'")
            << escape;
    }
    EXPECT_EQ(messageOf<InvalidArgumentException>([&] { ChrootFileSystem(base, "data/img/a.png"); }),
              "'data/img/a.png' is not a dir");
    // The root must be an existing directory: a file gives InvalidArgumentException and a missing
    // path FileNotFoundException.
    EXPECT_THROW(ChrootFileSystem(base, "nowhere"), FileNotFoundException);
}

TEST(ForEachFile, WalksDepthFirstAndSkipsDirectories) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    ::mkdir("t", 0700);
    ::mkdir("t/a", 0700);
    ::mkdir("t/a/b", 0700);
    dir.write("t/a/b/deep", "");
    dir.write("t/top", "");
    StdFileSystem fs;
    std::vector<std::string> seen;
    // Only regular files reach the callback, at any depth, with the root as their prefix; the
    // directories t/a and t/a/b do not.
    forEachFile(&fs, "t", [&](const tepath& p) { seen.push_back(p.str()); });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"t/a/b/deep", "t/top"}));
    // Calling the empty callback on the first file throws BoostException.
    EXPECT_THROW(forEachFile(&fs, "t", FileCallback()), BoostException);
}
