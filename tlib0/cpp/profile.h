// Profile sections: named, function-local timing records on the time-stamp
// counter, and the report of all of them.
//
//     void f() { TE_PROFILE_SECTION("Game::update"); ... }
#pragma once

#include <cstdint>
#include <string>

#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak {

constexpr int PROFILE_NODES_MAX = 128;

struct ProfileNode {
    explicit ProfileNode(const char* name);
    ~ProfileNode();
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;

    const char* mName;
    int32_t mCount;
    uint64_t mTotal;
    uint64_t mMin;
    uint64_t mMax;
    uint64_t mStart;
};

class ProfileSample {
public:
    explicit ProfileSample(ProfileNode& node) : mNode(&node) {
        node.mStart = ticksSinceStart();
        node.mCount += 1;
    }
    ~ProfileSample() {
        uint64_t elapsed = ticksSinceStart() - mNode->mStart;
        record(*mNode, elapsed);
    }
    ProfileSample(const ProfileSample&) = delete;
    ProfileSample& operator=(const ProfileSample&) = delete;

    static void record(ProfileNode& node, uint64_t elapsed) {
        if (elapsed < node.mMin) {
            node.mMin = elapsed;
        }
        if (elapsed > node.mMax) {
            node.mMax = elapsed;
        }
        node.mTotal += elapsed;
    }

private:
    ProfileNode* mNode;
};

// The registered sections, in order of first use.
extern ProfileNode* gProfileNodes[PROFILE_NODES_MAX];
extern int gCurrentNodeNum;
extern bool gProfileNodeHasDestructed;

std::string getProfileReport();

}  // namespace tovak

#define TE_PROFILE_SECTION(name)                                               \
    static ::tovak::ProfileNode TE_CONCAT(te_profile_node_, __LINE__)(name);   \
    ::tovak::ProfileSample TE_CONCAT(te_profile_sample_, __LINE__)(TE_CONCAT(te_profile_node_, __LINE__))
