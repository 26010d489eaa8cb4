#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "log_capture.h"
#include "tlib0/cpp/profile.h"

using namespace tovak;

TEST(Profile, SamplesCountTotalsMinAndMax) {
    // Registered nodes stay in the table for the process: never destroy one.
    ProfileNode& node = *new ProfileNode("test node");
    for (uint64_t d : {5u, 2u, 9u}) {
        node.mCount += 1;
        ProfileSample::record(node, d);
    }
    EXPECT_EQ(node.mCount.load(), 3);
    EXPECT_EQ(node.mTotal.load(), 16u);
    EXPECT_EQ(node.mMin.load(), 2u);
    EXPECT_EQ(node.mMax.load(), 9u);
}

TEST(Profile, ReportHeaderAndRowsInOrderOfFirstUse) {
    for (int i = 0; i < 2; ++i) {
        TE_PROFILE_SECTION("zeta section");
    }
    {
        TE_PROFILE_SECTION("alpha section");
    }
    std::string report = getProfileReport();
    EXPECT_EQ(report.substr(0, report.find('\n') + 1),
              formatString("%8s %8s %8s %24s %8s %s\n", "avg", "min", "max", "tot", "#", "name"));
    size_t zeta = report.find(" zeta section\n");
    size_t alpha = report.find(" alpha section\n");
    ASSERT_NE(zeta, std::string::npos) << report;
    ASSERT_NE(alpha, std::string::npos);
    EXPECT_LT(zeta, alpha);
    EXPECT_NE(report.find("        2 zeta section\n"), std::string::npos) << report;
}

namespace {
ProfileNode& sharedSection() {
    static ProfileNode node("shared by threads");
    return node;
}
}  // namespace

TEST(Profile, SectionsCountEveryRunOfEveryThread) {
    // Reference counting enters a section on every change, from any thread;
    // no run may be lost and no run may measure another thread's time.
    constexpr int THREADS = 8;
    constexpr int RUNS = 20000;
    ProfileNode& node = sharedSection();
    const uint64_t begin = ticksSinceStart();
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&node] {
            for (int i = 0; i < RUNS; ++i) {
                ProfileSample sample(node);
            }
        });
    }
    // The thread that made the section counts on a path of its own, at the
    // same time.
    for (int i = 0; i < RUNS; ++i) {
        ProfileSample sample(node);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    const uint64_t wall = ticksSinceStart() - begin;
    EXPECT_EQ(node.mCount.load(), (THREADS + 1) * RUNS);
    EXPECT_LE(node.mMin.load(), node.mMax.load());
    // Each run lies inside the test, so none is longer than it, and the runs
    // of one thread never overlap, so they add up to at most its share.
    EXPECT_LE(node.mMax.load(), wall);
    EXPECT_LE(node.mTotal.load(), wall * (THREADS + 1));
    EXPECT_NE(getProfileReport().find(formatString("% 8d shared by threads\n", (THREADS + 1) * RUNS)),
              std::string::npos);
}

TEST(Profile, ReportNumbersForAKnownRate) {
    uint64_t saved = g_tscTicksPerSecond;
    g_tscTicksPerSecond = 2000000000ull;
    ProfileNode& node = *new ProfileNode("known rate");
    node.mCount = 4;
    node.mTotal = 4000000000ull;
    node.mMin = 2000000;
    node.mMax = 2000000000ull;
    std::string report = getProfileReport();
    g_tscTicksPerSecond = saved;
    std::string row = formatString("%8.2f %8.2f %8.2f % 24.0f % 8d %s\n", 500.0, 1.0, 1000.0, 4000000000.0, 4,
                                   "known rate");
    EXPECT_NE(report.find(row), std::string::npos) << report;
}

TEST(Profile, SectionsBeyondTheTableAreIgnored) {
    LogCapture capture;
    std::vector<std::unique_ptr<ProfileNode>> nodes;
    int before = gCurrentNodeNum.load();
    while (gCurrentNodeNum < PROFILE_NODES_MAX) {
        nodes.push_back(std::make_unique<ProfileNode>("filler"));
    }
    // Made as a section's record is, once for the process.
    static ProfileNode beyond("beyond the table");
    EXPECT_EQ(gCurrentNodeNum.load(), PROFILE_NODES_MAX);
    EXPECT_GE(before, 0);
    EXPECT_EQ(getProfileReport().find("beyond the table"), std::string::npos);
    EXPECT_NE(capture.text().find("[VERIFY] gCurrentNodeNum < TE_ARRAY_COUNT(gProfileNodes)"), std::string::npos);
    // The table holds pointers to these nodes; they must outlive any later report.
    for (auto& n : nodes) {
        n.release();
    }
}

TEST(Clock, SecondsSinceStartCountsFromTheCalibrationWindow) {
    double now = secondsSinceStart();
    EXPECT_GE(now, 0.5);
    EXPECT_GT(g_tscTicksPerSecond, 0u);
    EXPECT_GT(ticksSinceStart(), 0u);
}
