#include <gtest/gtest.h>

#include "platform/sys/registry.h"

using namespace platform::sys;

TEST(RegistryFile, ReadsValuesOfTheirKey) {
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
        RegistryValue v = parseRegistryValue(text, "SOFTWARE\\TovakStudios", c.name);
        EXPECT_EQ(v.found, c.found) << c.name;
        EXPECT_EQ(v.isString, c.isString) << c.name;
        EXPECT_EQ(v.text, c.text) << c.name;
    }
    EXPECT_FALSE(parseRegistryValue("", "SOFTWARE\\TovakStudios", "x").found);
    EXPECT_FALSE(parseRegistryValue("[SOFTWARE\\TovakStudios]\n\"unterminated=\"x\"\n", "SOFTWARE\\TovakStudios",
                                    "unterminated")
                     .found);
}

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
