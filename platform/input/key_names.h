// The keyboard's keys by DirectInput scan code with their DirectInput names,
// and the table of key-name aliases through which a key is also found under
// its other usual name ("esc" and "escape", "num 7" and "numpad 7", ...).
//
// One table for every keyboard of the system: the DirectInput-shaped source
// names its key objects from it, the engine's input driver finds keys by
// their aliases through it, and the scripted keyboard has the same keys.
// Header only, so that every library that needs the table (the engine core
// as well as the back ends) has it without linking the input layer.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::input {

struct KeyName {
    // DirectInput's scan code (DIK_ESCAPE is 0x01, ...).
    uint8_t code;
    // Lower case, as the driver names its objects.
    const char* name;
};

inline constexpr KeyName KEY_TABLE[] = {
    {0x01, "esc"},        {0x02, "1"},           {0x03, "2"},           {0x04, "3"},
    {0x05, "4"},          {0x06, "5"},           {0x07, "6"},           {0x08, "7"},
    {0x09, "8"},          {0x0A, "9"},           {0x0B, "0"},           {0x0C, "-"},
    {0x0D, "="},          {0x0E, "backspace"},   {0x0F, "tab"},         {0x10, "q"},
    {0x11, "w"},          {0x12, "e"},           {0x13, "r"},           {0x14, "t"},
    {0x15, "y"},          {0x16, "u"},           {0x17, "i"},           {0x18, "o"},
    {0x19, "p"},          {0x1A, "["},           {0x1B, "]"},           {0x1C, "enter"},
    {0x1D, "left ctrl"},  {0x1E, "a"},           {0x1F, "s"},           {0x20, "d"},
    {0x21, "f"},          {0x22, "g"},           {0x23, "h"},           {0x24, "j"},
    {0x25, "k"},          {0x26, "l"},           {0x27, ";"},           {0x28, "'"},
    {0x29, "`"},          {0x2A, "left shift"},  {0x2B, "\\"},          {0x2C, "z"},
    {0x2D, "x"},          {0x2E, "c"},           {0x2F, "v"},           {0x30, "b"},
    {0x31, "n"},          {0x32, "m"},           {0x33, ","},           {0x34, "."},
    {0x35, "/"},          {0x36, "right shift"}, {0x37, "num *"},       {0x38, "left alt"},
    {0x39, "space"},      {0x3A, "caps lock"},   {0x3B, "f1"},          {0x3C, "f2"},
    {0x3D, "f3"},         {0x3E, "f4"},          {0x3F, "f5"},          {0x40, "f6"},
    {0x41, "f7"},         {0x42, "f8"},          {0x43, "f9"},          {0x44, "f10"},
    {0x45, "num lock"},   {0x46, "scroll lock"}, {0x47, "num 7"},       {0x48, "num 8"},
    {0x49, "num 9"},      {0x4A, "num -"},       {0x4B, "num 4"},       {0x4C, "num 5"},
    {0x4D, "num 6"},      {0x4E, "num +"},       {0x4F, "num 1"},       {0x50, "num 2"},
    {0x51, "num 3"},      {0x52, "num 0"},       {0x53, "num ."},       {0x57, "f11"},
    {0x58, "f12"},        {0x9C, "num enter"},   {0x9D, "right ctrl"},  {0xB5, "num /"},
    {0xB7, "prnt scrn"},  {0xB8, "right alt"},   {0xC5, "pause"},       {0xC7, "home"},
    {0xC8, "up arrow"},   {0xC9, "page up"},     {0xCB, "left arrow"},  {0xCD, "right arrow"},
    {0xCF, "end"},        {0xD0, "down arrow"},  {0xD1, "page down"},   {0xD2, "insert"},
    {0xD3, "delete"},     {0xDB, "left windows"}, {0xDC, "right windows"}, {0xDD, "application"},
};

typedef std::map<std::string, std::vector<std::string>> KeyNameAliasMap;

// Appends b to a's aliases and a to b's.
void addKeyNameAlias(const std::string& a, const std::string& b);
// The 17 pairs: "esc"/"escape" and "num X"/"numpad X" for the keypad keys.
// Runs once; later calls do nothing.
void initKeyNameAliases();

namespace detail {
// Constructed on first use, so that static initialisers of any file may ask
// for aliases before the table's own initialisation has run.
inline KeyNameAliasMap& keyNameAliasStorage() {
    static KeyNameAliasMap aliases;
    return aliases;
}
inline std::once_flag& keyNameAliasOnce() {
    static std::once_flag once;
    return once;
}
}  // namespace detail

// Filled by initKeyNameAliases before main; read only afterwards.
inline KeyNameAliasMap& g_keyNameAliases = (initKeyNameAliases(), detail::keyNameAliasStorage());

inline void addKeyNameAlias(const std::string& a, const std::string& b) {
    detail::keyNameAliasStorage()[a].push_back(b);
    detail::keyNameAliasStorage()[b].push_back(a);
}

inline void initKeyNameAliases() {
    std::call_once(detail::keyNameAliasOnce(), [] {
        addKeyNameAlias("esc", "escape");
        for (const char* key : {"7", "8", "9", "-", "4", "5", "6", "+", "1", "2", "3", "0", ".", "*", "enter", "/"}) {
            addKeyNameAlias(std::string("num ") + key, std::string("numpad ") + key);
        }
    });
}

// The aliases of a name in the order they were added; the shared empty list
// for a name without aliases.
inline const std::vector<std::string>& findKeyNameAliases(const std::string& name) {
    static const std::vector<std::string> none;
    initKeyNameAliases();
    const KeyNameAliasMap& aliases = detail::keyNameAliasStorage();
    auto it = aliases.find(name);
    return it == aliases.end() ? none : it->second;
}

// Every key, in ascending scan-code order.
inline const std::vector<KeyName>& keyboardKeys() {
    static const std::vector<KeyName> keys(std::begin(KEY_TABLE), std::end(KEY_TABLE));
    return keys;
}

// The name of a scan code; null for a code without a key.
inline const char* findKeyName(uint8_t code) {
    for (const KeyName& k : KEY_TABLE) {
        if (k.code == code) {
            return k.name;
        }
    }
    return nullptr;
}

// The scan code of a key by its name or one of its aliases; -1 when none.
inline int findKeyCode(const std::string& name) {
    for (const KeyName& k : KEY_TABLE) {
        if (name == k.name) {
            return k.code;
        }
    }
    for (const std::string& alias : findKeyNameAliases(name)) {
        for (const KeyName& k : KEY_TABLE) {
            if (alias == k.name) {
                return k.code;
            }
        }
    }
    return -1;
}

}  // namespace platform::input
