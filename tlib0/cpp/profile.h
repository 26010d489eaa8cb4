// Profile sections: named, function-local timing records on the time-stamp
// counter, and the report of all of them.
//
//     void f() { TE_PROFILE_SECTION("Game::update"); ... }
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/sys/thread_id.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak {

constexpr int PROFILE_NODES_MAX = 128;

// A count or a sum of a section. The thread that made the section (the one
// that first ran it) adds to a part of its own with plain loads and stores;
// any other thread adds to a shared part by atomic addition. Its value is the
// sum of both, so no run is lost, and the common case, a section run on the
// thread that made it, costs no locked operation.
template <class T>
class ProfileCounter {
public:
    explicit ProfileCounter(T value) : mOwned(value), mShared(0) {}
    ProfileCounter(const ProfileCounter&) = delete;
    ProfileCounter& operator=(const ProfileCounter&) = delete;

    // owned: the caller is the section's owner thread.
    void add(T value, bool owned) {
        if (owned) {
            mOwned.store(T(mOwned.load(std::memory_order_relaxed) + value), std::memory_order_relaxed);
        } else {
            mShared.fetch_add(value, std::memory_order_relaxed);
        }
    }
    T load(std::memory_order order = std::memory_order_relaxed) const {
        return T(mOwned.load(order) + mShared.load(order));
    }
    operator T() const { return load(); }
    // From any thread.
    T operator+=(T value) {
        mShared.fetch_add(value, std::memory_order_relaxed);
        return load();
    }
    // Sets the value (while no section runs).
    ProfileCounter& operator=(T value) {
        mOwned.store(value, std::memory_order_relaxed);
        mShared.store(0, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<T> mOwned;
    std::atomic<T> mShared;
};

// One section's counters. Any thread may run a section at any time, so the
// counters are atomic and updated without a lock: the count and the total
// as ProfileCounters, the shortest and longest time by compare-and-swap.
struct ProfileNode {
    explicit ProfileNode(const char* name);
    ~ProfileNode();
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;

    // Whether the calling thread is the section's owner.
    bool ownedHere() const { return mOwner == platform::sys::knownThreadKey(); }

    const char* mName;
    ProfileCounter<int32_t> mCount;
    ProfileCounter<uint64_t> mTotal;
    std::atomic<uint64_t> mMin;
    std::atomic<uint64_t> mMax;
    // Ticks since start at the latest entry, on any thread.
    std::atomic<uint64_t> mStart;
    // The key of the thread that made the section (never 0).
    const uint64_t mOwner;
};

// Times one run of a section. The start is kept in the sample as well as in
// the section, so that runs on several threads at once, or a section
// entered again from inside itself, each measure their own time.
class ProfileSample {
public:
    explicit ProfileSample(ProfileNode& node)
        : mNode(&node), mStart(ticksSinceStart()), mOwned(node.ownedHere()) {
        node.mStart.store(mStart, std::memory_order_relaxed);
        node.mCount.add(1, mOwned);
    }
    ~ProfileSample() { record(*mNode, ticksSinceStart() - mStart, mOwned); }
    ProfileSample(const ProfileSample&) = delete;
    ProfileSample& operator=(const ProfileSample&) = delete;

    // Adds one measured duration to the section's total, minimum and maximum.
    static void record(ProfileNode& node, uint64_t elapsed) { record(node, elapsed, node.ownedHere()); }

private:
    static void record(ProfileNode& node, uint64_t elapsed, bool owned) {
        uint64_t least = node.mMin.load(std::memory_order_relaxed);
        while (elapsed < least && !node.mMin.compare_exchange_weak(least, elapsed, std::memory_order_relaxed)) {
        }
        uint64_t most = node.mMax.load(std::memory_order_relaxed);
        while (elapsed > most && !node.mMax.compare_exchange_weak(most, elapsed, std::memory_order_relaxed)) {
        }
        node.mTotal.add(elapsed, owned);
    }

    ProfileNode* mNode;
    uint64_t mStart;
    bool mOwned;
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
