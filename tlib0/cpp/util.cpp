/*
 * String helpers: printf-style formatting into a bounded stack buffer, trimming, splitting on
 * delimiter runs, repeated replacement, lower-casing in place, a power-of-two test and escaping
 * bytes for log lines. formatString passes its arguments to vformatString, and both cut output
 * longer than FORMAT_STRING_MAX and log a warning.
 */
#include "tlib0/cpp/util.h"

#include <cctype>
#include <cstdio>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak {

std::string vformatString(const char* format, va_list args) {
    // One byte more than the longest result, for the terminator.
    char buffer[FORMAT_STRING_MAX + 1];
    va_list copy;
    // Formatting consumes a va_list, so a copy is used and the caller's list is left as it was.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    // vsnprintf returns a negative value on an encoding error; the result is then empty.
    if (n < 0) {
        return std::string();
    }
    // n is the full length the text would have had, so a value above the limit means the tail was
    // lost.
    if (size_t(n) > FORMAT_STRING_MAX) {
        // vsnprintf has already cut the text to the buffer.
        TE_LOG(WARN)("formatString: text of %d characters cut to %d", n, int(FORMAT_STRING_MAX));
        return std::string(buffer, FORMAT_STRING_MAX);
    }
    return std::string(buffer, size_t(n));
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformatString(format, args);
    va_end(args);
    return s;
}

std::string trim(const std::string& text) { return trim(text, " \t\n\r"); }

std::string trim(const std::string& text, const std::string& blanks) {
    size_t first = text.find_first_not_of(blanks);
    // A text made only of blanks has no first kept character and yields an empty string.
    if (first == std::string::npos) {
        return std::string();
    }
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    // Runs of delimiters give no empty pieces: "a,,b," split on "," yields "a" and "b".
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::string::npos) {
            break;
        }
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        pieces.push_back(text.substr(start, end - start));
        pos = end;
    }
    return pieces;
}

std::string replaceAll(const std::string& source, const std::string& searched,
                       const std::string& replacement) {
    // Each pass searches again from the start, so a replacement containing the searched text, such
    // as "a" by "aa", would never end.
    if (searched.empty() || replacement.find(searched) != std::string::npos) {
        throw InvalidArgumentException(formatString(
            "replaceAll would never end replacing '%s' by '%s'", searched.c_str(),
            replacement.c_str()));
    }
    std::string copy = source;
    size_t at = copy.find(searched);
    while (at != std::string::npos) {
        // Because the search restarts, matches made by a replacement are replaced too: "aab" with
        // "ab" replaced by "b" goes to "ab", then "b".
        copy = copy.substr(0, at) + replacement + copy.substr(at + searched.size());
        at = copy.find(searched);
    }
    return copy;
}

void toLowerInPlace(char* text) {
    // A null pointer is taken as an empty text.
    for (; text && *text; ++text) {
        *text = char(std::tolower(static_cast<unsigned char>(*text)));
    }
}

// 8 & 7 is 0, so 8 passes; 0 is excluded because 0 & (0 - 1) is also 0.
bool isPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::string escapeForLog(const std::string& text) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\\') {
            // The backslash is doubled so that a literal "\x0a" in the text cannot be mistaken for
            // an escaped byte.
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            // A newline, byte 0x0a, becomes "\x0a"; bytes from 0x7f up are escaped the same way.
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        }
    }
    return out;
}

}  // namespace tovak
