/*
 * Parses the level data text into a new LevelData. parseLevelDataText splits the text into "key =
 * value" lines and trims both sides. applySetting then routes each pair by the number of
 * dot-separated parts in its key to the level set, a level or a board, which it reaches through
 * findOrCreateLevel and findOrCreateBoard. Small value parsers each read one value form;
 * parsePosition, parseConnections and parseTiles throw InvalidArgumentException on a malformed
 * value, and applySetting throws on any key it does not know. The first bad line ends the parse,
 * and mMapSize is set only after every line has been applied.
 */
#include "game/cpp/io/level_text.h"

#include <cstdlib>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {
namespace vantrel {

const char* const LEVEL_DATA_FILE_NAME = "distdata/leveldata.txt";

namespace {

bool enclosedIn(const std::string& value, char open, char close) {
    return value.size() >= 2 && value.front() == open && value.back() == close;
}

// Drops the first and last character. Callers reach it only after enclosedIn has confirmed at
// least two characters, so "()" gives an empty string.
std::string inner(const std::string& value) { return value.substr(1, value.size() - 2); }

// Whether a value starts with a quotation mark, and whether it ends with
// another one.
struct QuotationMarks {
    bool opens, closes;
    // closes needs two characters, so a lone quotation mark counts as opening only, never as both,
    // and missingQuotationMarks reports its closing mark as missing.
    explicit QuotationMarks(const std::string& value)
        : opens(!value.empty() && value.front() == '"'), closes(value.size() >= 2 && value.back() == '"') {}
};

}  // namespace

std::string missingQuotationMarks(const std::string& value) {
    const QuotationMarks marks(value);
    if (marks.opens && marks.closes) {
        return std::string();
    }
    return marks.opens ? "closing quotation mark" : marks.closes ? "opening quotation mark" : "quotation marks";
}

namespace {

// A quoted text without its quotation marks. A quotation mark that is not
// there is not dropped: a text without its closing one (or its opening one)
// is taken to the end (from the start) of the value, with a warning.
std::string parseText(const std::string& value) {
    const std::string missing = missingQuotationMarks(value);
    if (!missing.empty()) {
        TE_LOG(WARN)("leveltext text without its %s: %s", missing.c_str(), escapeForLog(value).c_str());
    }
    const QuotationMarks marks(value);
    // Worked: "\"abc" opens but does not close, so start 1, length 4-1-0=3, giving "abc". A lone
    // "\"" gives start 1, length 0, an empty text.
    return value.substr(marks.opens ? 1 : 0, value.size() - (marks.opens ? 1 : 0) - (marks.closes ? 1 : 0));
}

// atof gives 0 for text that is not a number, so a bad level_size or coordinate is read as 0
// rather than rejected.
float parseNumber(const std::string& value) { return float(atof(value.c_str())); }

void applySetting(LevelData* data, const std::string& key, const std::string& value) {
    // The part count picks the setting family: one part for the whole level set, two for
    // "<level>.<setting>", three for board settings.
    std::vector<std::string> parts = split(key, ".");
    if (parts.size() == 1) {
        if (parts[0] == "levelConnections") {
            data->mLevelConnections = parseConnections(value);
            return;
        }
    } else if (parts.size() == 2) {
        const std::string& setting = parts[1];
        if (setting == "boardConnections") {
            data->findOrCreateLevel(parts[0])->mBoardConnections = parseConnections(value);
            return;
        }
        if (setting == "levelText") {
            data->findOrCreateLevel(parts[0])->mText = parseText(value);
            return;
        }
        if (setting == "name") {
            data->findOrCreateLevel(parts[0])->mDisplayName = parseText(value);
            return;
        }
        if (setting == "position") {
            Position position = parsePosition(value);
            Level* level = data->findOrCreateLevel(parts[0]);
            level->mPosition[0] = position.x;
            level->mPosition[1] = position.y;
            return;
        }
        if (setting == "level_size") {
            data->findOrCreateLevel(parts[0])->mSize = parseNumber(value);
            return;
        }
    } else if (parts.size() == 3) {
        // Layout keys put the board name last ("<level>.boardLayout.<board>"), while the other
        // board keys put it in the middle. The layout test comes first, so a key whose middle part
        // is "boardLayout" is always read as a layout.
        if (parts[1] == "boardLayout") {
            Position position = parsePosition(value);
            Board* board = data->findOrCreateBoard(parts[0], parts[2]);
            board->mPosition[0] = position.x;
            board->mPosition[1] = position.y;
            return;
        }
        if (parts[2] == "boardText") {
            data->findOrCreateBoard(parts[0], parts[1])->mText = parseText(value);
            return;
        }
        if (parts[2] == "boardTiles") {
            std::vector<std::string> tiles = parseTiles(value);
            // The parsed names replace the board's tiles whole rather than being appended.
            data->findOrCreateBoard(parts[0], parts[1])->mTiles.swap(tiles);
            return;
        }
    }
    // Reached by every key not matched above, including a known setting name with the wrong number
    // of parts, such as "x.levelConnections".
    throw InvalidArgumentException(formatString("invalid leveltext key: %s", key.c_str()));
}

}  // namespace

Position parsePosition(const std::string& value) {
    if (enclosedIn(value, '(', ')')) {
        std::vector<std::string> pieces = split(inner(value), " ,");
        if (pieces.size() == 2) {
            return Position{parseNumber(pieces[0]), parseNumber(pieces[1])};
        }
    }
    throw InvalidArgumentException(formatString("Invalid position text: %s", value.c_str()));
}

std::list<BoardConnection> parseConnections(const std::string& value) {
    std::list<BoardConnection> connections;
    if (value == "()") {
        return connections;
    }
    if (enclosedIn(value, '[', ']')) {
        // Single quotes, commas, spaces and parentheses all count as separators, so only the names
        // remain and they pair up in order. push_front below puts each pair before the earlier
        // ones, which reverses the text order.
        std::vector<std::string> pieces = split(inner(value), "', ()");
        if (pieces.size() % 2 == 0) {
            for (size_t i = 0; i < pieces.size(); i += 2) {
                connections.push_front(BoardConnection(pieces[i], pieces[i + 1]));
            }
            return connections;
        }
    }
    throw InvalidArgumentException(formatString("Invalid ChooserConnections text: %s", value.c_str()));
}

std::vector<std::string> parseTiles(const std::string& value) {
    // A value containing double quotation marks is rejected outright; names stand in single
    // quotes, which the split below treats as separators.
    if (enclosedIn(value, '[', ']') && value.find('"') == std::string::npos) {
        std::vector<std::string> pieces = split(inner(value), "', ");
        if (pieces.size() == BOARD_TILE_COUNT) {
            return pieces;
        }
    }
    throw InvalidArgumentException(formatString("Invalid boardTiles text: %s", value.c_str()));
}

ref<LevelData> parseLevelDataText(const std::string& text) {
    ref<LevelData> data(new LevelData());
    for (const std::string& line : split(text, "\n")) {
        std::vector<std::string> pieces = split(line, "=");
        // A value with "=" between other text yields a third piece, so the line and the whole text
        // fail.
        if (pieces.size() != 2) {
            throw InvalidArgumentException(formatString("Invalid leveltext line: %s", line.c_str()));
        }
        applySetting(data.get(), trim(pieces[0]), trim(pieces[1]));
    }
    // Fixed at this value; nothing in the text sets the map size.
    data->mMapSize = 600.0f;
    return data;
}

ref<LevelData> parseLevelData(ref<io::IStream> input) {
    return parseLevelDataText(io::readAllAsString(input.get()));
}

}  // namespace vantrel
}  // namespace tovak
