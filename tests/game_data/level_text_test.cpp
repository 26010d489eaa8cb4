/*
 * Tests the level text reader, which turns lines of the form key = value into a LevelData of
 * levels and boards, along with the single-value readers parsePosition, parseConnections and
 * parseTiles. The two helpers build tile lists and capture rejection messages, so each bad input
 * is checked against its exact message. Warnings about quotation marks are read back through
 * LogCapture; errors are read through the InvalidArgumentException message.
 */
#include "game/cpp/io/level_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/game_data/text_streams.h"
#include "tests/tlib0/log_capture.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::vantrel;

namespace {

// A tile list of count names, as a scripting language prints a list.
std::string tileList(size_t count, const std::string& name = "wall") {
    // Builds a list like ['wall', 'wall'] for count 2: every name after the first gets a ", "
    // before it. A count of 0 gives "[]".
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
        text += (i ? ", '" : "'") + name + "'";
    }
    return text + "]";
}

// Returns the text of the rejection. If the input is accepted, the failure is recorded and an
// empty string comes back, so the caller's comparison fails as well.
std::string parseError(const std::string& text) {
    try {
        parseLevelDataText(text);
    } catch (const InvalidArgumentException& e) {
        return e.getMessage();
    }
    ADD_FAILURE() << "accepted: " << text;
    return std::string();
}

}  // namespace

TEST(LevelText, ParsesEverySettingForm) {
    std::string text =
        "levelConnections = [('meadow', 'forest'), ('forest', 'cave')]\n"
        "meadow.name = \"The Meadow\"\n"
        "meadow.levelText = \"First steps\\n\"\n"
        "meadow.position = (120.5, -30)\n"
        "meadow.level_size = 42.25\n"
        "meadow.boardConnections = [('start', 'b2')]\n"
        "meadow.boardLayout.b2 = (3, 4)\n"
        "meadow.start.boardText = \"Drag the ant\"\n"
        "meadow.start.boardTiles = " + tileList(225) + "\n";
    // The nine lines cover every key form: the top-level connections key, level fields,
    // boardLayout.<board>, and <board>.boardText and <board>.boardTiles.
    ref<LevelData> data = parseLevelData(textStream(text));
    // 600 is expected even though none of the lines above sets a map size.
    EXPECT_EQ(600.0f, data->mMapSize);
    ASSERT_EQ(2u, data->mLevelConnections.size());
    // Connections come back in reverse order from how they were written: the second pair is at the
    // front.
    EXPECT_EQ(BoardConnection("forest", "cave"), data->mLevelConnections.front());
    EXPECT_EQ(BoardConnection("meadow", "forest"), data->mLevelConnections.back());

    ASSERT_EQ(1u, data->mLevels.count("meadow"));
    Level& level = *data->mLevels.at("meadow");
    EXPECT_EQ("meadow", level.mName);
    EXPECT_EQ("The Meadow", level.mDisplayName);
    EXPECT_EQ("First steps\\n", level.mText);  // escapes stay as written
    EXPECT_FLOAT_EQ(120.5f, level.mPosition[0]);
    EXPECT_FLOAT_EQ(-30.0f, level.mPosition[1]);
    EXPECT_FLOAT_EQ(42.25f, level.mSize);
    ASSERT_EQ(1u, level.mBoardConnections.size());
    EXPECT_EQ(BoardConnection("start", "b2"), level.mBoardConnections.front());

    // Both boards exist. b2 comes from its layout line and start from its text and tile lines.
    ASSERT_EQ(2u, level.mBoards.size());
    Board& b2 = *level.mBoards.at("b2");
    EXPECT_FLOAT_EQ(3.0f, b2.mPosition[0]);
    EXPECT_FLOAT_EQ(4.0f, b2.mPosition[1]);
    // A board that only has a layout keeps an empty text and no tiles.
    EXPECT_EQ("", b2.mText);
    EXPECT_TRUE(b2.mTiles.empty());
    Board& start = *level.mBoards.at("start");
    EXPECT_EQ("Drag the ant", start.mText);
    // Each board points back at the level that owns it.
    EXPECT_EQ(&level, start.mLevel);
    ASSERT_EQ(225u, start.mTiles.size());
    EXPECT_EQ("wall", start.mTiles[224]);
}

TEST(LevelText, LineEndsBlankLinesAndRepeats) {
    // This covers leading blank lines, CRLF endings and a repeated key. The later name replaces
    // the earlier one, and "()" clears the connections that were set before it.
    ref<LevelData> data = parseLevelDataText(
        "\n\nL.name = \"one\"\r\n\nL.name = \"two\"\r\nlevelConnections = [('a', 'b')]\n"
        "levelConnections = ()\n");
    EXPECT_EQ("two", data->mLevels.at("L")->mDisplayName);
    EXPECT_TRUE(data->mLevelConnections.empty());
    // "[]" clears the list just as "()" does.
    data = parseLevelDataText("levelConnections = [('a', 'b')]\nlevelConnections = []\n");
    EXPECT_TRUE(data->mLevelConnections.empty());
    // A repeated connections line replaces the list instead of adding to it.
    data = parseLevelDataText("levelConnections = [('a', 'b')]\nlevelConnections = [('c', 'd')]\n");
    ASSERT_EQ(1u, data->mLevelConnections.size());
    EXPECT_EQ(BoardConnection("c", "d"), data->mLevelConnections.front());
    // Blanks inside a level name are kept.
    data = parseLevelDataText("my level.name = \"x\"\n");
    EXPECT_EQ("x", data->mLevels.at("my level")->mDisplayName);
}

