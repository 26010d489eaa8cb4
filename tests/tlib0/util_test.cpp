/*
 * Tests tovak's string helpers: formatString and its length cap, trim, split and replaceAll with
 * their edge cases, in-place lowercasing and isPowerOfTwo.
 */
#include <gtest/gtest.h>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

using namespace tovak;

TEST(FormatString, FormatsAndCutsOverlongText) {
    EXPECT_EQ(formatString("%s-%d", "a", 5), "a-5");
    // Output of exactly FORMAT_STRING_MAX characters comes back whole; two more are cut off at the
    // cap rather than rejected.
    std::string exact(FORMAT_STRING_MAX, 'x');
    EXPECT_EQ(formatString("%s", exact.c_str()), exact);
    std::string longer = exact + "yz";
    std::string cut = formatString("%s", longer.c_str());
    EXPECT_EQ(cut.size(), FORMAT_STRING_MAX);
    EXPECT_EQ(cut, exact);
}

TEST(StringUtil, TrimSplitReplace) {
    EXPECT_EQ(trim("  \t a b \r\n"), "a b");
    EXPECT_EQ(trim(" \t\r\n "), "");
    EXPECT_EQ(trim("xxaxx", "x"), "a");

    using V = std::vector<std::string>;
    // Empty fields are dropped and any character of the delimiter set separates, so ',,,' and ''
    // give no fields.
    EXPECT_EQ(split("a,b,,c,", ","), (V{"a", "b", "c"}));
    EXPECT_EQ(split(",,a;b", ",;"), (V{"a", "b"}));
    EXPECT_EQ(split(",,,", ","), V{});
    EXPECT_EQ(split("", ","), V{});
    EXPECT_EQ(split("whole", ","), V{"whole"});

    // 'aabb' becomes '' only if the result is searched again: removing 'ab' leaves 'ab', which is
    // removed in turn. Under that repetition an empty pattern, or a replacement containing the
    // pattern ('a' into 'ba'), could never finish, and both throw.
    EXPECT_EQ(replaceAll("aabb", "ab", ""), "");
    EXPECT_EQ(replaceAll("one\\ntwo\\n", "\\n", "\n"), "one\ntwo\n");
    EXPECT_EQ(replaceAll("it&#39;s", "&#39;", "'"), "it's");
    EXPECT_THROW(replaceAll("abc", "", "x"), InvalidArgumentException);
    EXPECT_THROW(replaceAll("abc", "a", "ba"), InvalidArgumentException);

    char text[] = "MiXeD 12";
    toLowerInPlace(text);
    EXPECT_STREQ(text, "mixed 12");
}

TEST(StringUtil, PowerOfTwo) {
    struct Case {
        uint32_t n;
        bool expected;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {256, true},
                 {0x80000000u, true}, {0x80000001u, false}, {0xffffffffu, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isPowerOfTwo(c.n), c.expected) << c.n;
    }
}
