/*
 * Keeps the first quit signal's number in one lock-free atomic int. The handler that
 * installQuitSignalHandlers installs once writes it, and quitSignal reads it from the program's
 * own thread. clearQuitSignal puts it back to 0, so that the next signal is recorded again.
 */
#include "platform/sys/quit_signals.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::sys {

namespace {

std::atomic<int> gQuitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler stores without a lock");

constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// Async-signal-safe: one lock-free store, the first signal wins.
void onQuitSignal(int signal) {
    int none = 0;
    // Stores only while the value is still 0; a later signal finds it non-zero and leaves it.
    gQuitSignal.compare_exchange_strong(none, signal);
}

}  // namespace

void installQuitSignalHandlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = &onQuitSignal;
        sigemptyset(&action.sa_mask);
        // Calls that the signal interrupts go on; the flag is read later.
        action.sa_flags = SA_RESTART;
        for (int signal : QUIT_SIGNALS) {
            sigaction(signal, &action, nullptr);
        }
    });
}

int quitSignal() { return gQuitSignal.load(); }

const char* quitSignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default: {
            // Per thread; 24 bytes hold "signal " and any int. The text stays valid until the next
            // such call on the same thread.
            static thread_local char text[24];
            std::snprintf(text, sizeof(text), "signal %d", signal);
            return text;
        }
    }
}

void clearQuitSignal() { gQuitSignal.store(0); }

}  // namespace platform::sys
