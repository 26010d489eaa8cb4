// The option bits init_media reads from "options.dat", and the defaults it
// writes when the file cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/game_data/media_test_support.h"
#include "tests/tlib0/log_capture.h"

using namespace vantrel_test;

namespace {

// Counts occurrences of part in text. Each search restarts one character past the last hit, so
// overlapping matches count: "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// These are the exact bytes the defaults writer must produce: every option false, in this order,
// with a four-space indent, single quotes and a trailing newline. The tests compare whole files,
// so any change in formatting fails them.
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

// The environment's work directory starts empty, so there is no options.dat to read. The defaults
// are written into that directory through the writable member of the file-system chain.
TEST(MediaOptions, MissingFileGivesZeroAndWritesTheDefaults) {
    VANTREL_REQUIRE_DATA_TREE();
    MediaEnvironment env;
    LogCapture log;
    init_media();
    ASSERT_TRUE(g_media);
    EXPECT_EQ(g_media->mOptionBits, 0);
    EXPECT_EQ(env.work.read("options.dat"), DEFAULTS);
    // A first start is no fault.
    EXPECT_EQ(count(log.text(), "[WARN]"), 0u) << log.text();
}

// Options missing from the file are not an error. Only mute and slow are given, 0x18 is the
// expected bit value, and the file is left unchanged byte for byte.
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

TEST(MediaOptions, InvalidFilesAreReplacedByExactlyTheDefaultsWithOneWarning) {
    VANTREL_REQUIRE_DATA_TREE();
    const struct {
        std::string text;
        const char* reason;
    } invalid[] = {
        // Another root, longer than the defaults: nothing of it may stay.
        {"<settings>\n" + std::string(600, ' ') + "<mute option='true'/>\n</settings>\n",
         "root element of options file is not options"},
        {"<options><mute/></options>", "missing actual boolean field ['option'] in options file xml"},
        {"not xml at all", "tovak::ParseException"},
        {"", "tovak::ParseException"},
    };
    // A new environment for each case gives it its own empty work directory and a reset catalogue.
    // This way no case reads the defaults written by the case before it.
    for (const auto& c : invalid) {
        MediaEnvironment env;
        env.work.write("options.dat", c.text);
        LogCapture log;
        init_media();
        ASSERT_TRUE(g_media);
        EXPECT_EQ(g_media->mOptionBits, 0) << c.text;
        EXPECT_EQ(env.work.read("options.dat"), DEFAULTS) << c.text;
        // Together with the next check, this means the one warning logged is the could-not-be-read
        // warning, with the reason inside its parentheses.
        EXPECT_EQ(count(log.text(), "[WARN]"), 1u) << log.text();
        EXPECT_EQ(count(log.text(), "[WARN] options.dat could not be read ("), 1u) << log.text();
        EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("every option is off, and the defaults are written"), std::string::npos);
    }
}

TEST(MediaOptions, AnUnreadableFileGivesTheDefaultsWithAWarning) {
    VANTREL_REQUIRE_DATA_TREE();
    MediaEnvironment env;
    // A directory in its place: it cannot be read, nor replaced.
    std::filesystem::create_directory(env.work / "options.dat");
    // The file inside makes the directory non-empty. Finding it unchanged afterwards shows that
    // the failed default write neither removed nor overwrote the directory.
    env.work.write("options.dat/mine", "x");
    LogCapture log;
    init_media();
    ASSERT_TRUE(g_media);
    EXPECT_EQ(g_media->mOptionBits, 0);
    EXPECT_EQ(count(log.text(), "[WARN] options.dat could not be read ("), 1u) << log.text();
    EXPECT_EQ(env.work.read("options.dat/mine"), "x");
}
