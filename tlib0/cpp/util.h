// String helpers used all over the system: printf-style formatting into a
// string, trimming, splitting, replacing, lower-casing, power-of-two test,
// escaping outside bytes for one line of a log or a terminal.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define TE_ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))
#define TE_CONCAT_INNER__(a, b) a##b
#define TE_CONCAT(a, b) TE_CONCAT_INNER__(a, b)

namespace tovak {

// The longest text formatString returns; longer results are cut to it.
constexpr size_t FORMAT_STRING_MAX = 63999;

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformatString(const char* format, va_list args);

std::string trim(const std::string& text);
std::string trim(const std::string& text, const std::string& blanks);
std::vector<std::string> split(const std::string& text, const std::string& delimiters);
// Replaces every occurrence, searching again from the start after each
// replacement. The searched text must be non-empty and the replacement must
// not contain it (either would never end); such calls throw
// InvalidArgumentException.
std::string replaceAll(const std::string& source, const std::string& searched,
                       const std::string& replacement);
void toLowerInPlace(char* text);
bool isPowerOfTwo(uint32_t n);
// Outside text (a network reply, a file's bytes) made safe for one line of a
// log or a terminal: printable ASCII stays, a backslash is doubled, every
// other byte becomes "\xNN".
std::string escapeForLog(const std::string& text);

}  // namespace tovak
