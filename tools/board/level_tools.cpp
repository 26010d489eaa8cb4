/*
 * Turns a directory of level sources (a shared legend.txt plus one ".level" file per level,
 * holding settings, symbol legends and 15-row tile grids of boards) into the key = value level
 * text the game reads, and checks such level text for faults. compileLevelSources reads the
 * legend, then each .level file in sorted path order through readLevelSource, which throws
 * LevelSourceException naming the file and line at the first fault, and writes connections first
 * and then each level's and board's settings. checkLevelText parses every line on its own, so that
 * a refused line is reported with its number, and gathers the accepted lines into one level set.
 * It then checks that level set as a whole: text box sizes, the place of levels on the map and of
 * boards in their level, tile names, teleporters, and whether every board and level can be reached
 * from one whose name begins with "start". Problems are collected and returned, not thrown.
 */
#include "tools/board/level_tools.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/io/level_text.h"
#include "tlib0/cpp/util.h"
#include "tools/board/board_runner.h"

namespace tovak::vantrel::board_runner {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Level sources

std::string readText(const fs::path& path) { return readWholeFile(path.string()); }

// Where a text is not valid UTF-8: the offset of the first byte of the first
// bad sequence, or npos when it is valid (overlong forms, surrogates and
// code points past U+10FFFF are not).
size_t invalidUtf8At(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t point = 0;
        // Bytes below 0x80 are single-byte characters and need no decoding.
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            // 0xc0 and 0xc1 are left out as lead bytes because they could only start overlong
            // two-byte forms; the low bits of the lead byte start the code point.
            length = 2, point = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3, point = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            // Lead bytes past 0xf4 would give code points above U+10FFFF.
            length = 4, point = c & 0x07;
        } else {
            // A continuation byte (0x80 to 0xbf) met where a lead byte is expected, or a lead byte
            // no sequence may start with, is reported at its own offset.
            return i;
        }
        // A sequence cut short by the end of the text is reported at its lead byte.
        if (text.size() - i < length) {
            return i;
        }
        for (size_t k = 1; k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            // Every byte after the lead must have the form 10xxxxxx; its six low bits are shifted
            // into the code point. For "é", c3 a9: 0x03, then (0x03 << 6) | 0x29 = 0xe9.
            if ((d & 0xc0) != 0x80) {
                return i;
            }
            point = (point << 6) | (d & 0x3f);
        }
        // The smallest code point that needs this many bytes; anything below it is an overlong
        // form. For example, e0 80 80 decodes to 0, below 0x800, and is refused.
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
            return i;
        }
        i += length;
    }
    return std::string::npos;
}

// What is wrong with the characters of a text, or nothing.
std::string textCharacterFault(const std::string& text) {
    // NUL is checked first because it is valid UTF-8 and invalidUtf8At would pass it.
    if (text.find('\0') != std::string::npos) {
        return "a NUL byte";
    }
    const size_t bad = invalidUtf8At(text);
    if (bad != std::string::npos) {
        // bad + 1 turns the zero-based offset into a byte count from 1.
        return formatString("bytes that are not UTF-8 (at byte %zu)", bad + 1);
    }
    return std::string();
}

// The lines of a file without comments ("#" to the end of the line, unless
// it is a cell of a tile row) and trailing blanks, numbered from 1.
struct SourceLine {
    // Counts every line of the file, blank and comment lines included, so that error messages
    // match the file.
    int number;
    std::string text;  // as written, trailing blanks and carriage return removed
};

// Keeps every line, comment lines too; comments are only cut later by withoutComment, after the
// caller knows the line is not a tile row.
std::vector<SourceLine> sourceLines(const std::string& text) {
    std::vector<SourceLine> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Dropping '\r' lets files with CRLF line ends read the same as LF ones.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        out.push_back({number, line});
    }
    return out;
}

std::string withoutComment(const std::string& line) {
    // Cuts at the first '#', so a value cannot hold '#' once this is applied; texts are kept from
    // it in readLevelSource.
    const size_t hash = line.find('#');
    return trim(hash == std::string::npos ? line : line.substr(0, hash));
}

bool isBlankOrComment(const std::string& line) {
    const std::string t = trim(line);
    // A line counts as a whole-line comment only when '#' is its first non-blank character.
    return t.empty() || t[0] == '#';
}

