// vantrel-board's command line: play and verify.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "game/cpp/io/completion_data.h"
#include "game/cpp/io/level_text.h"
#include "platform/sys/files.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/util.h"
#include "tools/board/board_runner.h"
#include "tools/board/board_solver.h"
#include "tools/board/level_tools.h"

namespace tovak::vantrel::board_runner {

namespace {

// Printed after every usage error and when the command word is missing or unknown.
const char* const USAGE =
    "usage: vantrel-board play LEVELDATA LEVEL.BOARD [--script FILE] [--frames N] [--options HEX]\n"
    "                          [--description] [--gold N] [--frame-step S]\n"
    "       vantrel-board verify LEVELDATA SOLUTIONS_DIR [--gold GCFILE]\n"
    "       vantrel-board solve LEVELDATA LEVEL.BOARD [--max-moves N] [--max-states N] [--progress]\n"
    "       vantrel-board check LEVELDATA [--pictures ROOT]\n"
    "       vantrel-board levels SOURCE_DIR OUT_LEVELDATA\n"
    "       vantrel-board gold LEVELDATA SOLUTIONS_DIR OUT_GCFILE\n";

// The names of the solution files in a directory ("*.txt"), in order.
std::vector<std::string> solutionFileNames(const std::string& directory) {
    // Only regular files whose names are longer than ".txt" and end with it are kept, so a file
    // named just ".txt" or a directory "x.txt" is skipped; a file-type lookup error counts as not
    // regular.
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads end the loop at the first error instead of throwing; the error is
    // reported below.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 && it->is_regular_file(kind)) {
            names.push_back(name);
        }
    }
    if (ec) {
        throw io::IOException(formatString("cannot read directory '%s': %s", directory.c_str(), ec.message().c_str()));
    }
    // Sorted so reports come out in the same order on every system.
    std::sort(names.begin(), names.end());
    return names;
}

// Thrown for a bad command line; runCommandLine prints its message followed by USAGE and returns
// 2.
struct UsageError {
    std::string message;
};

// Accepts only a complete base-10 number: empty text, trailing characters ("12x"), overflow (errno
// set) and values outside low..high all throw, e.g. "-3" with low 0.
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

// Returns the argument after option i and moves i onto it, so the caller's loop then skips the
// value; an option given last throws.
const std::string& valueOf(const std::vector<std::string>& args, size_t& i) {
    if (i + 1 >= args.size()) {
        throw UsageError{args[i] + ": missing value"};
    }
    return args[++i];
}

// The board LEVEL.BOARD (third argument) of the level data file (second),
// read into DATA, which owns the board's level.
ref<Board> boardOfCommandLine(const std::vector<std::string>& args, ref<LevelData>& data) {
    // data is an out-parameter so the caller keeps the level data for as long as it uses the
    // board.
    data = readLevelDataFile(args[1]);
    // The key has the form "LEVEL.BOARD", split by findBoard below.
    ref<Board> board = findBoard(data, args[2]);
    if (!board) {
        throw UsageError{"no board '" + args[2] + "' in " + args[1]};
    }
    return board;
}

// Options may follow the two positionals in any order; a repeated option keeps its last value.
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
            // A leading "0x" or "0X" is optional; the value must fit in nine bits, at most 0x1ff.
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
            // The step must be finite, above 0 and at most 3600 seconds; "0" and "nan" are
            // rejected.
            if (v.empty() || errno != 0 || *end != '\0' || !std::isfinite(step) || step <= 0.0 || step > 3600.0) {
                throw UsageError{"--frame-step: expected seconds above 0, found '" + v + "'"};
            }
            options.frameStep = step;
        } else {
            throw UsageError{"unknown option '" + a + "'"};
        }
    }
    ref<LevelData> data;
    ref<Board> board = boardOfCommandLine(args, data);
    Script script;
    if (!scriptPath.empty()) {
        try {
            // A script parse error becomes a usage error prefixed with the script's path; read
            // errors pass through unchanged.
            script = parseScript(readWholeFile(scriptPath));
        } catch (const ScriptException& e) {
            throw UsageError{scriptPath + ": " + e.getMessage()};
        }
    }
    // --frames if given, else the script's end frame plus one, else 200, which also applies with
    // no script.
    const int count = frames ? *frames : (script.endFrame >= 0 ? script.endFrame + 1 : 200);
    RunnerEnvironment environment;
    BoardSession session(environment, board, options);
    session.runScript(script, count, false, &out);
    return 0;
}

