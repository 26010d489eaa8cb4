/*
 * Tests tovak::io::tepath, a path value that canonicalizes its source text when built: parsing
 * drops '.' elements and a trailing slash after a name, turns backslashes into slashes and checks
 * each name, while '..' elements survive until normalize() folds them. Most tests loop over a
 * constant table of cases and tag failures with the source text. They cover splitting into prefix,
 * root and relative part, join and append, setName, the InvalidPathException raised for rejected
 * names, and the lines written to stderr. Tests that may log capture stderr and always read it
 * back, so each capture is closed before the next begins.
 */
#include <gtest/gtest.h>

#include <string>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/tepath.h"

using tovak::io::acceptAnyName;
using tovak::io::InvalidPathException;
using tovak::io::tepath;

namespace {

struct ParseCase {
    const char* src;
    const char* text;
};

// Expected text after parsing alone. '.' elements vanish unless nothing else is left ('./.' gives
// '.'), and '..' stays except directly after a root: '/../a' gives '/a' and 'c:/../x' gives
// 'c:/x', yet '//h/../x' is kept whole. A host prefix keeps its slash ('//host/') but '//host/a/'
// loses the trailing one, and the empty source stays empty.
const ParseCase kParseCases[] = {
    {"", ""},
    {"./a", "a"},
    {"a/./b", "a/b"},
    {".", "."},
    {"./.", "."},
    {"../a", "../a"},
    {"a/../b", "a/../b"},
    {"c:x", "c:x"},
    {"c:", "c:"},
    {"c:/", "c:/"},
    {"//host/a/", "//host/a"},
    {"//host/", "//host/"},
    {"//host", "//host"},
    {"/", "/"},
    {"a/", "a"},
    {"/../a", "/a"},
    {"/..", "/"},
    {"c:/../x", "c:/x"},
    {"//h/../x", "//h/../x"},
    {"my file~1%20.txt", "my file~1%20.txt"},
    {"distdata/leveldata.txt", "distdata/leveldata.txt"},
};

TEST(Tepath, ParseTable) {
    for (const ParseCase& c : kParseCases) {
        // The char-pointer and std::string constructors must agree on every row.
        EXPECT_EQ(tepath(c.src).str(), c.text) << "source '" << c.src << "'";
        EXPECT_EQ(tepath(std::string(c.src)).str(), c.text) << "source '" << c.src << "'";
    }
}

struct NormalizeCase {
    const char* src;
    const char* normalized;
};

// normalize() folds each '..' into the name before it. Worked rows: 'a/..' leaves nothing and
// becomes '.', 'x/../../y' keeps the unmatched '..' as '../y', 'c:/..' stops at the root,
// '//host/../x' gives '//x' and '//host/..' gives '/'. 'b..' is an ordinary name, so 'a/b../c' is
// untouched.
const NormalizeCase kNormalizeCases[] = {
    {"", ""},
    {"a/b/../../c", "c"},
    {"a/..", "."},
    {"a/b/..", "a"},
    {"../..", "../.."},
    {"x/../../y", "../y"},
    {"c:/..", "c:/"},
    {"/../a", "/a"},
    {"//host/../x", "//x"},
    {"//host/..", "/"},
    {"a/b", "a/b"},
    {"a/b../c", "a/b../c"},
};

TEST(Tepath, NormalizeTable) {
    for (const NormalizeCase& c : kNormalizeCases) {
        tepath p(c.src);
        // normalize() changes the object in place and returns a reference to that same object,
        // checked by address.
        tepath& self = p.normalize();
        EXPECT_EQ(&self, &p);
        EXPECT_EQ(p.str(), c.normalized) << "source '" << c.src << "'";
    }
}

TEST(Tepath, ParsedPathsKeepDotDotUntilNormalized) {
    tepath p("a/../b");
    EXPECT_EQ(p.str(), "a/../b");
    EXPECT_EQ(p.normalize().str(), "b");
}

// One row per path: the results of every query.
struct QueryCase {
    const char* text;
    const char* name;
    const char* extension;
    const char* parent;
    const char* prefix;
    const char* root;
    bool hasPrefix;
    bool hasRootOrPrefix;
    const char* relative;
    const char* prefixAndRoot;
    const char* firstElement;
};

// Each column is a query result for the text on its row, which parses to itself. Trace 'c:/x':
// prefix 'c:', root '/', relative part 'x', parent 'c:/'. '//host' reports root '/' although its
// text has no trailing slash, and the extension runs from the last dot, so 'x.tar.gz' gives '.gz'
// and a leading-dot name such as '.hidden' is all extension.
const QueryCase kQueryCases[] = {
    // text        name      ext      parent  prefix  root hasP   hasRP  relative  p+root  first
    {"c:/x",       "x",      "",      "c:/",  "c:",   "/", true,  true,  "x",      "c:/",  "c:"},
    {"//h/x",      "x",      "",      "//h/", "//h",  "/", true,  true,  "x",      "//h/", "//h"},
    {"/x",         "x",      "",      "/",    "",     "/", false, true,  "x",      "/",    "/"},
    {"a/b",        "b",      "",      "a",    "",     "",  false, false, "a/b",    "",     "a"},
    {"c:x",        "x",      "",      "c:",   "c:",   "",  true,  true,  "x",      "c:",   "c:"},
    {"c:",         "c:",     "",      "",     "c:",   "",  true,  true,  "",       "c:",   "c:"},
    {"c:a",        "a",      "",      "c:",   "c:",   "",  true,  true,  "a",      "c:",   "c:"},
    {"x",          "x",      "",      "",     "",     "",  false, false, "x",      "",     "x"},
    {"/",          "/",      "",      "",     "",     "/", false, true,  "",       "/",    "/"},
    {"c:/",        "/",      "",      "c:",   "c:",   "/", true,  true,  "",       "c:/",  "c:"},
    {"/a",         "a",      "",      "/",    "",     "/", false, true,  "a",      "/",    "/"},
    {"//host",     "//host", "",      "",     "//host", "/", true, true, "",       "//host/", "//host"},
    {"x.log",      "x.log",  ".log",  "",     "",     "",  false, false, "x.log",  "",     "x.log"},
    {"distdata/x.tar.gz", "x.tar.gz", ".gz", "distdata", "", "", false, false, "distdata/x.tar.gz", "", "distdata"},
    {".log",       ".log",   ".log",  "",     "",     "",  false, false, ".log",   "",     ".log"},
    {".hidden",    ".hidden", ".hidden", "",  "",     "",  false, false, ".hidden", "",    ".hidden"},
    {"a/b/c.png",  "c.png",  ".png",  "a/b",  "",     "",  false, false, "a/b/c.png", "",  "a"},
};

TEST(Tepath, QueryTable) {
    for (const QueryCase& c : kQueryCases) {
        SCOPED_TRACE(c.text);
        // acceptAnyName replaces the default name check, so this table exercises only the
        // splitting; ASSERT stops a row whose text already differs, since its other columns would
        // not apply.
        tepath p(c.text, &acceptAnyName);
        ASSERT_EQ(p.str(), c.text);
        EXPECT_EQ(p.getName(), c.name);
        EXPECT_EQ(p.getExtension(), c.extension);
        EXPECT_EQ(p.getParent().str(), c.parent);
        // These three are derived from other columns: 'c:x' has a prefix but no '/' root, so it is
        // not absolute while hasRootOrPrefix still holds.
        EXPECT_EQ(p.hasParent(), std::string(c.parent) != "");
        EXPECT_EQ(p.getPrefix(), c.prefix);
        EXPECT_EQ(p.getRoot(), c.root);
        EXPECT_EQ(p.isAbsolute(), std::string(c.root) == "/");
        EXPECT_EQ(p.hasPrefix(), c.hasPrefix);
        EXPECT_EQ(p.hasRootOrPrefix(), c.hasRootOrPrefix);
        EXPECT_EQ(p.getRelativePart().str(), c.relative);
        EXPECT_EQ(p.hasRelativePart(), std::string(c.relative) != "");
        EXPECT_EQ(p.getPrefixAndRoot().str(), c.prefixAndRoot);
        EXPECT_EQ(p.getFirstElement(), c.firstElement);
    }
}

struct JoinCase {
    const char* base;
    const char* tail;
    const char* result;
};

// Expected results for join and append alike. A root on the tail is dropped ('dir' + '/a' gives
// 'dir/a'), a '.' or empty base disappears, an empty tail leaves the base, and 'c:' takes 'a' with
// no slash between, unlike 'c:/'.
const JoinCase kJoinCases[] = {
    {"dir", "a/b", "dir/a/b"},
    {"dir", "/a", "dir/a"},
    {"c:", "a", "c:a"},
    {"c:/", "a", "c:/a"},
    {".", "a", "a"},
    {"dir", "sub/file", "dir/sub/file"},
    {".", "x", "x"},
    {"", "a", "a"},
    {"dir", "", "dir"},
};

TEST(Tepath, AppendAndJoinTable) {
    for (const JoinCase& c : kJoinCases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.tail);
        EXPECT_EQ(tepath::join(tepath(c.base), tepath(c.tail)).str(), c.result);
        tepath p(c.base);
        // append() changes this path and returns it by reference, whereas join() builds a separate
        // value.
        tepath& self = p.append(c.tail);
        EXPECT_EQ(&self, &p);
        EXPECT_EQ(p.str(), c.result);
    }
}