// "key: value" of a setting line; false for other lines.
bool setting(const std::string& line, std::string& key, std::string& value) {
    // Splits at the first colon, so the value may hold further colons, as texts may.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    key = trim(line.substr(0, colon));
    value = trim(line.substr(colon + 1));
    // A key with a blank in it is refused, so prose that happens to contain a colon is not read as
    // a setting.
    return !key.empty() && key.find(' ') == std::string::npos;
}

// Maps a one-character tile symbol to a tile name.
typedef std::map<char, std::string> Legend;

[[noreturn]] void sourceError(const fs::path& file, int line, const std::string& what) {
    // Only the file name, not its directory, goes into the message, prefixed to the line number.
    throw LevelSourceException(formatString("%s:%d: %s", file.filename().string().c_str(), line, what.c_str()));
}

// A legend line, "S: name", a symbol, a colon and a tile name (a comment
// may follow the name).
bool isLegendLine(const std::string& line) {
    // Any trimmed line whose second character is a colon looks like this, including a one-letter
    // setting such as "x: 1"; readLevelSource therefore takes legend lines only while it is in
    // legend mode.
    const std::string t = trim(line);
    return t.size() >= 2 && t[1] == ':';
}

void readLegendLine(const fs::path& file, const SourceLine& l, Legend& legend) {
    const std::string t = trim(l.text);
    // The name is what follows the colon, with any comment removed.
    const std::string name = t.size() >= 2 && t[1] == ':' ? withoutComment(t.substr(2)) : std::string();
    if (name.empty() || name.find_first_of(" \t'\"") != std::string::npos || t[0] == ' ') {
        sourceError(file, l.number, "a legend line is a symbol, a colon and a tile name: '" + t + "'");
    }
    // A later line for the same symbol replaces the earlier one, so a level's legend can redefine
    // a symbol of the shared legend it was copied from.
    legend[t[0]] = name;
}

// One "board NAME" block of a .level file; line is where its header stood, for later errors; tiles
// gets 225 names, row by row in file order.
struct SourceBoard {
    std::string name;
    int line = 0;
    std::string position;
    std::vector<std::string> text;
    std::vector<std::string> connects;
    std::vector<std::string> tiles;
};

// One .level file; key is the word after "level", and the text lines are joined by quoted when
// written out.
struct SourceLevel {
    std::string key;
    std::string name;
    std::string position;
    std::string size;
    std::vector<std::string> text;
    std::vector<std::string> connects;
    std::vector<SourceBoard> boards;
};

std::string position(const fs::path& file, int line, const std::string& value) {
    // A position is two numbers separated by blanks or commas, each fully parsed by strtod, and is
    // written back as "(a, b)" with the numbers as typed: "12 30" gives "(12, 30)".
    std::vector<std::string> p = split(value, " ,");
    if (p.size() != 2) {
        sourceError(file, line, "a position is two numbers: '" + value + "'");
    }
    for (const std::string& n : p) {
        char* end = nullptr;
        std::strtod(n.c_str(), &end);
        if (end == n.c_str() || *end != '\0') {
            sourceError(file, line, "a position is two numbers: '" + value + "'");
        }
    }
    return "(" + p[0] + ", " + p[1] + ")";
}

std::string textLine(const fs::path& file, int line, const std::string& value) {
    // The generated level text is split at '=', so a text holding one would break its line.
    if (value.find('=') != std::string::npos) {
        sourceError(file, line, "a text cannot hold '=' (the level text splits its lines there)");
    }
    // quoted joins the text lines with a literal backslash-n, so one written inside a value would
    // end a line of the box just the same.
    if (value.find("\\n") != std::string::npos) {
        sourceError(file, line, "write one 'text:' line for each line of the box instead of \\n");
    }
    const std::string fault = textCharacterFault(value);
    if (!fault.empty()) {
        sourceError(file, line, "a text cannot hold " + fault);
    }
    return value;
}

std::vector<std::string> names(const fs::path& file, int line, const std::string& value) {
    std::vector<std::string> out = split(value, " ,");
    for (const std::string& n : out) {
        // These characters would clash with the generated text: '.' separates the parts of a key,
        // and quotes, brackets and parentheses form the connection lists.
        if (n.find_first_of("'\"()[]=.") != std::string::npos) {
            sourceError(file, line, "not a name: '" + n + "'");
        }
    }
    return out;
}

