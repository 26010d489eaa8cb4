#include <gtest/gtest.h>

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
    EXPECT_EQ(node.mCount, 3);
    EXPECT_EQ(node.mTotal, 16u);
    EXPECT_EQ(node.mMin, 2u);
    EXPECT_EQ(node.mMax, 9u);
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
    int before = gCurrentNodeNum;
    while (gCurrentNodeNum < PROFILE_NODES_MAX) {
        nodes.push_back(std::make_unique<ProfileNode>("filler"));
    }
    new ProfileNode("beyond the table");
    EXPECT_EQ(gCurrentNodeNum, PROFILE_NODES_MAX);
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
