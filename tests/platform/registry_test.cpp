/*
 * Tests the registry-file reader. parseRegistryValue looks up one value under a key, in one scope,
 * in text laid out like a registry export, and registryFile names the file each scope reads, from
 * the environment. Each case builds its text in memory and checks three things: whether the value
 * was found, whether it is a string, and its text.
 */
#include <gtest/gtest.h>

#include "platform/sys/registry.h"

using namespace platform::sys;

TEST(RegistryFile, ReadsValuesOfTheirKey) {
    // The key matches its section header whatever the case of the letters. The same-named value in
    // the earlier section must not be the one returned. Lines starting with ';' or '#', indented
    // or not, are passed over.
    const std::string text =
        "; settings\n"
        "[SOFTWARE\\Other]\n"
        "\"tovak_basedir\"=\"/wrong\"\n"
        "[software\\tovakstudios]\n"
        "\"tovak_basedir\"=\"C:\\\\games\\\\tovak \\\"x\\\"\"\n"
        "\"count\"=dword:0000002a\n"
        "  # comment\n";
    struct Case {
        const char* name;
        bool found, isString;
        const char* text;
    } cases[] = {
        {"tovak_basedir", true, true, "C:\\games\\tovak \"x\""},
        {"TOVAK_BASEDIR", true, true, "C:\\games\\tovak \"x\""},
        {"count", true, false, "dword:0000002a"},
        {"missing", false, false, ""},
    };
    for (const Case& c : cases) {
        RegistryValue v = parseRegistryValue(text, RegistryScope::CURRENT_USER, "SOFTWARE\\TovakStudios", c.name);
        EXPECT_EQ(v.found, c.found) << c.name;
        EXPECT_EQ(v.isString, c.isString) << c.name;
        EXPECT_EQ(v.text, c.text) << c.name;
    }
    // Empty text finds nothing. A line that does not parse as a quoted name, '=' and a value also
    // yields not found.
    EXPECT_FALSE(parseRegistryValue("", RegistryScope::CURRENT_USER, "SOFTWARE\\TovakStudios", "x").found);
    EXPECT_FALSE(parseRegistryValue("[SOFTWARE\\TovakStudios]\n\"unterminated=\"x\"\n", RegistryScope::CURRENT_USER,
                                    "SOFTWARE\\TovakStudios",
                                    "unterminated")
                     .found);
}

// A full export header puts HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE before the key. It matches
// only when it names the scope being read. CRLF line ends, a header line above the key and a
// differently cased Software are accepted.
TEST(RegistryFile, ExportHeadersOfTheFilesOwnScope) {
    // What an export of the key writes, beside the short form.
    const std::string user =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\TovakStudios]\r\n"
        "\"tovak_basedir\"=\"/home/p/tovak\"\r\n";
    const std::string machine =
        "[HKEY_LOCAL_MACHINE\\Software\\TovakStudios]\n"
        "\"tovak_basedir\"=\"/opt/tovak\"\n";
    const std::string key = "SOFTWARE\\TovakStudios";
    struct Case {
        const char* what;
        const std::string& text;
        RegistryScope::t scope;
        const char* expected;  // null: not found
    } cases[] = {
        {"user export in the user's file", user, RegistryScope::CURRENT_USER, "/home/p/tovak"},
        {"machine export in the machine's file", machine, RegistryScope::LOCAL_MACHINE, "/opt/tovak"},
        {"user export in the machine's file", user, RegistryScope::LOCAL_MACHINE, nullptr},
        {"machine export in the user's file", machine, RegistryScope::CURRENT_USER, nullptr},
    };
    for (const Case& c : cases) {
        RegistryValue v = parseRegistryValue(c.text, c.scope, key, "tovak_basedir");
        EXPECT_EQ(v.found, c.expected != nullptr) << c.what;
        if (c.expected) {
            EXPECT_TRUE(v.isString) << c.what;
            EXPECT_EQ(v.text, c.expected) << c.what;
        }
    }
    // A scoped header for another key does not match either.
    EXPECT_FALSE(parseRegistryValue("[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"tovak_basedir\"=\"/x\"\n",
                                    RegistryScope::CURRENT_USER, key, "tovak_basedir")
                     .found);
}

// The user file comes from XDG_CONFIG_HOME, or from HOME/.config once that is unset. The machine
// file is fixed under /etc. The two VANTREL_REGISTRY variables are unset first so that they do not
// name the files instead.
TEST(RegistryFile, ScopesNameTheirFiles) {
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    unsetenv("VANTREL_REGISTRY_USER");
    unsetenv("VANTREL_REGISTRY_MACHINE");
    EXPECT_EQ(registryFile(RegistryScope::CURRENT_USER), "/cfg/TovakStudios/registry");
    EXPECT_EQ(registryFile(RegistryScope::LOCAL_MACHINE), "/etc/TovakStudios/registry");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(registryFile(RegistryScope::CURRENT_USER), "/home/p/.config/TovakStudios/registry");
}
