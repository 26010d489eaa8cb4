// The keyboard's keys by scan code with their DirectInput names, and the
// table of key-name aliases through which a key is also found under its
// other usual name ("esc" and "escape", "num 7" and "numpad 7", ...).
//
// One table for every keyboard of the system: the DirectInput-shaped source
// names its key objects from it, and the scripted keyboard has the same keys.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tovak::engine::input {

struct KeyName {
    // DirectInput's scan code (DIK_ESCAPE is 0x01, ...).
    uint8_t code;
    // Lower case, as the driver names its objects.
    const char* name;
};

// Every key, in ascending scan-code order.
const std::vector<KeyName>& keyboardKeys();
// The name of a scan code; null for a code without a key.
const char* findKeyName(uint8_t code);
// The scan code of a key by its name or one of its aliases; -1 when none.
int findKeyCode(const std::string& name);

typedef std::map<std::string, std::vector<std::string>> KeyNameAliasMap;

// Filled by initKeyNameAliases before main; read only afterwards.
extern KeyNameAliasMap& g_keyNameAliases;
// Appends b to a's aliases and a to b's.
void addKeyNameAlias(const std::string& a, const std::string& b);
// The 17 pairs: "esc"/"escape" and "num X"/"numpad X" for the keypad keys.
// Runs once; later calls do nothing.
void initKeyNameAliases();
// The aliases of a name in the order they were added; the shared empty list
// for a name without aliases.
const std::vector<std::string>& findKeyNameAliases(const std::string& name);

}  // namespace tovak::engine::input