SourceLevel readLevelSource(const fs::path& file, const Legend& shared) {
    const std::vector<SourceLine> lines = sourceLines(readText(file));
    SourceLevel level;
    // A copy, so that legend lines written before the first board extend or override the shared
    // legend for this file only.
    Legend legend = shared;
    // Legend lines written after a board header land here; it is cleared at each new board and
    // searched before the file's legend.
    Legend boardLegend;
    // Points into level.boards; it is set again right after each push_back, which may move the
    // elements of the vector.
    SourceBoard* board = nullptr;
    // SETTINGS is the default; LEGEND follows "legend:" and lasts until a line that is not a
    // legend line; TILES follows "tiles:" and lasts until 225 cells are read.
    enum { SETTINGS, LEGEND, TILES } mode = SETTINGS;
    auto finishBoard = [&](int line) {
        if (board && board->tiles.size() != 15 * 15 && mode == TILES) {
            sourceError(file, line, formatString("board %s: %zu tile rows, not 15", board->name.c_str(),
                                                 board->tiles.size() / 15));
        }
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& l = lines[i];
        // Inside a tile block, blank lines are skipped and every other line is a row taken as
        // written, so '#' can be a tile symbol there.
        if (mode == TILES) {
            if (trim(l.text).empty()) {
                continue;
            }
            const std::string row = trim(l.text);
            if (row.size() != 15) {
                sourceError(file, l.number, formatString("a tile row has 15 symbols, this one %zu: '%s'", row.size(),
                                                         row.c_str()));
            }
            for (size_t c = 0; c < row.size(); ++c) {
                // The board's own legend is searched first, then the file's legend, which holds
                // the shared one.
                auto found = boardLegend.find(row[c]);
                if (found == boardLegend.end()) {
                    found = legend.find(row[c]);
                    if (found == legend.end()) {
                        sourceError(file, l.number, formatString("board %s: symbol '%c' (column %zu) is not in the legend",
                                                                 board->name.c_str(), row[c], c + 1));
                    }
                }
                board->tiles.push_back(found->second);
            }
            // After the fifteenth row, 15 * 15 cells, the block ends and settings resume.
            if (board->tiles.size() == 15 * 15) {
                mode = SETTINGS;
            }
            continue;
        }
        // Legend lines go to the current board's legend once a board header has been seen, else to
        // the file's legend.
        if (mode == LEGEND && isLegendLine(l.text)) {
            readLegendLine(file, l, board ? boardLegend : legend);
            continue;
        }
        if (isBlankOrComment(l.text)) {
            continue;
        }
        // Any other non-blank line ends a legend block.
        mode = SETTINGS;
        const std::string t = withoutComment(l.text);
        // "level KEY" must come before everything else and appear only once.
        if (t.rfind("level ", 0) == 0) {
            if (!level.key.empty()) {
                sourceError(file, l.number, "one level a file");
            }
            level.key = trim(t.substr(6));
            names(file, l.number, level.key);
            continue;
        }
        if (level.key.empty()) {
            sourceError(file, l.number, "the file begins with 'level KEY'");
        }
        if (t.rfind("board ", 0) == 0) {
            finishBoard(l.number);
            // After the first board header every setting belongs to the last board named, so level
            // settings must come before any board.
            level.boards.push_back(SourceBoard());
            board = &level.boards.back();
            board->name = trim(t.substr(6));
            board->line = l.number;
            names(file, l.number, board->name);
            for (const SourceBoard& other : level.boards) {
                if (&other != board && other.name == board->name) {
                    sourceError(file, l.number, "a second board " + board->name);
                }
            }
            // Clearing keeps one board's symbols from carrying into the next.
            boardLegend.clear();
            continue;
        }
        std::string key, value;
        // Texts keep their own '#' and ':' characters.
        if (!setting(l.text, key, value)) {
            sourceError(file, l.number, "expected 'key: value', 'board NAME' or 'level KEY': '" + t + "'");
        }
        // Only text values keep a '#'; every other value loses its trailing comment.
        if (key != "text") {
            value = withoutComment(value);
        }
        // "legend:" and "tiles:" with an empty value open a block; "tiles:" is only known inside a
        // board, and with a value it falls through to the unknown-setting error.
        if (key == "legend" && value.empty()) {
            mode = LEGEND;
        } else if (key == "tiles" && value.empty() && board) {
            if (!board->tiles.empty()) {
                sourceError(file, l.number, "board " + board->name + " has its tiles already");
            }
            mode = TILES;
        } else if (key == "position") {
            (board ? board->position : level.position) = position(file, l.number, value);
        } else if (key == "text") {
            (board ? board->text : level.text).push_back(textLine(file, l.number, value));
        } else if (key == "connects") {
            std::vector<std::string> n = names(file, l.number, value);
            std::vector<std::string>& to = board ? board->connects : level.connects;
            to.insert(to.end(), n.begin(), n.end());
        } else if (key == "name" && !board) {
            level.name = textLine(file, l.number, value);
        } else if (key == "size" && !board) {
            char* end = nullptr;
            std::strtod(value.c_str(), &end);
            // The empty check is needed because strtod on "" leaves end at the terminating NUL,
            // which alone would pass.
            if (value.empty() || *end != '\0') {
                sourceError(file, l.number, "a size is a number: '" + value + "'");
            }
            level.size = value;
        } else {
            sourceError(file, l.number, "unknown setting '" + key + "'" + (board ? " of a board" : " of a level"));
        }
    }
    // The file ended inside a tile block; board is set here, since TILES mode is entered only with
    // a board. Dividing by 15 gives the full rows read.
    if (mode == TILES) {
        sourceError(file, int(lines.size()), formatString("board %s: %zu tile rows, not 15", board->name.c_str(),
                                                          board->tiles.size() / 15));
    }
    if (level.key.empty()) {
        sourceError(file, 1, "the file begins with 'level KEY'");
    }
    // Only the first missing one of name, position and size is reported.
    const char* missing = level.name.empty() ? "name" : level.position.empty() ? "position" : level.size.empty() ? "size"
                                                                                                                 : nullptr;
    if (missing) {
        sourceError(file, 1, formatString("level %s has no %s", level.key.c_str(), missing));
    }
    for (const SourceBoard& b : level.boards) {
        // Board problems are reported at the board's header line.
        if (b.position.empty()) {
            sourceError(file, b.line, "board " + b.name + " has no position");
        }
        if (b.tiles.empty()) {
            sourceError(file, b.line, "board " + b.name + " has no tiles");
        }
    }
    return level;
}

