/*
 * Turns script text into a Script, one "FRAME EVENT ARGS" line at a time. Text after '#' is
 * dropped, a trailing CR is removed and blank lines are skipped. Frame numbers and coordinates are
 * checked strictly, and any malformed line throws ScriptException through fail with its 1-based
 * line number. "end" only sets endFrame and is never stored as an event. Finally the events are
 * stably sorted by frame, so events in one frame keep their script order.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/cpp/input_keys.h"
#include "tlib0/cpp/util.h"
#include "tools/board/board_runner.h"

namespace tovak::vantrel::board_runner {

namespace {

[[noreturn]] void fail(int line, const std::string& what) {
    throw ScriptException(formatString("line %d: %s", line, what.c_str()));
}

// Only spaces and tabs separate words; runs of them count as one, e.g. " 3\ttarget  1 2" gives
// "3", "target", "1", "2".
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') {
            ++j;
        }
        if (j > i) {
            out.push_back(text.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

bool parseInt(const std::string& s, int& out) {
    // Only plain digits are accepted, so signs and negatives are rejected; at most nine digits
    // (999999999) keeps atoi inside int.
    if (s.empty() || s.size() > 9) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    out = std::atoi(s.c_str());
    return true;
}

bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole word must be consumed and the value finite and within ±1e6, so "1.5x", "inf" and
    // "2e7" are all rejected.
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > 1.0e6) {
        return false;
    }
    out = float(v);
    return true;
}

bool parseDirection(const std::string& s, bool& down) {
    if (s == "press") {
        down = true;
        return true;
    }
    if (s == "release") {
        down = false;
        return true;
    }
    return false;
}

}  // namespace

Script parseScript(const std::string& text) {
    Script script;
    int lineNumber = 0;
    size_t start = 0;
    // The "<=" lets a final line without a newline be read; a text ending in '\n' yields one last
    // empty chunk, which breaks out below.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // A '#' anywhere cuts the line, including inside a text event's string.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        // Handles CRLF line ends; the CR is stripped after the comment cut.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> w = words(line);
        if (w.empty()) {
            if (end == text.size()) {
                break;
            }
            continue;
        }
        ScriptEvent e;
        e.line = lineNumber;
        if (!parseInt(w[0], e.frame)) {
            fail(lineNumber, "expected a frame number, found '" + w[0] + "'");
        }
        if (w.size() < 2) {
            fail(lineNumber, "missing event");
        }
        const std::string& kind = w[1];
        if (kind == "target") {
            if (w.size() != 4 || !parseFloat(w[2], e.x) || !parseFloat(w[3], e.y)) {
                fail(lineNumber, "expected 'target X Y'");
            }
            e.kind = ScriptEvent::TARGET;
        } else if (kind == "press" || kind == "release") {
            if (w.size() != 2) {
                fail(lineNumber, "'" + kind + "' takes no arguments");
            }
            e.kind = kind == "press" ? ScriptEvent::PRESS : ScriptEvent::RELEASE;
        } else if (kind == "key") {
            // Key names may contain spaces: every word between NAME and the final press/release is
            // joined with single spaces, so "5 key left shift press" looks up "left shift"; the
            // stored name is the one findKeyName returns for the code found.
            if (w.size() < 4 || !parseDirection(w.back(), e.down)) {
                fail(lineNumber, "expected 'key NAME press|release'");
            }
            std::string name = w[2];
            for (size_t i = 3; i + 1 < w.size(); ++i) {
                name += " " + w[i];
            }
            const int code = engine::input::findKeyCode(name);
            if (code < 0) {
                fail(lineNumber, "unknown key '" + name + "'");
            }
            e.kind = ScriptEvent::KEY;
            e.name = engine::input::findKeyName(uint8_t(code));
        } else if (kind == "button1") {
            if (w.size() != 3 || !parseDirection(w[2], e.down)) {
                fail(lineNumber, "expected 'button1 press|release'");
            }
            e.kind = ScriptEvent::BUTTON1;
        } else if (kind == "text") {
            // The string is taken from the raw line to keep its inner spacing. The frame word is
            // all digits, so the first "text" found is the event word. One separator is dropped
            // and trailing blanks are trimmed, e.g. "4 text  a b " gives " a b".
            const size_t at = line.find("text");
            std::string rest = line.substr(at + 4);
            if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) {
                rest.erase(0, 1);
            }
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
                rest.pop_back();
            }
            if (rest.empty()) {
                fail(lineNumber, "expected 'text STRING'");
            }
            e.kind = ScriptEvent::TEXT;
            e.text = rest;
        } else if (kind == "end") {
            if (w.size() != 2) {
                fail(lineNumber, "'end' takes no arguments");
            }
            if (script.endFrame >= 0) {
                fail(lineNumber, "a second 'end'");
            }
            script.endFrame = e.frame;
            // Skips the event list and lastEventFrame; if this was the last line, start now
            // exceeds the size and the loop ends.
            continue;
        } else {
            fail(lineNumber, "unknown event '" + kind + "'");
        }
        script.lastEventFrame = std::max(script.lastEventFrame, e.frame);
        script.events.push_back(e);
        if (end == text.size()) {
            break;
        }
    }
    // stable_sort keeps same-frame events in the order the script lists them.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

}  // namespace tovak::vantrel::board_runner
