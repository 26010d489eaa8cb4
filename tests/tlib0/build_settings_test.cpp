#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tlib0/cpp/build_settings.h"

// The texts are checked for their shape only; their values are never shown.
TEST(BuildSettings, ArchiveKeyTextIsFortyPrintableCharacters) {
    const std::string& text = tovak::archiveKeyText();
    bool printable = true;
    for (char c : text) {
        printable = printable && c >= 0x20 && c <= 0x7e;
    }
    EXPECT_TRUE(text.size() == 40);
    EXPECT_TRUE(printable);
}

TEST(BuildSettings, CompletionPassphraseIsThreeLowerCaseWords) {
    const std::string& phrase = tovak::completionPassphrase();
    EXPECT_TRUE(phrase.size() == 20);
    EXPECT_TRUE(std::regex_match(phrase, std::regex("[a-z]+-[a-z]+-[a-z]+")));
}