// Every board of every level must have a winning solution file "KEY.txt" in the directory, and
// every such file must name an existing board.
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
    // The level data is read first, so a bad file fails before the directory is checked.
    ref<LevelData> data = readLevelDataFile(args[1]);
    if (!std::filesystem::is_directory(args[2])) {
        throw io::FileNotFoundException(formatString("no solutions directory '%s'", args[2].c_str()));
    }
    const bool checkGold = !goldPath.empty();
    if (checkGold) {
        // The gold file is read whole and wrapped in a buffer stream for readCompletionData;
        // memcpy is skipped for an empty file.
        const std::string text = readWholeFile(goldPath);
        ref<Buffer> bytes(new Buffer(unsigned(text.size())));
        if (!text.empty()) {
            std::memcpy(bytes->data, text.data(), text.size());
        }
        ref<io::IStream> stream(new io::BufferInputStream(bytes));
        // Sets each matching board's mGoldMoves, which the gold check below compares against.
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
                script = parseScript(readWholeFile(path.string()));
                ok = true;
            } catch (const io::FileNotFoundException&) {
                // A missing file and an unparsable one get different reasons; exceptions not
                // derived from Exception reach runCommandLine.
                reason = "no solution (" + path.string() + " is missing)";
            } catch (const Exception& e) {
                reason = "bad solution " + path.string() + ": " + e.getMessage();
            }
            if (ok) {
                // Without an explicit end frame the run gets 1200 frames after the last scripted
                // event; a last event at frame 300 gives 1501 frames.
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
                out << escapeForLog(key + ": " + reason) << "\n";
            }
        }
    }
    // A solution whose board is gone (renamed, or removed) is not left
    // unnoticed.
    for (const std::string& name : solutionFileNames(args[2])) {
        // Strips ".txt" to get the key; a key naming no board counts as a failure.
        const std::string key = name.substr(0, name.size() - 4);
        if (!findBoard(data, key)) {
            ++failures;
            out << escapeForLog((std::filesystem::path(args[2]) / name).string() + ": no board '" + key + "' in " +
                                args[1])
                << "\n";
        }
    }
    // Status 1 if any board failed or any solution file has no board, else 0.
    return failures ? 1 : 0;
}

// Sends what the board library logs to the null device while it lives (the
// search builds thousands of boards); what the tool itself reports goes to
// the standard error stream it had before.
class QuietLog {
public:
    // Buffered stderr is flushed first, so text written before goes to the old destination.
    QuietLog() {
        std::fflush(stderr);
        // The original descriptor 2 is kept in mSaved; 2 is pointed at the null device only if
        // both the dup and the open succeed, otherwise logging stays where it was.
        mSaved = dup(2);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (mSaved >= 0 && null >= 0) {
            dup2(null, 2);
        }
        if (null >= 0) {
            close(null);
        }
    }
    // Flushes what was buffered meanwhile (to the null device), then puts the original descriptor
    // back as 2.
    ~QuietLog() {
        std::fflush(stderr);
        if (mSaved >= 0) {
            dup2(mSaved, 2);
            close(mSaved);
        }
    }
    // Copying is disallowed because two copies would restore and close the same saved descriptor.
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
    // Writes a line to the standard error stream of before.
    void say(const std::string& text) const {
        // Writes to the raw descriptor, bypassing stdio, and loops over partial writes; a failed
        // or zero-byte write gives up silently.
        const int fd = mSaved >= 0 ? mSaved : 2;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) {
                break;
            }
            done += size_t(n);
        }
    }

