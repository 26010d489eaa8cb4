/*
 * Times named code sections and keeps one record per section in a fixed global table, then prints
 * a report over them. Each ProfileNode adds itself to the table under a shared mutex when it is
 * made, and the report reads the count under the same mutex before reading the entries. The
 * counters of each section are read without the lock, and tick counts are printed as milliseconds.
 * Making a section after any section has been destroyed, or asking for the report then, fails a
 * VERIFY check.
 */
#include "tlib0/cpp/profile.h"

#include <mutex>

#include "tlib0/cpp/log.h"

namespace tovak {

ProfileNode* gProfileNodes[PROFILE_NODES_MAX];
std::atomic<int> gCurrentNodeNum{0};
std::atomic<bool> gProfileNodeHasDestructed{false};

namespace {
std::mutex& registryLock() {
    // Allocated and never deleted, so the mutex stays valid however late a static constructor or
    // destructor calls this.
    static std::mutex* m = new std::mutex;
    return *m;
}
}  // namespace

ProfileNode::ProfileNode(const char* name)
    : mName(name), mCount(0), mTotal(0), mMin(~uint64_t(0)), mMax(0), mStart(0),
      mOwner(platform::sys::currentThreadKey()) {
    int registered;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        // The table is checked before storing: sections beyond it are counted
        // as usual but left out of the report.
        registered = gCurrentNodeNum.load();
        if (registered < PROFILE_NODES_MAX) {
            gProfileNodes[registered] = this;
            gCurrentNodeNum.store(++registered);
        }
    }
    if (!(registered < int(TE_ARRAY_COUNT(gProfileNodes)))) {
        detail::failedCheck(g_fileLogger, LogLevel::VERIFY, __LINE__, "%s",
                            "gCurrentNodeNum < TE_ARRAY_COUNT(gProfileNodes)");
    }
    // A section made after one has been destroyed would join a table whose report can no longer be
    // taken.
    TE_VERIFY(!gProfileNodeHasDestructed);
}

// Sections are function-local statics, so this runs during static destruction; the flag makes
// later construction and reporting fail their checks.
ProfileNode::~ProfileNode() { gProfileNodeHasDestructed = true; }

std::string getProfileReport() {
    TE_VERIFY(!gProfileNodeHasDestructed);
    std::string text = formatString("%8s %8s %8s %24s %8s %s\n", "avg", "min", "max", "tot", "#", "name");
    // Ticks times this give milliseconds: at 3e9 ticks per second, 3,000,000 ticks print as 1.00.
    // With an unknown tick rate every time prints as 0.
    double factor = g_tscTicksPerSecond ? 1000.0 / double(g_tscTicksPerSecond) : 0.0;
    int count;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        // The slot and the count are written under this mutex, so every entry below count is
        // already stored.
        count = gCurrentNodeNum.load();
    }
    for (int i = 0; i < count; ++i) {
        const ProfileNode* n = gProfileNodes[i];
        // Each counter is read once; a section running meanwhile on another
        // thread shows in this report or in the next.
        const int32_t calls = n->mCount.load(std::memory_order_relaxed);
        const uint64_t total = n->mTotal.load(std::memory_order_relaxed);
        const uint64_t least = n->mMin.load(std::memory_order_relaxed);
        const uint64_t most = n->mMax.load(std::memory_order_relaxed);
        double avg = calls ? double(total) / double(calls) * factor : 0.0;
        // mMin starts at all ones, so a section never run would show a huge minimum without this
        // guard.
        double mn = calls ? double(least) * factor : 0.0;
        text += formatString("%8.2f %8.2f %8.2f % 24.0f % 8d %s\n", avg, mn, double(most) * factor, double(total),
                             calls, n->mName);
    }
    return text;
}

}  // namespace tovak
