/*
 * Builds and takes apart tepath text. parse scans source text from left to right: first a drive or
 * host prefix, then a root, then names. It appends what it builds to the current text, so the
 * constructors start from empty while append() extends an existing path. It runs each name through
 * the given check and drops '..' directly under a root at the end. The query methods work on the
 * canonical text alone, most of them through lastNameStart, and they re-parse the pieces they cut
 * out with acceptAnyName because those pieces already passed a check; normalize folds 'name/..'
 * pairs in place.
 */
#include "tlib0/cpp/io/tepath.h"

#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak {
namespace io {

namespace {

// Also read by isValidPathName, which may run during other files' static
// initialisation, before TEPATH_NAME_CHARS is constructed.
constexpr char NAME_CHARS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-~% ";

// True when s begins with prefix; compare clips the range to the length of s, so a shorter s
// simply gives false.
bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// '//host' with at least one host character and nothing after it.
bool isHostPrefix(const std::string& s) {
    // '//' alone and '//h/x' both give false, so this matches only a host with nothing after it.
    return s.size() > 2 && startsWith(s, "//") && s.find('/', 2) == std::string::npos;
}

// A '.' or '..' element at pos: the dots followed by '/' or the end.
bool isDotElement(const std::string& s, size_t pos, size_t dots) {
    // For 'a/../b' at pos 2 with dots 2 this is true; '..x' gives false, so names such as '.git'
    // or '...' go through the name check like any other name.
    for (size_t k = 0; k < dots; ++k) {
        if (pos + k >= s.size() || s[pos + k] != '.') {
            return false;
        }
    }
    return pos + dots == s.size() || s[pos + dots] == '/';
}

}  // namespace

// Built from NAME_CHARS, so both hold the same 68 characters.
const std::string TEPATH_NAME_CHARS(NAME_CHARS);

bool isValidPathName(const std::string& name) {
    // These three pass without a character check because parse treats them as path structure
    // rather than as names.
    if (name.empty() || name == "." || name == "..") {
        return true;
    }
    for (char c : name) {
        // The explicit zero test is needed because strchr counts the terminating NUL as part of
        // NAME_CHARS, so a zero byte would otherwise be found and accepted.
        if (c == 0 || std::strchr(NAME_CHARS, c) == nullptr) {
            return false;
        }
    }
    return true;
}

bool acceptAnyName(const std::string&) { return true; }

tepath::tepath(const std::string& src) { parse(src, &isValidPathName); }

tepath::tepath(const char* src) {
    // If the assertion returns, a null source leaves the path empty.
    TE_ASSERT(src != 0);
    if (src) {
        parse(std::string(src), &isValidPathName);
    }
}

tepath::tepath(const std::string& src, const PathNameChecker& checker) { parse(src, checker); }

tepath::tepath(const char* src, const PathNameChecker& checker) {
    TE_ASSERT(src != 0);
    if (src) {
        parse(std::string(src), checker);
    }
}

void tepath::parse(const std::string& source, const PathNameChecker& givenChecker) {
    TE_ASSERT(givenChecker);
    // Without a check, fall back to the default one rather than call nothing.
    const PathNameChecker checker = givenChecker ? givenChecker : PathNameChecker(&isValidPathName);
    const std::string& src2 = source;
    // The source must hold no NUL byte: its std::string length and its C string length have to
    // agree.
    TE_ASSERT(src2.size() == strlen(src2.c_str()));
    if (source.empty()) {
        return;
    }

    std::string src = source;
    // Conversion works on a copy, and the warning is logged once for each parse that meets a
    // backslash.
    if (src.find('\\') != std::string::npos) {
        TE_LOG(WARN)("backslashes in tepath");
        for (char& c : src) {
            if (c == '\\') {
                c = '/';
            }
        }
    }

    // Starts from the existing text so that append() continues it; for a newly constructed path
    // this is empty.
    std::string out = mText;
    const size_t n = src.size();
    size_t pos = 0;

    // Prefix: a drive, or a host copied without a check.
    if (n >= 2 && src[1] == ':') {
        // Any character followed by ':' is copied as a drive, without a check.
        out.append(src, 0, 2);
        pos = 2;
    } else if (startsWith(src, "//")) {
        // The host is copied up to the next '/' without a name check: '//srv/a' gives '//srv'
        // here.
        out += "//";
        pos = 2;
        while (pos < n && src[pos] != '/') {
            out += src[pos++];
        }
    }

    // Root.
    if (pos < n && src[pos] == '/') {
        // The source's leading '/' is written only where it starts a root: on empty text, after a
        // drive, or after a bare host. Appending '/b' to 'a' drops it, and the separator added
        // below gives 'a/b'.
        ++pos;
        if (out.empty() || out.back() == ':' || isHostPrefix(out)) {
            out += '/';
        }
    }

    // Names.
    while (pos < n) {
        // A lone '.' left by an earlier element gives way to the next name, so './a' becomes 'a'
        // while '.' alone stays '.'.
        if (out == ".") {
            out.clear();
        }
        if (isDotElement(src, pos, 1)) {
            if (out.empty()) {
                out += '.';
            }
            pos += 1;
        } else {
            // A separator goes in unless the text is empty or already ends in a drive colon or a
            // root slash.
            if (!out.empty() && out.back() != ':' && out.back() != '/') {
                out += '/';
            }
            // '..' is kept as a name; only the root rule below or normalize() removes it.
            if (isDotElement(src, pos, 2)) {
                out += "..";
                pos += 2;
            } else {
                size_t end = src.find('/', pos + 1);
                if (end == std::string::npos) {
                    end = n;
                }
                std::string name = src.substr(pos, end - pos);
                // The exception message quotes both the rejected name and the whole source.
                if (!checker(name)) {
                    throw InvalidPathException(
                        formatString("invalid name '%s' in tepath: '%s'", name.c_str(), src.c_str()));
                }
                out += name;
                pos = end;
            }
        }
        if (pos < n) {
            ++pos;  // the '/' after the element
        }
    }

    // '..' directly under the root goes nowhere.
    const size_t start = (out.size() > 2 && out[0] != '/' && out[1] == ':') ? 2 : 0;
    // start skips a drive so that 'c:/..' reduces too. Each pass removes one leading '/..':
    // '/../a' loses 3 characters after the root slash and becomes '/a', and '/..' loses 2 and
    // becomes '/'. So '/../../a' takes two passes.
    while (out.size() - start > 2 && out.compare(start, 3, "/..") == 0 &&
           (out.size() == start + 3 || out[start + 3] == '/')) {
        size_t removeCount = out.size() == start + 3 ? 2 : 3;
        out.erase(start + 1, removeCount);
    }

    mText = out;
}

// Examples: 'a/b' gives 2. '/' and 'c:/' give the index of their trailing slash, so getName
// returns '/'. 'c:a' gives 2. The colon search starts before the last character, so 'c:' gives 0
// and its name is the whole 'c:'.
size_t tepath::lastNameStart() const {
    const std::string& s = mText;
    if (s.empty()) {
        return 0;
    }
    if (s.back() == '/') {
        return s.size() - 1;
    }
    size_t slash = s.rfind('/');
    if (slash != std::string::npos) {
        if (slash == 1 && s[0] == '/') {
            return 0;  // a bare host, '//host'
        }
        return slash + 1;
    }
    if (s.size() >= 2) {
        size_t colon = s.rfind(':', s.size() - 2);
        if (colon != std::string::npos) {
            return colon + 1;
        }
    }
    return 0;
}

std::string tepath::getName() const { return mText.substr(lastNameStart()); }

std::string tepath::getExtension() const {
    std::string name = getName();
    // A name that begins with a dot, such as '.profile', yields the whole name as its extension.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return std::string();
    }
    return name.substr(dot);
}