private:
    // -1 when dup failed; say then falls back to descriptor 2.
    int mSaved = -1;
};

// Lines written to it reach QuietLog::say.
class SayBuffer : public std::stringbuf {
public:
    explicit SayBuffer(const QuietLog& log) : mLog(log) {}
    // Called when an ostream on this buffer is flushed: the text gathered so far goes to say in
    // one piece and the buffer is emptied.
    int sync() override {
        mLog.say(str());
        str(std::string());
        return 0;
    }

private:
    // The log must outlive this buffer; solve declares the QuietLog first, so it is destroyed
    // last.
    const QuietLog& mLog;
};

int solve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 3) {
        throw UsageError{"solve needs LEVELDATA and LEVEL.BOARD"};
    }
    SolveOptions options;
    bool progress = false;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--max-moves") {
            // maxMoves from 0 to 100000, maxStates from 1 to 100000000; unset values keep
            // SolveOptions' defaults.
            options.maxMoves = parseCount(a, valueOf(args, i), 0, 100000);
        } else if (a == "--max-states") {
            options.maxStates = parseCount(a, valueOf(args, i), 1, 100000000);
        } else if (a == "--progress") {
            progress = true;
        } else {
            throw UsageError{"unknown option '" + a + "'"};
        }
    }
    ref<LevelData> data;
    ref<Board> board = boardOfCommandLine(args, data);
    SolveResult result;
    {
        // Everything the search logs is discarded inside this block; progress text, when asked
        // for, reaches the original error stream through lines.
        QuietLog quiet;
        SayBuffer buffer(quiet);
        std::ostream lines(&buffer);
        RunnerEnvironment environment;
        result = solveBoard(environment, board, options, progress ? &lines : nullptr);
        // A last flush so remaining progress text is written before descriptor 2 is restored.
        lines.flush();
    }
    const std::string key = board->getKey();
    // Moves after which the board never came to rest leave the search
    // unsure of what they lead to.
    const std::string unsettled =
        result.unsettled ? formatString("; %ld moves never came to rest", result.unsettled) : std::string();
    switch (result.status) {
        case SolveResult::SOLVED:
            // Only the script goes to out, so it can be saved as a solution file; the summary goes
            // to err.
            out << result.script;
            err << formatString("%s: won in %d moves, %d ticks; %s (%ld states%s)\n", key.c_str(), result.moves,
                                result.ticks, result.shortest ? "no shorter solution exists" : "the search stopped early",
                                result.states, unsettled.c_str());
            return 0;
        // Every outcome other than SOLVED returns 1.
        case SolveResult::UNSOLVABLE:
            out << formatString("%s: unsolvable within %d moves (%ld states)\n", key.c_str(), options.maxMoves,
                                result.states);
            return 1;
        case SolveResult::GAVE_UP:
            out << formatString("%s: no solution found in %ld states (the search stopped there%s)\n", key.c_str(),
                                result.states, unsettled.c_str());
            return 1;
        case SolveResult::FAILED:
            err << key << ": " << result.message << "\n";
            return 1;
    }
    // Reached only for a status outside the four handled.
    return 1;
}