// {"a", "b"} becomes "a\nb" between double quotes, with a literal backslash-n; an empty list gives
// "", which checkLevelText reports as no text.
std::string quoted(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += (i ? "\\n" : "") + lines[i];
    }
    return "\"" + out + "\"";
}

// Each pair of names once, in the order first met.
std::string connectionList(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Written as a list of quoted pairs, for example [('a', 'b')]; the empty list is "[]".
    if (pairs.empty()) {
        return "[]";
    }
    std::string out = "[";
    for (size_t i = 0; i < pairs.size(); ++i) {
        out += (i ? ", " : "") + ("('" + pairs[i].first + "', '" + pairs[i].second + "')");
    }
    return out + "]";
}

void addPair(std::vector<std::pair<std::string, std::string>>& pairs, const std::string& a, const std::string& b) {
    // A pair already present in either order is skipped, so "connects: b" in a and "connects: a"
    // in b give one pair.
    for (const auto& p : pairs) {
        if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) {
            return;
        }
    }
    pairs.emplace_back(a, b);
}

// ---------------------------------------------------------------------------
// The check

// Cell i of a tile list: its board coordinates and its place in the list.
std::string cellName(size_t i) {
    // Tiles run row by row from the top while board y counts from the bottom: i = 16 gives "cell
    // (1, 13) (row 2, column 2 of the tiles)".
    const int row = int(i / 15), column = int(i % 15);
    return formatString("cell (%d, %d) (row %d, column %d of the tiles)", column, 14 - row, row + 1, column + 1);
}

// Codes 94 to 157 inclusive count here; a board with none of them is reported as having no pests.
bool isItemCode(int code) { return code >= 94 && code <= 157; }

struct Rect {
    float x0, y0, x1, y1;
    // Edges that only touch do not overlap: [0, 10) and [10, 20) give 10 < 10, false.
    bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

}  // namespace

