// The option bits init_media reads from "options.dat", and the defaults it
// writes when the file cannot be read.
#include <gtest/gtest.h>

#include "tests/game_data/media_test_support.h"

using namespace vantrel_test;

namespace {

const std::string DEFAULTS =
    "<options>\n"
    "    <no_animations option='false'/>\n"
    "    <ignore_keyboard option='false'/>\n"
    "    <slippery_cursor option='false'/>\n"
    "    <mute option='false'/>\n"
    "    <slow option='false'/>\n"
    "    <no_auto_zoom option='false'/>\n"
    "    <hide_timer option='false'/>\n"
    "    <hide_descriptions option='false'/>\n"
    "</options>\n";

}  // namespace

TEST(MediaOptions, MissingFileGivesZeroAndWritesTheDefaults) {
    VANTREL_REQUIRE_DATA_TREE();
    MediaEnvironment env;
    init_media();
    ASSERT_TRUE(g_media);
    EXPECT_EQ(g_media->mOptionBits, 0);
    EXPECT_EQ(env.work.read("options.dat"), DEFAULTS);
}

TEST(MediaOptions, ReadableFileGivesItsBitsAndStaysAsItIs) {
    VANTREL_REQUIRE_DATA_TREE();
    MediaEnvironment env;
    const std::string text = "<options>\n    <mute option='true'/>\n    <slow option='true'/>\n</options>\n";
    env.work.write("options.dat", text);
    init_media();
    ASSERT_TRUE(g_media);
    EXPECT_EQ(g_media->mOptionBits, 0x18);
    EXPECT_EQ(env.work.read("options.dat"), text);
}

TEST(MediaOptions, InvalidFilesAreReplacedByExactlyTheDefaults) {
    VANTREL_REQUIRE_DATA_TREE();
    const std::string invalid[] = {
        // Another root, longer than the defaults: nothing of it may stay.
        "<settings>\n" + std::string(600, ' ') + "<mute option='true'/>\n</settings>\n",
        "<options><mute/></options>",
        "not xml at all",
        "",
    };
    for (const std::string& text : invalid) {
        MediaEnvironment env;
        env.work.write("options.dat", text);
        init_media();
        ASSERT_TRUE(g_media);
        EXPECT_EQ(g_media->mOptionBits, 0) << text;
        EXPECT_EQ(env.work.read("options.dat"), DEFAULTS) << text;
    }
}
