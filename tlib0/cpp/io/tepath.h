// tepath: the system's path type.
//
// A path is built from text: backslashes become slashes (with the warning
// "backslashes in tepath"), an optional drive ('c:') or host ('//host')
// prefix and an optional root '/' are kept, '.' names are dropped, '..'
// names are kept, and every other name must pass a name check (by default
// isValidPathName); a rejected name throws io::InvalidPathException
// "invalid name '%s' in tepath: '%s'". The text is canonical: names joined by
// single '/', no trailing '/' except the root. normalize() folds 'name/..'
// pairs; the file systems call it before they compare or map paths.
#pragma once

#include <boost/function.hpp>
#include <string>

namespace tovak {
namespace io {

typedef boost::function<bool (const std::string& name)> PathNameChecker;

// The 68 characters a name may hold under the default check.
extern const std::string TEPATH_NAME_CHARS;

// The default check: '', '.', '..', and names made only of TEPATH_NAME_CHARS.
bool isValidPathName(const std::string& name);
// Accepts every name; used for paths made of pieces that passed a check.
bool acceptAnyName(const std::string& name);

class tepath {
public:
    tepath() {}
    tepath(const std::string& src);
    tepath(const char* src);
    tepath(const std::string& src, const PathNameChecker& checker);
    tepath(const char* src, const PathNameChecker& checker);

    // The last name: 'c' for 'a/b/c', '/' for 'c:/', 'a' for 'c:a', '//h'
    // for '//h'.
    std::string getName() const;
    // From the last '.' of the last name to its end ('.gz' for 'x.tar.gz');
    // empty when the last name holds no '.'.
    std::string getExtension() const;
    // The path without its last name, the root kept ('/a' -> '/').
    tepath getParent() const;
    std::string getPrefix() const;
    std::string getRoot() const;
    bool isAbsolute() const;
    bool hasPrefix() const;
    bool hasRootOrPrefix() const;
    tepath getRelativePart() const;
    tepath getPrefixAndRoot() const;
    std::string getFirstElement() const;
    bool hasRelativePart() const;
    bool hasParent() const;

    // Folds 'name/..' pairs in place; an emptied path becomes '.'.
    tepath& normalize();
    // Replaces the last name verbatim, without a check.
    void setName(const char* name);
    // Parses tail onto the end of this path with the permissive check.
    tepath& append(const std::string& tail);

    static tepath join(const tepath& base, const tepath& tail);

    const std::string& str() const { return mText; }
    const std::string& toString() const { return mText; }
    const char* c_str() const { return mText.c_str(); }
    bool empty() const { return mText.empty(); }

    friend bool operator==(const tepath& a, const tepath& b) { return a.mText == b.mText; }
    friend bool operator!=(const tepath& a, const tepath& b) { return a.mText != b.mText; }
    friend bool operator<(const tepath& a, const tepath& b) { return a.mText < b.mText; }

private:
    void parse(const std::string& src, const PathNameChecker& checker);
    // The index where the last name begins.
    size_t lastNameStart() const;

    std::string mText;
};

}  // namespace io
}  // namespace tovak