std::string compileLevelSources(const std::string& directory) {
    const fs::path dir(directory);
    Legend shared;
    const fs::path legendFile = dir / "legend.txt";
    // Every line of legend.txt that is not blank or a comment must be a legend line.
    for (const SourceLine& l : sourceLines(readText(legendFile))) {
        if (isLegendLine(l.text)) {
            readLegendLine(legendFile, l, shared);
        } else if (!isBlankOrComment(l.text)) {
            sourceError(legendFile, l.number, "a legend line is a symbol, a colon and a tile name: '" + l.text + "'");
        }
    }
    std::vector<fs::path> files;
    std::error_code ec;
    // Iteration errors go to ec and are thrown after the loop; only regular files ending in
    // ".level" are read.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".level") {
            files.push_back(entry.path());
        }
    }
    if (ec) {
        throw io::IOException(formatString("cannot read directory '%s': %s", directory.c_str(), ec.message().c_str()));
    }
    // Sorting gives the same output order, and the same file named as the second level of a key,
    // whatever order the directory lists.
    std::sort(files.begin(), files.end());
    std::vector<SourceLevel> levels;
    for (const fs::path& f : files) {
        levels.push_back(readLevelSource(f, shared));
        // Each new level is compared with the ones read before it.
        for (size_t i = 0; i + 1 < levels.size(); ++i) {
            if (levels[i].key == levels.back().key) {
                throw LevelSourceException(f.filename().string() + ": a second level " + levels.back().key);
            }
        }
    }
    std::ostringstream out;
    std::vector<std::pair<std::string, std::string>> levelPairs;
    // Connections are gathered from all levels first, so that levelConnections is the first line
    // of the output.
    for (const SourceLevel& l : levels) {
        for (const std::string& other : l.connects) {
            addPair(levelPairs, l.key, other);
        }
    }
    out << "levelConnections = " << connectionList(levelPairs) << "\n";
    for (const SourceLevel& l : levels) {
        out << l.key << ".name = \"" << l.name << "\"\n";
        out << l.key << ".position = " << l.position << "\n";
        out << l.key << ".level_size = " << l.size << "\n";
        out << l.key << ".levelText = " << quoted(l.text) << "\n";
        // Board pairs are gathered per level and written before that level's boards.
        std::vector<std::pair<std::string, std::string>> boardPairs;
        for (const SourceBoard& b : l.boards) {
            for (const std::string& other : b.connects) {
                addPair(boardPairs, b.name, other);
            }
        }
        out << l.key << ".boardConnections = " << connectionList(boardPairs) << "\n";
        for (const SourceBoard& b : l.boards) {
            out << l.key << ".boardLayout." << b.name << " = " << b.position << "\n";
            out << l.key << "." << b.name << ".boardText = " << quoted(b.text) << "\n";
            out << l.key << "." << b.name << ".boardTiles = [";
            // The 225 tile names are written as a list of single-quoted strings.
            for (size_t i = 0; i < b.tiles.size(); ++i) {
                out << (i ? ", '" : "'") << b.tiles[i] << "'";
            }
            out << "]\n";
        }
    }
    return out.str();
}

std::string LevelProblem::in(const std::string& file) const {
    return line > 0 ? formatString("%s:%d: %s", file.c_str(), line, what.c_str()) : file + ": " + what;
}