TEST(LevelText, TextsLoseOnlyTheQuotationMarksTheyHave) {
    // A quotation mark that is missing is warned about, and no other
    // character is dropped in its place.
    const struct {
        const char* value;
        const char* text;
        const char* warning;  // the end of the WARN line, or null for none
    } cases[] = {
        {"\"Start Yard\"", "Start Yard", nullptr},
        {"\"\"", "", nullptr},
        {"\"Start Yard", "Start Yard", "without its closing quotation mark: \"Start Yard"},
        {"Start Yard\"", "Start Yard", "without its opening quotation mark: Start Yard\""},
        {"Start Yard", "Start Yard", "without its quotation marks: Start Yard"},
        {"\"", "", "without its closing quotation mark: \""},
        {"x", "x", "without its quotation marks: x"},
        {"\"a\x1b[1m", "a\x1b[1m", "without its closing quotation mark: \"a\\x1b[1m"},
    };
    for (const auto& c : cases) {
        // The WARN line must end with the case's warning text. A value with both quotation marks
        // must log nothing.
        SCOPED_TRACE(c.value);
        LogCapture log;
        // The value \"a followed by a control character keeps that character raw in the name,
        // while the warning prints it escaped.
        ref<LevelData> data = parseLevelDataText(std::string("L.name = ") + c.value + "\n");
        EXPECT_EQ(c.text, data->mLevels.at("L")->mDisplayName);
        const std::vector<std::string> lines = log.lines();
        if (c.warning) {
            ASSERT_EQ(1u, lines.size()) << log.text();
            EXPECT_NE(std::string::npos, lines[0].find("[WARN] leveltext text ")) << lines[0];
            EXPECT_EQ(std::string(c.warning), lines[0].substr(lines[0].size() - std::strlen(c.warning))) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << log.text();
        }
    }
}

TEST(LevelText, RejectsBadLinesAndKeys) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"L.name = \"a\"\n\r\n", "Invalid leveltext line: \r"},
        {"L.name = \"a\"\n   \n", "Invalid leveltext line:    "},
        {"L.name = \"a=b\"\n", "Invalid leveltext line: L.name = \"a=b\""},
        {"L.name\n", "Invalid leveltext line: L.name"},
        {"L . name = \"x\"\n", "invalid leveltext key: L . name"},
        {"levelconnections = ()\n", "invalid leveltext key: levelconnections"},
        {"L.Name = \"x\"\n", "invalid leveltext key: L.Name"},
        {"L.B.other = \"x\"\n", "invalid leveltext key: L.B.other"},
        {"a.b.c.d = \"x\"\n", "invalid leveltext key: a.b.c.d"},
        {"L.position = (1)\n", "Invalid position text: (1)"},
        {"L.position = 1, 2\n", "Invalid position text: 1, 2"},
        {"L.boardConnections = [('a', 'b', 'c')]\n", "Invalid ChooserConnections text: [('a', 'b', 'c')]"},
        {"L.boardConnections = ('a', 'b')\n", "Invalid ChooserConnections text: ('a', 'b')"},
    };
    for (const auto& c : cases) {
        // Both spellings, "Invalid ... line" and "invalid ... key", are part of what is compared.
        EXPECT_EQ(c.message, parseError(c.text)) << c.text;
    }
}

TEST(LevelText, ValueReaders) {
    Position p = parsePosition("(1.5, 2)");
    EXPECT_FLOAT_EQ(1.5f, p.x);
    EXPECT_FLOAT_EQ(2.0f, p.y);
    // An unreadable number becomes 0, but a missing bracket, an empty pair or a third number
    // throws.
    p = parsePosition("(x,7)");
    EXPECT_FLOAT_EQ(0.0f, p.x);
    EXPECT_FLOAT_EQ(7.0f, p.y);
    for (const char* bad : {"(", ")", "", "(1 2 3)", "()"}) {
        EXPECT_THROW(parsePosition(bad), InvalidArgumentException) << bad;
    }

    std::list<BoardConnection> links = parseConnections("[('a', 'b'), ('c', 'd')]");
    ASSERT_EQ(2u, links.size());
    // parseConnections itself reverses the order, so ('c', 'd') comes first.
    EXPECT_EQ(BoardConnection("c", "d"), links.front());
    EXPECT_EQ(BoardConnection("a", "b"), links.back());
    EXPECT_TRUE(parseConnections("()").empty());
    EXPECT_TRUE(parseConnections("[]").empty());
    EXPECT_THROW(parseConnections("["), InvalidArgumentException);

    EXPECT_EQ(225u, parseTiles(tileList(225)).size());
    EXPECT_EQ("x", parseTiles(tileList(225, "x"))[0]);
    // Exactly 225 names are accepted: 224 or 226 is rejected, and so is a name containing a double
    // quote or a list missing its '['.
    for (const std::string& bad : {tileList(224), tileList(226), tileList(225, "a\"b"),
                                   tileList(225).substr(1), std::string("[")}) {
        try {
            parseTiles(bad);
            ADD_FAILURE() << bad;
        } catch (const InvalidArgumentException& e) {
            // The message repeats the entire bad text after its prefix.
            EXPECT_EQ("Invalid boardTiles text: " + bad, e.getMessage());
        }
    }
}

TEST(LevelText, BadTileListFailsTheWholeParse) {
    // A bad tile list on any line makes parseLevelDataText throw, so earlier good lines produce no
    // partial result.
    EXPECT_EQ("Invalid boardTiles text: " + tileList(3),
              parseError("L.name = \"ok\"\nL.B.boardTiles = " + tileList(3) + "\n"));
}