tepath tepath::getParent() const {
    const std::string& s = mText;
    // Examples: for 'a/b/c', k is 4 and the slash before it is not a root, so keep is 3 and the
    // result is 'a/b'. For '/a' and 'c:/a' the slash is the root and stays, giving '/' and 'c:/'.
    // For '/' itself k is 0, so the parent is empty.
    size_t k = lastNameStart();
    size_t keep = k;
    if (k > 0 && s[k - 1] == '/') {
        size_t slash = k - 1;
        bool isRoot = slash == 0 || (slash > 0 && s[slash - 1] == ':') ||
                      (startsWith(s, "//") && s.find('/', 2) == slash);
        if (!isRoot) {
            keep = k - 1;
        }
    }
    return tepath(s.substr(0, keep), &acceptAnyName);
}

std::string tepath::getPrefix() const {
    const std::string& s = mText;
    // A drive is returned with its colon ('c:'); a host path gives '//h' up to its first slash;
    // other paths give an empty string.
    size_t colon = s.find(':');
    if (colon != std::string::npos) {
        return s.substr(0, colon + 1);
    }
    if (s.size() > 2 && startsWith(s, "//")) {
        size_t slash = s.find('/', 2);
        return slash == std::string::npos ? s : s.substr(0, slash);
    }
    return std::string();
}

std::string tepath::getRoot() const {
    const std::string& s = mText;
    // Host paths also begin with '/', so '//h/a' has the root '/' and counts as absolute.
    if ((!s.empty() && s[0] == '/') || (s.size() >= 3 && s[1] == ':' && s[2] == '/')) {
        return "/";
    }
    return std::string();
}

bool tepath::isAbsolute() const { return getRoot() == "/"; }

bool tepath::hasPrefix() const {
    const std::string& s = mText;
    // True for a drive at index 1, for text ending in ':' and for host paths.
    return s.size() >= 2 && (s[1] == ':' || s.back() == ':' || startsWith(s, "//"));
}