// Writes a whole file (replacing it) only when its bytes change, so that
// the build does not redo what depends on it. The bytes go to "PATH.new"
// first, which is renamed over PATH when complete and removed on every
// failure.
void writeFileIfChanged(const std::string& path, const std::string& text) {
    // Comparing first leaves an unchanged file, and its modification time, untouched.
    try {
        if (readWholeFile(path) == text) {
            return;
        }
    } catch (const io::IOException&) {
        // Not there or not readable: written below, or the reason said there.
    }
    const std::string temporary = path + ".new";
    const int fd = platform::sys::openFile(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // An open failure names the temporary path; later failures name PATH.
    if (fd < 0) {
        throw io::IOException(formatString("cannot write '%s': %s", temporary.c_str(), std::strerror(errno)));
    }
    // Removes the temporary file and throws, so no call to it returns.
    auto failed = [&](int error) {
        ::unlink(temporary.c_str());
        throw io::IOException(formatString("cannot write '%s': %s", path.c_str(), std::strerror(error)));
    };
    if (!platform::sys::writeAll(fd, text.data(), text.size())) {
        // errno is saved before close, which may change it.
        const int error = errno;
        ::close(fd);
        failed(error);
    }
    if (::close(fd) != 0) {
        failed(errno);
    }
    // On POSIX, rename replaces PATH in one step, so readers see the old bytes or the new, never a
    // partial file.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        failed(errno);
    }
}

// Only --pictures ROOT may follow; each problem is printed relative to the LEVELDATA path, and any
// problem makes the status 1.
int check(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() < 2) {
        throw UsageError{"check needs LEVELDATA"};
    }
    std::optional<std::string> pictures;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--pictures") {
            pictures = valueOf(args, i);
        } else {
            throw UsageError{"unknown option '" + args[i] + "'"};
        }
    }
    // The pictures root is passed on only when given, otherwise std::nullopt.
    const std::vector<LevelProblem> problems = checkLevelText(readWholeFile(args[1]), pictures);
    for (const LevelProblem& p : problems) {
        out << escapeForLog(p.in(args[1])) << "\n";
    }
    return problems.empty() ? 0 : 1;
}

// Exactly two arguments: the source directory and the output path.
int levels(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 3) {
        throw UsageError{"levels needs SOURCE_DIR and OUT_LEVELDATA"};
    }
    std::string text;
    try {
        text = compileLevelSources(args[1]);
    } catch (const LevelSourceException& e) {
        // A source error's message is joined to the source directory.
        out << escapeForLog(args[1] + "/" + e.getMessage()) << "\n";
        return 1;
    }
    // The compiled text is checked before writing, so text with problems never replaces the
    // output; pictures are not checked here.
    const std::vector<LevelProblem> problems = checkLevelText(text, std::nullopt);
    for (const LevelProblem& p : problems) {
        out << escapeForLog(p.in(args[1])) << "\n";
    }
    if (!problems.empty()) {
        return 1;
    }
    // The output is rewritten only if its bytes differ.
    writeFileIfChanged(args[2], text);
    return 0;
}

// Replays every solution and records its moves and ticks as completion data; the file is written
// only if every board is won.
int gold(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 4) {
        throw UsageError{"gold needs LEVELDATA, SOLUTIONS_DIR and OUT_GCFILE"};
    }
    ref<LevelData> data = readLevelDataFile(args[1]);
    CompletionData records;
    int failures = 0;
    {
        // Library logging is silenced for the whole replay; failure lines still go to out.
        QuietLog quiet;
        RunnerEnvironment environment;
        for (const auto& level : data->mLevels) {
            for (const auto& entry : level.second->mBoards) {
                const std::string key = entry.second->getKey();
                const std::filesystem::path path = std::filesystem::path(args[2]) / (key + ".txt");
                std::string reason;
                try {
                    Script script = parseScript(readWholeFile(path.string()));
                    const int count = script.endFrame >= 0 ? script.endFrame + 1 : script.lastEventFrame + 1 + 1200;
                    BoardSession session(environment, entry.second, PlayOptions());
                    session.runScript(script, count, true, nullptr);
                    // Time is advanced after every run that returns, won or not.
                    environment.mEngine->mTime += 1.0;
                    if (session.board().mVictoryDeclared) {
                        BoardCompletionEntry record(key);
                        record.move_count = uint32_t(session.board().mMoves);
                        record.game_frames = uint32_t(session.board().mTicks);
                        // continue skips the failure count below.
                        records.emplace(key, record);
                        continue;
                    }
                    reason = formatString("not won within %d frames", session.framesRun());
                } catch (const io::FileNotFoundException&) {
                    reason = "no solution (" + path.string() + " is missing)";
                } catch (const Exception& e) {
                    reason = "bad solution " + path.string() + ": " + e.getMessage();
                }
                ++failures;
                out << escapeForLog(key + ": " + reason) << "\n";
            }
        }
    }
    if (failures) {
        return 1;
    }
    // Records are serialised into an in-memory buffer and written only if the bytes differ.
    ref<io::BufferOutputStream> stream(new io::BufferOutputStream(4096, 4096));
    writeCompletionData(records, stream);
    ref<Buffer> bytes = stream->toBuffer();
    writeFileIfChanged(args[3], std::string(reinterpret_cast<const char*>(bytes->data), bytes->size));
    return 0;
}

}  // namespace

