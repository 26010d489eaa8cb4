/*
 * Tests Buffer construction, the checkIndex1/2/4/8 bounds checks, which throw
 * ArrayIndexOutOfBoundsException with the index as the message, and resize with and without
 * keeping contents.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"

using tovak::ArrayIndexOutOfBoundsException;
using tovak::Buffer;
using tovak::ref;

namespace {

// Returns the exception message, which is the rejected index, or "<fits>" when the access does not
// throw.
std::string outOfBoundsMessage(const std::function<void ()>& access) {
    try {
        access();
    } catch (const ArrayIndexOutOfBoundsException& e) {
        return e.getMessage();
    }
    return "<fits>";
}

TEST(Buffer, Construction) {
    Buffer empty;
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.data, nullptr);
    Buffer zero(0);
    EXPECT_EQ(zero.size, 0u);
    ref<Buffer> shared(new Buffer(16));
    EXPECT_EQ(shared->size, 16u);
    EXPECT_NE(shared->data, nullptr);
}

TEST(Buffer, BoundsTests) {
    Buffer zero(0);
    // A zero-size buffer rejects even index 0.
    EXPECT_EQ(outOfBoundsMessage([&] { zero.checkIndex1(0); }), "0");

    Buffer b(16);
    // checkIndexN accepts index only when bytes index through index + N - 1 lie inside the 16
    // bytes. Width 4 fits at 12 (bytes 12 to 15) but not at 13. Negative indexes fail, and the
    // largest int is rejected rather than wrapping around.
    struct Case {
        int width;
        int index;
        const char* result;
    } cases[] = {
        {1, 0, "<fits>"},   {1, 15, "<fits>"}, {1, 16, "16"},
        {2, 14, "<fits>"},  {2, 15, "15"},     {2, -1, "-1"},
        {4, 12, "<fits>"},  {4, 13, "13"},     {4, -4, "-4"},
        {8, 8, "<fits>"},   {8, 9, "9"},       {8, 2147483647, "2147483647"},
    };
    for (const Case& c : cases) {
        auto access = [&] {
            switch (c.width) {
                case 1: b.checkIndex1(c.index); break;
                case 2: b.checkIndex2(c.index); break;
                case 4: b.checkIndex4(c.index); break;
                default: b.checkIndex8(c.index); break;
            }
        };
        EXPECT_EQ(outOfBoundsMessage(access), c.result) << c.width << " at " << c.index;
    }
}

TEST(Buffer, ResizeKeepsOrDropsContents) {
    Buffer b(4);
    std::memcpy(b.data, "abcd", 4);
    // Passing true keeps the leading bytes that still fit, both when growing and when shrinking.
    b.resize(10, true);
    EXPECT_EQ(b.size, 10u);
    EXPECT_EQ(std::memcmp(b.data, "abcd", 4), 0);
    b.resize(2, true);
    EXPECT_EQ(b.size, 2u);
    EXPECT_EQ(std::memcmp(b.data, "ab", 2), 0);
    b.resize(2, false);
    EXPECT_EQ(b.size, 2u);

    Buffer empty;
    // Growing a default buffer, whose data is null, allocates storage.
    empty.resize(3, true);
    EXPECT_EQ(empty.size, 3u);
    EXPECT_NE(empty.data, nullptr);
}

}  // namespace
