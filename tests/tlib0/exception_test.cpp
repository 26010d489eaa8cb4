#include <gtest/gtest.h>

#include "tlib0/cpp/exception.h"

using namespace tovak;

TEST(Exception, TypeNameAndMessage) {
    io::FileNotFoundException e("missing");
    EXPECT_STREQ(e.getTypeName(), "tovak::io::FileNotFoundException");
    EXPECT_EQ(e.getMessage(), "missing");
    EXPECT_FALSE(e.hasCause());
}