// A missing file (ENOENT) throws FileNotFoundException, which verify and gold report as "no
// solution"; any other failure throws IOException naming the path and error.
std::string readWholeFile(const std::string& path) {
    auto failure = [&](int error) { return formatString("cannot read '%s': %s", path.c_str(), std::strerror(error)); };
    const int fd = platform::sys::openFile(path.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            throw io::FileNotFoundException(failure(error));
        }
        throw io::IOException(failure(error));
    }
    struct stat st;
    // Opening a directory for reading can succeed, so directories are rejected with EISDIR; if
    // fstat itself fails the read goes ahead.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw io::IOException(failure(EISDIR));
    }
    std::string text;
    char piece[65536];
    // Reads 64 KiB pieces until readFile returns 0; a read error closes the descriptor before
    // throwing.
    for (;;) {
        const ssize_t n = platform::sys::readFile(fd, piece, sizeof piece);
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw io::IOException(failure(error));
        }
        if (n == 0) {
            break;
        }
        text.append(piece, size_t(n));
    }
    ::close(fd);
    return text;
}

// Reads and parses in one step; read errors surface as readWholeFile's exceptions.
ref<LevelData> readLevelDataFile(const std::string& path) { return parseLevelDataText(readWholeFile(path)); }

// Splits at the first dot: "w1.b2.x" looks for board "b2.x" in level "w1". A key without a dot, or
// naming an unknown level or board, gives a null ref.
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

// The level is the text before the first dot and the board the text after the last, so "a.b.c"
// sets board "c" of level "a"; records without a dot or matching no board are skipped silently.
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
            // Only the move count is taken from the record.
            board->second->mGoldMoves = int32_t(record.second.move_count);
        }
    }
}

// Dispatches on the first word. Status 0 on success, 1 when a command found failures or no
// solution, 2 for an empty or unknown command and for any error caught below.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) {
            err << USAGE;
            return 2;
        }
        if (args[0] == "play") {
            return play(args, out);
        }
        if (args[0] == "verify") {
            return verify(args, out);
        }
        if (args[0] == "solve") {
            return solve(args, out, err);
        }
        if (args[0] == "check") {
            return check(args, out);
        }
        if (args[0] == "levels") {
            return levels(args, out);
        }
        if (args[0] == "gold") {
            return gold(args, out);
        }
        err << USAGE;
        return 2;
    } catch (const UsageError& e) {
        // Only usage errors repeat USAGE; library and standard exceptions print just their escaped
        // message.
        err << "vantrel-board: " << escapeForLog(e.message) << "\n" << USAGE;
    } catch (const Exception& e) {
        err << "vantrel-board: " << escapeForLog(e.getMessage()) << "\n";
    } catch (const std::exception& e) {
        err << "vantrel-board: " << escapeForLog(e.what()) << "\n";
    }
    return 2;
}

}  // namespace tovak::vantrel::board_runner
