/*
 * Tests the options file in both directions: writeOptions turns a bit set into an options element
 * with one child per switch, and readOptions turns such a document back into bits. The helpers
 * written and expectReadFails run both through the in-memory streams of text_streams.h, so no file
 * is touched. DataFileList is tested the same way: read fills a usage-to-file map from a
 * filename-list document, getFileName looks a usage up and logs when it falls back, and a rejected
 * document leaves no entries.
 */
#include "game/cpp/io/options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game_data/text_streams.h"
#include "tests/tlib0/log_capture.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"

using namespace tovak;
using namespace tovak::vantrel;

namespace {

// Writes bits with writeOptions into a buffer stream and returns the bytes written, as text.
std::string written(unsigned bits) {
    ref<io::BufferOutputStream> out(new io::BufferOutputStream(64, 64));
    writeOptions(bits, out);
    return bufferText(out);
}

// Returns the message of the InvalidArgumentException that readOptions throws. Any other exception
// type goes on to the test. A read that succeeds is recorded as a failure and gives an empty
// message.
std::string expectReadFails(const std::string& text) {
    try {
        readOptions(textStream(text));
    } catch (const InvalidArgumentException& e) {
        return e.getMessage();
    }
    ADD_FAILURE() << "no failure for " << text;
    return std::string();
}

}  // namespace

// Eight switches in a fixed order, each written as option='false' when no bit is set. The expected
// text pins the order, the attribute quoting and the four-space indent.
TEST(Options, WritesAllSwitchesOffInTableOrder) {
    EXPECT_EQ(
        "<options>\n"
        "    <no_animations option='false'/>\n"
        "    <ignore_keyboard option='false'/>\n"
        "    <slippery_cursor option='false'/>\n"
        "    <mute option='false'/>\n"
        "    <slow option='false'/>\n"
        "    <no_auto_zoom option='false'/>\n"
        "    <hide_timer option='false'/>\n"
        "    <hide_descriptions option='false'/>\n"
        "</options>\n",
        written(0));
}

TEST(Options, WritesSetSwitchesAndIgnoresOtherBits) {
    // 0x100 and 0x8000 are outside the eight switch bits and must leave no trace. Ten new lines
    // are the opening tag, the closing tag and eight switch lines.
    std::string text = written(OPTION_MUTE | OPTION_HIDE_TIMER | 0x100 | 0x8000);
    EXPECT_NE(std::string::npos, text.find("    <mute option='true'/>\n"));
    EXPECT_NE(std::string::npos, text.find("    <hide_timer option='true'/>\n"));
    EXPECT_NE(std::string::npos, text.find("    <slow option='false'/>\n"));
    EXPECT_EQ(10, std::count(text.begin(), text.end(), '\n'));
}

TEST(Options, RoundTrip) {
    for (unsigned bits : {0u, 0x1u, 0x8u, 0x80u, 0x5Au, 0xFFu}) {
        EXPECT_EQ(bits, readOptions(textStream(written(bits)))) << bits;
    }
    // 0x1FF also has bit 0x100, which is beyond the switches and is not written, so 0xFF comes
    // back.
    EXPECT_EQ(0xFFu, readOptions(textStream(written(0x1FF))));
}

TEST(Options, ReadsValues) {
    // Only the exact lowercase 'true' sets a bit; 'True', '1' and 'yes' read as off. In the mute
    // case a later 'false' does not clear an earlier 'true'. Unknown elements, extra attributes,
    // child content and a differently cased element name are passed over.
    const struct {
        const char* text;
        unsigned bits;
    } cases[] = {
        {"<options/>", 0},
        {"<options><mute option='true'/><slow option='true'/></options>", OPTION_MUTE | OPTION_SLOW},
        {"<options><mute option='True'/><slow option='1'/></options>", 0},
        {"<options><mute option='yes'/><mute option='true'/><mute option='false'/></options>", OPTION_MUTE},
        {"<options><unknown/><hide_descriptions option='true' extra='x'>text<deep/></hide_descriptions></options>",
         OPTION_HIDE_DESCRIPTIONS},
        {"<options><Mute option='true'/></options>", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bits, readOptions(textStream(c.text))) << c.text;
    }
}

TEST(Options, RejectsBadDocuments) {
    // A wrong root element and a switch element without its option attribute are reported as
    // InvalidArgumentException and checked by message. An unclosed element or empty input fails
    // earlier, as a ParseException.
    EXPECT_EQ("root element of options file is not options", expectReadFails("<settings/>"));
    EXPECT_EQ("missing actual boolean field ['option'] in options file xml",
              expectReadFails("<options><slow option='true'/><mute/></options>"));
    EXPECT_THROW(readOptions(textStream("<options>")), ParseException);
    EXPECT_THROW(readOptions(textStream("")), ParseException);
}

TEST(DataFileList, ReadsAndLooksUp) {
    DataFileList list;
    list.set("stale", "old.dat");
    // Only datafile children count, and the second levels entry replaces the first. The stale
    // entry set before read is gone afterwards, so two usages remain.
    list.read(textStream(
        "<filename-list>"
        "<datafile usage='levels' filename='a.txt'/>"
        "<other usage='x'/>"
        "<datafile usage='levels' filename='b.txt'/>"
        "<datafile usage='gold' filename='gc.dat'/>"
        "</filename-list>"));
    EXPECT_EQ(2u, list.getFiles().size());
    EXPECT_EQ("b.txt", list.getFileName("levels", "d.txt"));
    EXPECT_EQ("gc.dat", list.getFileName("gold", "d.txt"));
    // The capture starts just before the failing lookup, so its text holds what that lookup
    // logged.
    LogCapture log;
    EXPECT_EQ("fallback.dat", list.getFileName("stale", "fallback.dat"));
    EXPECT_NE(std::string::npos, log.text().find("Couldn't find stale in project.dat - using default file fallback.dat"));
    // set after read adds an entry that later lookups find.
    list.set("stale", "new.dat");
    EXPECT_EQ("new.dat", list.getFileName("stale", "x"));
    list.clear();
    EXPECT_TRUE(list.getFiles().empty());
}

TEST(DataFileList, RejectsBadDocuments) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<files/>", "root element is not filename-list"},
        {"<filename-list><datafile filename='a'/></filename-list>", "missing datafile['usage']"},
        {"<filename-list><datafile usage='a'/></filename-list>", "missing datafile['filename']"},
    };
    for (const auto& c : cases) {
        // Each case starts with one entry. After the throw the list must be empty, so read drops
        // earlier entries even when it rejects the document.
        DataFileList list;
        list.set("kept", "no");
        try {
            list.read(textStream(c.text));
            ADD_FAILURE() << c.text;
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(c.message, e.getMessage());
        }
        EXPECT_TRUE(list.getFiles().empty()) << c.text;
    }
}
