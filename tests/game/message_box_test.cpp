// The message box function: answered by a test's answerer, by the scripted
// answer of the environment, and "no" without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sys/message_box.h"

using namespace platform::sys;

namespace {

// Restores an environment variable when the test ends.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : mName(name) {
        const char* value = std::getenv(name);
        mSet = value != nullptr;
        if (value) {
            mValue = value;
        }
    }
    ~SavedVariable() {
        if (mSet) {
            ::setenv(mName, mValue.c_str(), 1);
        } else {
            ::unsetenv(mName);
        }
    }

private:
    const char* mName;
    bool mSet;
    std::string mValue;
};

}  // namespace

TEST(MessageBox, AnAnswererAnswersForThePlayer) {
    std::string seen;
    setMessageBoxAnswerer([&](const std::string& title, const std::string& text, MessageBoxKind::t kind) {
        seen = title + "|" + text + "|" + std::to_string(int(kind));
        return kind == MessageBoxKind::YES_NO;
    });
    EXPECT_TRUE(showMessageBox("T", "question?", MessageBoxKind::YES_NO));
    EXPECT_EQ(seen, "T|question?|1");
    EXPECT_FALSE(showMessageBox("N", "notice", MessageBoxKind::OK));
    EXPECT_EQ(seen, "N|notice|0");
    setMessageBoxAnswerer(nullptr);
}

TEST(MessageBox, TheScriptedAnswerAndNoDisplay) {
    SavedVariable answer("VANTREL_MESSAGE_BOX_ANSWER");
    SavedVariable x11("DISPLAY");
    SavedVariable wayland("WAYLAND_DISPLAY");
    ::setenv("VANTREL_MESSAGE_BOX_ANSWER", "yes", 1);
    EXPECT_TRUE(showMessageBox("t", "q", MessageBoxKind::YES_NO));
    ::setenv("VANTREL_MESSAGE_BOX_ANSWER", "no", 1);
    EXPECT_FALSE(showMessageBox("t", "q", MessageBoxKind::YES_NO));
    // Without a display nothing is shown and nothing waits: the answer is no.
    ::unsetenv("VANTREL_MESSAGE_BOX_ANSWER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(showMessageBox("t", "q", MessageBoxKind::YES_NO));
    EXPECT_FALSE(showMessageBox("t", "n", MessageBoxKind::OK));
}
