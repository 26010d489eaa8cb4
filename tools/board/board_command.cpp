// vantrel-board's command line: play and verify.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "game/cpp/io/completion_data.h"
#include "game/cpp/io/level_text.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/util.h"
#include "tools/board/board_runner.h"

namespace tovak::vantrel::board_runner {

namespace {

const char* const USAGE =
    "usage: vantrel-board play LEVELDATA LEVEL.BOARD [--script FILE] [--frames N] [--options HEX]\n"
    "                          [--description] [--gold N] [--frame-step S]\n"
    "       vantrel-board verify LEVELDATA SOLUTIONS_DIR [--gold GCFILE]\n";

// A whole file's text; io exception when it cannot be read.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw io::FileNotFoundException(formatString("cannot read '%s'", path.c_str()));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw io::IOException(formatString("cannot read '%s'", path.c_str()));
    }
    return text.str();
}

struct UsageError {
    std::string message;
};

int parseCount(const std::string& option, const std::string& value, int low, int high) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || errno != 0 || *end != '\0' || v < low || v > high) {
        throw UsageError{formatString("%s: expected a whole number from %d to %d, found '%s'", option.c_str(), low, high,
                                      value.c_str())};
    }
    return int(v);
}

const std::string& valueOf(const std::vector<std::string>& args, size_t& i) {
    if (i + 1 >= args.size()) {
        throw UsageError{args[i] + ": missing value"};
    }
    return args[++i];
}

int play(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() < 3) {
        throw UsageError{"play needs LEVELDATA and LEVEL.BOARD"};
    }
    PlayOptions options;
    std::string scriptPath;
    std::optional<int> frames;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--script") {
            scriptPath = valueOf(args, i);
        } else if (a == "--frames") {
            frames = parseCount(a, valueOf(args, i), 0, 10000000);
        } else if (a == "--options") {
            std::string v = valueOf(args, i);
            std::string digits = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v;
            errno = 0;
            char* end = nullptr;
            const unsigned long bits = std::strtoul(digits.c_str(), &end, 16);
            if (digits.empty() || errno != 0 || *end != '\0' || bits > 0x1FF) {
                throw UsageError{"--options: expected hexadecimal option bits up to 1ff, found '" + v + "'"};
            }
            options.options = uint32_t(bits);
        } else if (a == "--description") {
            options.description = true;
        } else if (a == "--gold") {
            options.gold = parseCount(a, valueOf(args, i), 0, 1000000000);
        } else if (a == "--frame-step") {
            const std::string& v = valueOf(args, i);
            errno = 0;
            char* end = nullptr;
            const double step = std::strtod(v.c_str(), &end);
            if (v.empty() || errno != 0 || *end != '\0' || !std::isfinite(step) || step <= 0.0 || step > 3600.0) {
                throw UsageError{"--frame-step: expected seconds above 0, found '" + v + "'"};
            }
            options.frameStep = step;
        } else {
            throw UsageError{"unknown option '" + a + "'"};
        }
    }
    ref<LevelData> data = readLevelDataFile(args[1]);
    ref<Board> board = findBoard(data, args[2]);
    if (!board) {
        throw UsageError{"no board '" + args[2] + "' in " + args[1]};
    }
    Script script;
    if (!scriptPath.empty()) {
        try {
            script = parseScript(readFile(scriptPath));
        } catch (const ScriptException& e) {
            throw UsageError{scriptPath + ": " + e.getMessage()};
        }
    }
    const int count = frames ? *frames : (script.endFrame >= 0 ? script.endFrame + 1 : 200);
    RunnerEnvironment environment;
    BoardSession session(environment, board, options);
    session.runScript(script, count, false, &out);
    return 0;
}

