// The level data text ("distdata/leveldata.txt"): one setting a line,
// "key = value", that describes every level and board of the game. The
// parser turns it into a LevelData.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "game/cpp/io/level_data.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak {
namespace vantrel {

// The file the game reads its levels from.
extern const char* const LEVEL_DATA_FILE_NAME;  // "distdata/leveldata.txt"

// Reads the stream to its end and builds a new level set. Every error of the
// text throws InvalidArgumentException; errors of the stream pass through.
ref<LevelData> parseLevelData(ref<io::IStream> input);
// The same over text already in memory.
ref<LevelData> parseLevelDataText(const std::string& text);

struct Position {
    float x;
    float y;
};

// "(x, y)"; InvalidArgumentException "Invalid position text: %s".
Position parsePosition(const std::string& value);
// "()" or "[('a', 'b'), ...]", pairs in the reverse of their text order;
// InvalidArgumentException "Invalid ChooserConnections text: %s".
std::list<BoardConnection> parseConnections(const std::string& value);
// "['name', ...]" of exactly 225 names in text order;
// InvalidArgumentException "Invalid boardTiles text: %s".
std::vector<std::string> parseTiles(const std::string& value);

// What a text value lacks of its quotation marks: empty when it stands
// between two, else "closing quotation mark", "opening quotation mark" or
// "quotation marks".
std::string missingQuotationMarks(const std::string& value);

// The number of cells of a board: 15 rows of 15.
constexpr size_t BOARD_TILE_COUNT = 225;

}  // namespace vantrel
}  // namespace tovak