TEST(Tepath, JoinLeavesItsArgumentsAlone) {
    tepath base("dir");
    tepath tail("x");
    tepath joined = tepath::join(base, tail);
    EXPECT_EQ(base.str(), "dir");
    EXPECT_EQ(tail.str(), "x");
    EXPECT_EQ(joined.str(), "dir/x");
}

TEST(Tepath, SetNameReplacesTheLastNameVerbatim) {
    tepath p("a/b/c.png");
    // The new name is stored as given: 'd(1).png' goes through although the constructor rejects
    // 'a(1).png' in the invalid table, and a one-element path is replaced whole.
    p.setName("d(1).png");
    EXPECT_EQ(p.str(), "a/b/d(1).png");
    tepath single("x");
    single.setName("y");
    EXPECT_EQ(single.str(), "y");
}

struct InvalidCase {
    const char* src;
    const char* message;
};

// Each message quotes the offending name and the whole path as parsed: backslashes are already
// slashes in 'x/y/b(1)', and the doubled slash of 'a//b' shows up as the name '/b'. Bytes outside
// ASCII, and a colon in an element after the first, are rejected too.
const InvalidCase kInvalidCases[] = {
    {"a//b", "invalid name '/b' in tepath: 'a//b'"},
    {"a(1).png", "invalid name 'a(1).png' in tepath: 'a(1).png'"},
    {"x\\y\\b(1)", "invalid name 'b(1)' in tepath: 'x/y/b(1)'"},
    {"a/b+c", "invalid name 'b+c' in tepath: 'a/b+c'"},
    {"dir/\xc3\xa9t\xc3\xa9", "invalid name '\xc3\xa9t\xc3\xa9' in tepath: 'dir/\xc3\xa9t\xc3\xa9'"},
    {"x/a:b", "invalid name 'a:b' in tepath: 'x/a:b'"},
};