int verify(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() < 3) {
        throw UsageError{"verify needs LEVELDATA and SOLUTIONS_DIR"};
    }
    std::string goldPath;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--gold") {
            goldPath = valueOf(args, i);
        } else {
            throw UsageError{"unknown option '" + args[i] + "'"};
        }
    }
    ref<LevelData> data = readLevelDataFile(args[1]);
    if (!std::filesystem::is_directory(args[2])) {
        throw io::FileNotFoundException(formatString("no solutions directory '%s'", args[2].c_str()));
    }
    const bool checkGold = !goldPath.empty();
    if (checkGold) {
        const std::string text = readFile(goldPath);
        ref<Buffer> bytes(new Buffer(unsigned(text.size())));
        if (!text.empty()) {
            std::memcpy(bytes->data, text.data(), text.size());
        }
        ref<io::IStream> stream(new io::BufferInputStream(bytes));
        applyGoldRecords(data, readCompletionData(stream));
    }
    RunnerEnvironment environment;
    int failures = 0;
    for (const auto& level : data->mLevels) {
        for (const auto& entry : level.second->mBoards) {
            const ref<Board>& board = entry.second;
            const std::string key = board->getKey();
            const std::filesystem::path path = std::filesystem::path(args[2]) / (key + ".txt");
            std::string reason;
            Script script;
            bool ok = false;
            try {
                script = parseScript(readFile(path.string()));
                ok = true;
            } catch (const io::FileNotFoundException&) {
                reason = "no solution (" + path.string() + " is missing)";
            } catch (const Exception& e) {
                reason = "bad solution " + path.string() + ": " + e.getMessage();
            }
            if (ok) {
                const int count = script.endFrame >= 0 ? script.endFrame + 1 : script.lastEventFrame + 1 + 1200;
                BoardSession session(environment, board, PlayOptions());
                session.runScript(script, count, true, nullptr);
                const GameBoard& b = session.board();
                if (!b.mVictoryDeclared) {
                    ok = false;
                    reason = formatString("not won within %d frames", session.framesRun());
                } else if (checkGold && uint32_t(b.mMoves) > uint32_t(board->mGoldMoves)) {
                    ok = false;
                    reason = formatString("won in %d moves, %d ticks, but the gold count is %d", b.mMoves, b.mTicks,
                                          int(board->mGoldMoves));
                } else {
                    out << key << ": won in " << b.mMoves << " moves, " << b.mTicks << " ticks\n";
                }
                // Frames go on from the last one's time for the next board.
                environment.mEngine->mTime += 1.0;
            }
            if (!ok) {
                ++failures;
                out << key << ": " << reason << "\n";
            }
        }
    }
    return failures ? 1 : 0;
}

}  // namespace

ref<LevelData> readLevelDataFile(const std::string& path) { return parseLevelDataText(readFile(path)); }

ref<Board> findBoard(const ref<LevelData>& data, const std::string& key) {
    const size_t dot = key.find('.');
    if (dot == std::string::npos) {
        return ref<Board>();
    }
    auto level = data->mLevels.find(key.substr(0, dot));
    if (level == data->mLevels.end()) {
        return ref<Board>();
    }
    auto board = level->second->mBoards.find(key.substr(dot + 1));
    return board == level->second->mBoards.end() ? ref<Board>() : board->second;
}

void applyGoldRecords(const ref<LevelData>& data, const CompletionData& gold) {
    for (const auto& record : gold) {
        const std::string& key = record.first;
        const size_t first = key.find('.');
        const size_t last = key.rfind('.');
        if (first == std::string::npos) {
            continue;
        }
        auto level = data->mLevels.find(key.substr(0, first));
        if (level == data->mLevels.end()) {
            continue;
        }
        auto board = level->second->mBoards.find(key.substr(last + 1));
        if (board != level->second->mBoards.end()) {
            board->second->mGoldMoves = int32_t(record.second.move_count);
        }
    }
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty() || (args[0] != "play" && args[0] != "verify")) {
            err << USAGE;
            return 2;
        }
        return args[0] == "play" ? play(args, out) : verify(args, out);
    } catch (const UsageError& e) {
        err << "vantrel-board: " << e.message << "\n" << USAGE;
    } catch (const Exception& e) {
        err << "vantrel-board: " << e.getMessage() << "\n";
    } catch (const std::exception& e) {
        err << "vantrel-board: " << e.what() << "\n";
    }
    return 2;
}

}  // namespace tovak::vantrel::board_runner