bool tepath::hasRootOrPrefix() const {
    const std::string& s = mText;
    // A host path counts through its leading '/'; a trailing ':' counts only in text of four or
    // more characters.
    return (!s.empty() && s[0] == '/') || (s.size() >= 2 && s[1] == ':') ||
           (s.size() >= 4 && s.back() == ':');
}

tepath tepath::getRelativePart() const {
    const std::string& s = mText;
    std::string rest;
    // Examples: '//h/a/b' gives 'a/b', '//h' gives an empty path, '/a' gives 'a', and both 'c:/a'
    // and 'c:a' give 'a'.
    if (startsWith(s, "//")) {
        size_t slash = s.find('/', 2);
        if (slash != std::string::npos) {
            rest = s.substr(slash + 1);
        }
    } else if (!s.empty() && s[0] == '/') {
        rest = s.substr(1);
    } else {
        size_t colon = s.find(':');
        if (colon == std::string::npos) {
            rest = s;
        } else {
            size_t from = colon + 1;
            if (from < s.size() && s[from] == '/') {
                ++from;
            }
            rest = s.substr(from);
        }
    }
    return tepath(rest, &acceptAnyName);
}

tepath tepath::getPrefixAndRoot() const {
    // The prefix passed a check when this path was made.
    tepath result(getPrefix(), &acceptAnyName);
    // Appending '/' parses it as a root, giving 'c:/' after a drive, '//h/' after a host and '/'
    // after an empty prefix.
    result.append(getRoot());
    return result;
}

std::string tepath::getFirstElement() const {
    const std::string& s = mText;
    std::string result;
    size_t pos = 0;
    // Examples: 'a/b' gives 'a', '/a' gives '/', 'c:/x' gives 'c:' and '//h/x' gives '//h'.
    if (startsWith(s, "//")) {
        result = "//";
        pos = 2;
    }
    while (pos < s.size() && s[pos] != ':' && s[pos] != '/') {
        result += s[pos++];
    }
    if (pos < s.size() && s[pos] == ':') {
        result += ':';
    } else if (!s.empty() && s[0] == '/' && !startsWith(s, "//")) {
        result += '/';
    }
    return result;
}

bool tepath::hasRelativePart() const { return !getRelativePart().empty(); }

bool tepath::hasParent() const { return !getParent().empty(); }

tepath& tepath::normalize() {
    std::string& s = mText;
    if (s.empty()) {
        return *this;
    }
    // a keeps the search from walking back into a drive such as 'c:'.
    const size_t a = (s.size() >= 3 && s[1] == ':') ? 2 : 0;
    size_t from = 0;
    // Trace 'a/b/../../c': the first '/..' erases 'b/../' to give 'a/../c', then the search
    // resumes one character before the erased spot, finds the new '/..' and erases 'a/../',
    // leaving 'c'.
    for (;;) {
        size_t i = s.find("/..", from);
        if (i == std::string::npos) {
            break;
        }
        size_t end = i + 3;
        // '../..' and './..' are left alone because their parent is itself a dot element and there
        // is nothing to fold.
        bool parentIsDotDot = (i == 2 && startsWith(s, "..")) ||
                              (i > 2 && s.compare(i - 3, 3, "/..") == 0);
        bool parentIsDot = i == 1 && s[0] == '.';
        // A '/..' followed by another character starts a name such as '..x', not a parent step.
        bool partOfName = end < s.size() && s[end] != '/';
        if (parentIsDotDot || parentIsDot || partOfName) {
            from = i + 3;
            continue;
        }
        if (end < s.size() && s[end] == '/') {
            ++end;
        }
        size_t j = i;
        // Walks back to the slash before the parent name, stopping at the drive boundary or the
        // start of the text.
        while (j > a) {
            --j;
            if (s[j] == '/') {
                break;
            }
        }
        if (s[j] == '/') {
            ++j;
        }
        s.erase(j, end - j);
        from = j == 0 ? 0 : j - 1;
    }
    // 'a/..' folds to empty and becomes '.'. 'a/b/..' folds to 'a/', so the trailing slash is
    // removed, but a root ('/' or 'c:/') keeps its slash.
    if (s.empty()) {
        s = ".";
    } else if (s.size() - a > 1 && s.back() == '/') {
        s.pop_back();
    }
    return *this;
}

void tepath::setName(const char* name) {
    TE_ASSERT(name != 0);
    // For a root such as '/', the name starts at the slash itself, so the root is what gets
    // replaced.
    mText = mText.substr(0, lastNameStart()) + (name ? name : "");
}

tepath& tepath::append(const std::string& tail) {
    // parse continues the existing text, so 'a' with 'b/c' appended becomes 'a/b/c'.
    parse(tail, &acceptAnyName);
    return *this;
}

tepath tepath::join(const tepath& base, const tepath& tail) {
    tepath result(base);
    result.append(tail.str());
    return result;
}

}  // namespace io
}  // namespace tovak