TEST(Tepath, InvalidNamesTable) {
    for (const InvalidCase& c : kInvalidCases) {
        SCOPED_TRACE(c.src);
        // Capture starts before the parse in case it logs, and is read back on both the success
        // and the exception path, so each capture ends before the loop starts the next.
        testing::internal::CaptureStderr();
        try {
            tepath p(c.src);
            testing::internal::GetCapturedStderr();
            ADD_FAILURE() << "accepted as '" << p.str() << "'";
        } catch (const InvalidPathException& e) {
            testing::internal::GetCapturedStderr();
            // The type name is fully qualified, and the message carries no type name.
            EXPECT_STREQ(e.getTypeName(), "tovak::io::InvalidPathException");
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
}

TEST(Tepath, PermissiveCheckAcceptsDoubledSlash) {
    // Under acceptAnyName the empty element is kept, so the doubled slash is not collapsed.
    EXPECT_EQ(tepath("a//b", &acceptAnyName).str(), "a//b");
}

TEST(Tepath, InvalidPathIsAnIOException) {
    // Catching through IOException shows that InvalidPathException derives from it.
    EXPECT_THROW(tepath("a(1)"), tovak::io::IOException);
}

TEST(Tepath, EmbeddedNulIsRejectedByTheDefaultCheck) {
    testing::internal::CaptureStderr();
    // The length argument keeps the NUL inside the string; the log must show the failed condition
    // comparing size with strlen, which differ here (3 against 1).
    EXPECT_THROW(tepath(std::string("a\0b", 3)), InvalidPathException);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("src2.size() == strlen(src2.c_str())"), std::string::npos) << log;
}

TEST(Tepath, NullSourceIsReportedAndGivesTheEmptyPath) {
    testing::internal::CaptureStderr();
    // The cast selects the char-pointer constructor; a null pointer does not throw but logs the
    // failed 'src != 0' condition.
    tepath p(static_cast<const char*>(nullptr));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.str(), "");
    EXPECT_NE(log.find("src != 0"), std::string::npos) << log;
}

