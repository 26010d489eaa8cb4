// The quit signals as the program's main loop reads them: the first one
// received is kept, by number and name, until it is cleared.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/sys/quit_signals.h"

using namespace platform::sys;

TEST(QuitSignals, TheFirstSignalIsKeptAndNamed) {
    installQuitSignalHandlers();
    installQuitSignalHandlers();  // once is enough; twice does no harm
    clearQuitSignal();
    EXPECT_EQ(quitSignal(), 0);
    const struct Case {
        int signal;
        const char* name;
        int status;
    } cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}, {SIGHUP, "SIGHUP", 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearQuitSignal();
        ASSERT_EQ(raise(c.signal), 0);  // the process goes on
        EXPECT_EQ(quitSignal(), c.signal);
        // A later one does not replace it.
        raise(c.signal == SIGTERM ? SIGINT : SIGTERM);
        EXPECT_EQ(quitSignal(), c.signal);
        EXPECT_STREQ(quitSignalName(c.signal), c.name);
        EXPECT_EQ(quitSignalExitStatus(c.signal), c.status);
    }
    EXPECT_STREQ(quitSignalName(SIGUSR1), ("signal " + std::to_string(SIGUSR1)).c_str());
    clearQuitSignal();
    EXPECT_EQ(quitSignal(), 0);
}
