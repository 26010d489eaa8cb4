/*
 * Finds one named value in a settings file. registryFile picks the path from the scope and the
 * environment, readRegistryValue reads the whole file into a string, and parseRegistryValue scans
 * that string line by line. A section header switches matching on or off for the lines after it.
 * Within a matching section, a quoted name followed by '=' gives the value. A file that cannot be
 * opened gives a value with found false.
 */
#include "platform/sys/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::sys {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) {
        return std::string();
    }
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Reads a quoted string starting at s[pos] == '"'; pos moves past it.
bool readQuoted(const std::string& s, size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') {
        return false;
    }
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '\\' && pos + 1 < s.size()) {
            out += s[++pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

}  // namespace

std::string registryFile(RegistryScope::t scope) {
    if (scope == RegistryScope::CURRENT_USER) {
        if (const char* f = std::getenv("VANTREL_REGISTRY_USER")) {
            return f;
        }
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config && *config) {
            return std::string(config) + "/TovakStudios/registry";
        }
        const char* home = std::getenv("HOME");
        return std::string(home ? home : "") + "/.config/TovakStudios/registry";
    }
    if (const char* f = std::getenv("VANTREL_REGISTRY_MACHINE")) {
        return f;
    }
    return "/etc/TovakStudios/registry";
}

RegistryValue parseRegistryValue(const std::string& text, RegistryScope::t scope, const std::string& key,
                                 const std::string& name) {
    RegistryValue result;
    std::istringstream in(text);
    std::string line;
    bool inKey = false;
    // Both sides are lowered. So with the key SOFTWARE\TovakStudios in the user's scope, the
    // sections [software\tovakstudios] and [HKEY_CURRENT_USER\SOFTWARE\TovakStudios] match, while
    // [HKEY_LOCAL_MACHINE\SOFTWARE\TovakStudios] does not.
    const std::string wantedKey = lower(key);
    // The same key under the root of the file's own scope.
    const std::string rootedKey =
        lower(scope == RegistryScope::CURRENT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") + wantedKey;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            const std::string section = lower(trimmed(line.substr(1, line.size() - 2)));
            // Every header sets inKey anew, so a non-matching section after a matching one ends
            // the matching for the lines under it.
            inKey = section == wantedKey || section == rootedKey;
            continue;
        }
        if (!inKey) {
            continue;
        }
        size_t pos = 0;
        std::string valueName;
        if (!readQuoted(line, pos, valueName) || lower(valueName) != lower(name)) {
            continue;
        }
        std::string rest = trimmed(line.substr(pos));
        if (rest.empty() || rest[0] != '=') {
            continue;
        }
        rest = trimmed(rest.substr(1));
        // Reset for each matching line, so when the name appears more than once, in one section or
        // in repeated sections, the last line wins.
        result = RegistryValue();
        result.found = true;
        if (!rest.empty() && rest[0] == '"') {
            size_t p = 0;
            std::string value;
            if (readQuoted(rest, p, value)) {
                result.isString = true;
                result.text = value;
            } else {
                // An opening quote without its closing one keeps the raw text, with isString left
                // false.
                result.text = rest;
            }
        } else {
            // Values of other types, such as dword:0000002a, are kept as raw text; no type is
            // decoded.
            result.text = rest;
        }
    }
    return result;
}

RegistryValue readRegistryValue(RegistryScope::t scope, const std::string& key, const std::string& name) {
    std::ifstream in(registryFile(scope));
    if (!in) {
        return RegistryValue();
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseRegistryValue(ss.str(), scope, key, name);
}

}  // namespace platform::sys