TEST(Tepath, BackslashesWarnOncePerParse) {
    testing::internal::CaptureStderr();
    tepath p("a\\b\\c.png");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.str(), "a/b/c.png");
    // Two backslashes but one warning: a second search starting just past the first hit must fail,
    // and the line is logged at WARN level.
    size_t first = log.find("backslashes in tepath");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("backslashes in tepath", first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("[WARN]"), std::string::npos) << log;

    // A later parse warns again, so the warning is not suppressed after its first appearance; a
    // path without backslashes logs none.
    testing::internal::CaptureStderr();
    tepath q("x\\y\\z");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(q.str(), "x/y/z");
    EXPECT_NE(log.find("backslashes in tepath"), std::string::npos);

    testing::internal::CaptureStderr();
    tepath r("x/y/z");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("backslashes in tepath"), std::string::npos);
}

TEST(Tepath, NameCharacterSet) {
    // The allowed-character string is pinned at 68 characters and must pass as a single name; each
    // listed character appended to 'a' is rejected, while the empty name, '.' and '..' pass.
    EXPECT_EQ(tovak::io::TEPATH_NAME_CHARS.size(), 68u);
    EXPECT_TRUE(tovak::io::isValidPathName(tovak::io::TEPATH_NAME_CHARS));
    for (const char* bad : {":", "/", "\\", "(", ")", "+", ",", "!", "#", "&", "@", "[", "]", "\x80"}) {
        EXPECT_FALSE(tovak::io::isValidPathName(std::string("a") + bad)) << bad;
    }
    for (const char* good : {"", ".", ".."}) {
        EXPECT_TRUE(tovak::io::isValidPathName(good));
    }
}

TEST(Tepath, ValueSemantics) {
    tepath a("x/y");
    // The copy is independent: appending to b leaves a as it was.
    tepath b = a;
    b.append("z");
    EXPECT_EQ(a.str(), "x/y");
    EXPECT_EQ(b.str(), "x/y/z");
    EXPECT_STREQ(b.c_str(), "x/y/z");
    // 'x/y' orders before 'x/y/z', and equality holds with 'x/./y' because parsing drops its '.'
    // element.
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a == tepath("x/./y"));
}

}  // namespace