std::vector<LevelProblem> checkLevelText(const std::string& text, const std::optional<std::string>& picturesRoot) {
    std::vector<LevelProblem> problems;
    int lineNumber = 0;  // of the line being checked; 0 once the lines are done
    // Captures lineNumber by reference, so problems found after it is reset to 0 carry no line.
    auto problem = [&](const std::string& what) { problems.push_back(LevelProblem{lineNumber, what}); };

    // Line by line first, so that a line the game's parser refuses is named
    // with its line and board; the good lines make the level set checked
    // below.
    std::string good;
    // Sets of keys ("level" or "level.board") whose position, board layout, tiles and board text
    // lines were accepted; badTiles holds boards whose tile line was refused.
    std::set<std::string> positioned, tiled, badTiles, texted, placedLevels;
    std::map<std::string, std::string> texts;  // key -> text value
    std::map<std::string, int> settingLines;   // each setting's first line
    // Lines are cut by hand; at moves past each '\n', and the loop ends when it passes the last
    // line.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (line.empty()) {
            continue;  // the parser skips empty lines
        }
        std::vector<std::string> pieces = split(line, "=");
        // The key is the text before the first '='; its parts are split on '.'.
        std::string key = pieces.empty() ? std::string() : trim(pieces[0], " \t\r\n");
        std::vector<std::string> parts = split(key, ".");
        // Texts are looked at before the parser, which takes a broken one
        // with a warning.
        const bool isText = (parts.size() == 2 && (parts[1] == "levelText" || parts[1] == "name")) ||
                            (parts.size() == 3 && parts[1] != "boardLayout" && parts[2] == "boardText");
        // Only lines with exactly one '=' are checked here, so pieces[1] is the whole value.
        if (isText && pieces.size() == 2) {
            const std::string value = trim(pieces[1], " \t\r\n");
            const std::string missing = missingQuotationMarks(value);
            if (!missing.empty()) {
                problem(key + ": a text without its " + missing);
                continue;
            }
            // Once neither quotation mark is missing, the text between them is checked.
            const std::string fault = textCharacterFault(value.substr(1, value.size() - 2));
            if (!fault.empty()) {
                problem(key + ": its text holds " + fault);
                continue;
            }
        }
        try {
            // Each line is parsed alone so that a refusal names its own line; a refused line stays
            // out of good.
            parseLevelDataText(line + "\n");
        } catch (const Exception& e) {
            // For a refused tile line the likeliest cause is named: a double quotation mark, then
            // a wrong count of the pieces left when quotes, commas and blanks split the list, and
            // only then the parser's message.
            if (parts.size() == 3 && parts[2] == "boardTiles" && pieces.size() == 2) {
                const std::string value = trim(pieces[1], " \t\r\n");
                const std::string board = parts[0] + "." + parts[1];
                const size_t count = value.size() >= 2 ? split(value.substr(1, value.size() - 2), "', ").size() : 0;
                // Recorded so that the board is not also reported as having no tiles.
                badTiles.insert(board);
                if (value.find('"') != std::string::npos) {
                    problem(board + ": its tile list holds a double quotation mark");
                } else if (count != BOARD_TILE_COUNT) {
                    problem(formatString("%s: %zu tiles, not 225 (15 rows of 15)", board.c_str(), count));
                } else {
                    problem(board + ": " + e.getMessage());
                }
            } else {
                problem(e.getMessage());
            }
            continue;
        }
        // The game would take the last of two lines of one setting.
        std::string setting;
        for (const std::string& part : parts) {
            setting += (setting.empty() ? "" : ".") + part;
        }
        // The first line of each setting wins; a repeat is reported and left out of good, so the
        // combined parse sees the first.
        const auto first = settingLines.emplace(setting, lineNumber);
        if (!first.second) {
            problem(formatString("%s: set a second time (first on line %d)", key.c_str(), first.first->second));
            continue;
        }
        good += line + "\n";
        if (parts.size() == 2 && parts[1] == "position") {
            placedLevels.insert(parts[0]);
        } else if (parts.size() == 3 && parts[1] == "boardLayout") {
            positioned.insert(parts[0] + "." + parts[2]);
        } else if (parts.size() == 3 && parts[2] == "boardTiles") {
            tiled.insert(parts[0] + "." + parts[1]);
        } else if (parts.size() == 3 && parts[2] == "boardText") {
            texted.insert(parts[0] + "." + parts[1]);
            texts[parts[0] + "." + parts[1]] = trim(pieces[1], " \t\r\n");
        } else if (parts.size() == 2 && parts[1] == "levelText") {
            texts[parts[0]] = trim(pieces[1], " \t\r\n");
        }
    }
    // Problems from here on concern the level set as a whole, not a line.
    lineNumber = 0;
    // Only the lines that passed are parsed together, so one bad line does not hide the checks
    // below.
    ref<LevelData> data = parseLevelDataText(good);

    // Texts that fit their box.
    for (const auto& [where, value] : texts) {
        const std::string inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        std::vector<std::string> lines;
        size_t start = 0;
        for (;;) {
            // The text is split at each literal backslash-n: "ab\ncd" gives "ab" and "cd".
            const size_t at = inner.find("\\n", start);
            lines.push_back(inner.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) {
                break;
            }
            start = at + 2;
        }
        // An empty text is reported once; its single empty line is not checked further.
        if (inner.empty()) {
            problem(where + ": no text");
            continue;
        }
        if (int(lines.size()) > TEXT_LINES_MAX) {
            problem(formatString("%s: a text of %zu lines; its box shows %d", where.c_str(), lines.size(),
                                 TEXT_LINES_MAX));
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            // size() counts bytes, so a character of several UTF-8 bytes, such as "é", counts as
            // more than one.
            if (int(lines[i].size()) > TEXT_LINE_LENGTH_MAX) {
                problem(formatString("%s: text line %zu has %zu characters; its box shows about %d", where.c_str(),
                                     i + 1, lines[i].size(), TEXT_LINE_LENGTH_MAX));
            }
        }
    }

    const float mapSize = data->mMapSize;
    std::vector<std::pair<std::string, Rect>> levelAreas;
    for (const auto& [levelName, level] : data->mLevels) {
        if (level->mDisplayName.empty()) {
            problem(levelName + ": no name");
        }
        // texts holds only accepted levelText lines, so a level without one is reported here.
        if (texts.find(levelName) == texts.end()) {
            problem(levelName + ": no text");
        }
        // The picture the chooser shows for the level.
        if (picturesRoot) {
            const fs::path picture = fs::path(*picturesRoot) / "distdata" / "levels" / (levelName + ".png");
            if (!fs::is_regular_file(picture)) {
                problem(levelName + ": no picture (" + ("distdata/levels/" + levelName + ".png") + " is missing)");
            }
        }
        // On the map: the square, its frame of 10 units, the medal hanging
        // below its lower right corner.
        const float x = level->mPosition[0], y = level->mPosition[1], s = level->mSize;
        // Written as !(s > 0) so that a NaN size is also caught; the placement checks below need a
        // size.
        if (!(s > 0.0f)) {
            problem(levelName + ": no size");
            continue;
        }
        if (!placedLevels.count(levelName)) {
            problem(levelName + ": no position on the map");
        }
        // On each side the farther reach of frame and medal is taken: x = 100, y = 100, s = 50
        // gives (90, 56.67, 162.5, 160).
        const Rect area{x - 10.0f, std::min(y - 10.0f, y - 43.333332f), std::max(x + s + 10.0f, x + s + 12.5f),
                        y + s + 10.0f};
        // Fit and overlap are checked only for levels that have a position line, so one without it
        // is reported just once, above.
        if (placedLevels.count(levelName) && (area.x0 < 0.0f || area.y0 < 0.0f || area.x1 > mapSize || area.y1 > mapSize)) {
            problem(formatString("%s: the level at (%g, %g), size %g, with its frame and medal does not fit the map "
                                 "of %g",
                                 levelName.c_str(), x, y, s, mapSize));
        }
        if (placedLevels.count(levelName)) {
            // Each level is compared only with earlier placed ones, so an overlapping pair is
            // reported once, under the level met later.
            for (const auto& [otherName, other] : levelAreas) {
                if (area.overlaps(other)) {
                    problem(levelName + ": overlaps level " + otherName + " on the map");
                }
            }
            levelAreas.emplace_back(levelName, area);
        }

        // The level's boards.
        bool hasStart = false;
        std::vector<std::pair<std::string, Rect>> boardAreas;
        for (const auto& [boardName, board] : level->mBoards) {
            const std::string key = levelName + "." + boardName;
            hasStart = hasStart || boardName.rfind("start", 0) == 0;
            if (!positioned.count(key)) {
                problem(key + ": no position (boardLayout)");
            } else {
                const float bx = board->mPosition[0], by = board->mPosition[1];
                // The board's button (17 by 17 around it) and its medal.
                const Rect b{bx - 1.0f, by - 6.5f, bx + 17.75f, by + 16.0f};
                if (b.x0 < 0.0f || b.y0 < 0.0f || b.x1 > s || b.y1 > s) {
                    problem(formatString("%s: the board at (%g, %g) with its medal does not fit its level of size %g",
                                         key.c_str(), bx, by, s));
                }
                for (const auto& [otherName, other] : boardAreas) {
                    if (b.overlaps(other)) {
                        problem(key + ": overlaps board " + otherName);
                    }
                }
                boardAreas.emplace_back(boardName, b);
            }
            if (!texted.count(key)) {
                problem(key + ": no text");
            }
            // A board whose tile line was refused has already been reported, so its tile checks
            // are skipped.
            if (badTiles.count(key)) {
                continue;
            }
            if (!tiled.count(key)) {
                problem(key + ": no tiles");
                continue;
            }
            const std::vector<std::string>& tiles = board->mTiles;
            bool items = false;
            std::map<int, std::vector<size_t>> entrances, exits;
            for (size_t i = 0; i < tiles.size(); ++i) {
                const std::string& name = tiles[i];
                if (isEmptyCellName(name)) {
                    continue;
                }
                const int code = lookupGameObjectType(name);
                // lookupGameObjectType returns 0 for a name it does not know.
                if (code == 0) {
                    problem(key + ": " + cellName(i) + ": unknown tile name '" + name + "'");
                    continue;
                }
                if (!hasGameObjectClass(code)) {
                    problem(key + ": " + cellName(i) + ": '" + name + "' has no piece class in this build");
                }
                items = items || isItemCode(code);
                // Codes 58 to 67 are entrances and 68 to 77 exits of teleporters 0 to 9: code 60
                // is an entrance of teleporter 2, code 70 its exit.
                if (code >= 58 && code <= 67) {
                    entrances[code - 58].push_back(i);
                } else if (code >= 68 && code <= 77) {
                    exits[code - 68].push_back(i);
                }
            }
            if (!items) {
                problem(key + ": no pests: the board would be won before the player moves");
            }
            // Only a missing exit and a second exit are reported; several entrances, or an exit
            // without entrances, pass.
            for (int number = 0; number < 10; ++number) {
                const auto& in = entrances[number];
                const auto& out = exits[number];
                if (in.empty() && out.empty()) {
                    continue;
                }
                if (out.empty()) {
                    problem(formatString("%s: %s: teleporter %d has an entrance but no exit", key.c_str(),
                                         cellName(in[0]).c_str(), number));
                } else if (out.size() > 1) {
                    problem(formatString("%s: %s: teleporter %d has a second exit", key.c_str(),
                                         cellName(out[1]).c_str(), number));
                }
            }
        }
        // Checked after the board loop, so the level's own placement has already been checked.
        if (level->mBoards.empty()) {
            problem(levelName + ": no boards");
            continue;
        }
        // Connections, and whether every board can be reached: a board is
        // open when its name begins with "start" or a board joined to it
        // has been played.
        std::set<std::string> open;
        for (const auto& [boardName, board] : level->mBoards) {
            if (boardName.rfind("start", 0) == 0) {
                open.insert(boardName);
            }
        }
        // Connections naming an unknown board are reported here and ignored by the reachability
        // pass below.
        for (const BoardConnection& c : level->mBoardConnections) {
            for (const std::string& end : {c.first, c.second}) {
                if (!level->mBoards.count(end)) {
                    problem(levelName + ": boardConnections: no board '" + end + "' in the level");
                }
            }
        }
        // Each pass opens the other end of any connection with exactly one open end, until a pass
        // changes nothing. With start-a and a-b listed as a-b, start-a: pass 1 opens a, pass 2
        // opens b, pass 3 ends.
        for (bool grew = true; grew;) {
            grew = false;
            for (const BoardConnection& c : level->mBoardConnections) {
                if (open.count(c.first) != open.count(c.second) && level->mBoards.count(c.first) &&
                    level->mBoards.count(c.second)) {
                    open.insert(c.first);
                    open.insert(c.second);
                    grew = true;
                }
            }
        }
        // Without a start board, every board would be unreachable, so that is reported once
        // instead.
        if (!hasStart) {
            problem(levelName + ": no board whose name begins with 'start', so none can be played first");
        } else {
            for (const auto& [boardName, board] : level->mBoards) {
                if (!open.count(boardName)) {
                    problem(levelName + "." + boardName + ": can never be played: no connection leads to it");
                }
            }
        }
    }
    if (data->mLevels.empty()) {
        problem("no levels");
    }
    // Levels are opened the same way as boards: those whose name begins with "start", then along
    // level connections.
    std::set<std::string> openLevels;
    for (const auto& [levelName, level] : data->mLevels) {
        if (levelName.rfind("start", 0) == 0) {
            openLevels.insert(levelName);
        }
    }
    for (const BoardConnection& c : data->mLevelConnections) {
        for (const std::string& end : {c.first, c.second}) {
            if (!data->mLevels.count(end)) {
                problem("levelConnections: no level '" + end + "'");
            }
        }
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const BoardConnection& c : data->mLevelConnections) {
            if (openLevels.count(c.first) != openLevels.count(c.second) && data->mLevels.count(c.first) &&
                data->mLevels.count(c.second)) {
                openLevels.insert(c.first);
                openLevels.insert(c.second);
                grew = true;
            }
        }
    }
    // With no levels at all only "no levels" is reported; with levels but none beginning with
    // "start", the lack of a start replaces one report for each level.
    if (!data->mLevels.empty() && openLevels.empty()) {
        problem("no level whose name begins with 'start', so none can be played first");
    } else {
        for (const auto& [levelName, level] : data->mLevels) {
            if (!openLevels.count(levelName)) {
                problem(levelName + ": can never be played: no level connection leads to it");
            }
        }
    }
    return problems;
}

}  // namespace tovak::vantrel::board_runner
