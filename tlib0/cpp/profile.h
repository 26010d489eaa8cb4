// Profile sections: named, function-local timing records on the time-stamp
// counter, and the report of all of them.
//
//     void f() { TE_PROFILE_SECTION("Game::update"); ... }
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak {

constexpr int PROFILE_NODES_MAX = 128;

// One section's counters. Any thread may run a section at any time, so the
// counters are atomic and updated without a lock: the count and the total
// by atomic addition, the shortest and longest time by compare-and-swap.
struct ProfileNode {
    explicit ProfileNode(const char* name);
    ~ProfileNode();
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;

    const char* mName;
    std::atomic<int32_t> mCount;
    std::atomic<uint64_t> mTotal;
    std::atomic<uint64_t> mMin;
    std::atomic<uint64_t> mMax;
    // Ticks since start at the latest entry, on any thread.
    std::atomic<uint64_t> mStart;
};

// Times one run of a section. The start is kept in the sample as well as in
// the section, so that runs on several threads at once, or a section
// entered again from inside itself, each measure their own time.
class ProfileSample {
public:
    explicit ProfileSample(ProfileNode& node) : mNode(&node), mStart(ticksSinceStart()) {
        node.mStart.store(mStart, std::memory_order_relaxed);
        node.mCount.fetch_add(1, std::memory_order_relaxed);
    }
    ~ProfileSample() { record(*mNode, ticksSinceStart() - mStart); }
    ProfileSample(const ProfileSample&) = delete;
    ProfileSample& operator=(const ProfileSample&) = delete;

    // Adds one measured duration to the section's total, minimum and maximum.
    static void record(ProfileNode& node, uint64_t elapsed) {
        uint64_t least = node.mMin.load(std::memory_order_relaxed);
        while (elapsed < least && !node.mMin.compare_exchange_weak(least, elapsed, std::memory_order_relaxed)) {
        }
        uint64_t most = node.mMax.load(std::memory_order_relaxed);
        while (elapsed > most && !node.mMax.compare_exchange_weak(most, elapsed, std::memory_order_relaxed)) {
        }
        node.mTotal.fetch_add(elapsed, std::memory_order_relaxed);
    }

private:
    ProfileNode* mNode;
    uint64_t mStart;
};

// The registered sections, in order of first use.
extern ProfileNode* gProfileNodes[PROFILE_NODES_MAX];
extern std::atomic<int> gCurrentNodeNum;
extern std::atomic<bool> gProfileNodeHasDestructed;

std::string getProfileReport();

}  // namespace tovak

#define TE_PROFILE_SECTION(name)                                               \
    static ::tovak::ProfileNode TE_CONCAT(te_profile_node_, __LINE__)(name);   \
    ::tovak::ProfileSample TE_CONCAT(te_profile_sample_, __LINE__)(TE_CONCAT(te_profile_node_, __LINE__))
