#include "tlib0/cpp/profile.h"

#include <mutex>

#include "tlib0/cpp/log.h"

namespace tovak {

ProfileNode* gProfileNodes[PROFILE_NODES_MAX];
int gCurrentNodeNum = 0;
bool gProfileNodeHasDestructed = false;

namespace {
std::mutex& registryLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
}  // namespace

ProfileNode::ProfileNode(const char* name)
    : mName(name), mCount(0), mTotal(0), mMin(~uint64_t(0)), mMax(0), mStart(0) {
    {
        std::lock_guard<std::mutex> guard(registryLock());
        // The table is checked before storing: sections beyond it are counted
        // as usual but left out of the report.
        if (gCurrentNodeNum < PROFILE_NODES_MAX) {
            gProfileNodes[gCurrentNodeNum] = this;
            ++gCurrentNodeNum;
        }
    }
    if (!(gCurrentNodeNum < int(TE_ARRAY_COUNT(gProfileNodes)))) {
        detail::failedCheck(g_fileLogger, LogLevel::VERIFY, __LINE__, "%s",
                            "gCurrentNodeNum < TE_ARRAY_COUNT(gProfileNodes)");
    }
    TE_VERIFY(!gProfileNodeHasDestructed);
}

ProfileNode::~ProfileNode() { gProfileNodeHasDestructed = true; }

std::string getProfileReport() {
    TE_VERIFY(!gProfileNodeHasDestructed);
    std::string text = formatString("%8s %8s %8s %24s %8s %s\n", "avg", "min", "max", "tot", "#", "name");
    double factor = g_tscTicksPerSecond ? 1000.0 / double(g_tscTicksPerSecond) : 0.0;
    int count;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        count = gCurrentNodeNum;
    }
    for (int i = 0; i < count; ++i) {
        const ProfileNode* n = gProfileNodes[i];
        double avg = n->mCount ? double(n->mTotal) / double(n->mCount) * factor : 0.0;
        double mn = n->mCount ? double(n->mMin) * factor : 0.0;
        text += formatString("%8.2f %8.2f %8.2f % 24.0f % 8d %s\n", avg, mn, double(n->mMax) * factor,
                             double(n->mTotal), n->mCount, n->mName);
    }
    return text;
}

}  // namespace tovak
