/*
 * Tests the component main loop and its frame limiter. FakeComponent writes each reset, update and
 * shutdown to a shared log and can throw on a chosen update or on shutdown, which exposes the
 * order in which the loop visits components. LimiterFixture swaps the limiter's clock and sleep
 * for FakeClock and resets the process-wide gLastFrameEnd and gSleepThresholdMs around each test.
 * frame() runs one loop over no components, starting from a known previous frame end. The last
 * test covers the engine instance and close handler through FakeEngine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cpp/engine.h"
#include "fake_engine.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine;

namespace {

typedef std::vector<std::string> Log;

// Throws NormalComponentShutdown on the update whose count equals throwOnUpdate. The count is at
// least 1 when compared, so the default of 0 never throws.
class FakeComponent : public IComponent, public SimpleIObject {
public:
    FakeComponent(const std::string& name, Log* log, int throwOnUpdate = 0, bool throwOnShutdown = false)
        : mName(name), mLog(log), mThrowOnUpdate(throwOnUpdate), mThrowOnShutdown(throwOnShutdown) {}

    void reset() override { mLog->push_back(mName + " reset"); }
    void update() override {
        ++mUpdates;
        mLog->push_back(mName + " update");
        if (mUpdates == mThrowOnUpdate) {
            throw NormalComponentShutdown("user quit");
        }
    }
    void shutdown() override {
        mLog->push_back(mName + " shutdown");
        // The log entry is written before the throw, so a failing shutdown still shows in the log.
        if (mThrowOnShutdown) {
            throw InvalidStateException("cannot shut down");
        }
    }

private:
    std::string mName;
    Log* mLog;
    int mThrowOnUpdate;
    bool mThrowOnShutdown;
    int mUpdates = 0;
};

// A clock that advances by perRead after every reading and by the slept time
// (times oversleep) at every sleep.
struct FakeClock {
    double t = 0.0;
    double perRead = 0.0;
    double oversleep = 1.0;
    // Counts now() calls, so a test can tell whether the limiter read the clock at all.
    int reads = 0;
    // Each requested sleep in ms; a 0 is a bare yield.
    std::vector<uint32_t> sleeps;

    double now() {
        ++reads;
        double r = t;
        t += perRead;
        return r;
    }
    void sleep(uint32_t ms) {
        sleeps.push_back(ms);
        t += ms / 1000.0 * oversleep;
    }
};

class LimiterFixture : public testing::Test {
protected:
    void SetUp() override {
        // The limiter state is global, so every test starts with no previous frame (-1) and a 10
        // ms sleep threshold.
        gLastFrameEnd = -1.0;
        gSleepThresholdMs = 10;
        setFrameLimiterClock([this] { return clock.now(); }, [this](uint32_t ms) { clock.sleep(ms); });
    }
    void TearDown() override {
        // The installed lambdas capture this fixture. Putting back empty functions keeps later
        // code from calling into a destroyed fixture.
        setFrameLimiterClock(LimiterClock(), LimiterSleep());
        gLastFrameEnd = -1.0;
        gSleepThresholdMs = 10;
    }

    // One loop over no components, the previous frame having ended at
    // 10 s and `used` seconds having passed since.
    void frame(double maxFps, double used) {
        gLastFrameEnd = 10.0;
        clock.t = 10.0 + used;
        clock.reads = 0;
        clock.sleeps.clear();
        // The loop has no components, so only the limiter runs.
        ComponentMainLoop loop;
        loop.maxFps = maxFps;
        loop.runOneLoop();
    }

    FakeClock clock;
};

}  // namespace

TEST_F(LimiterFixture, MainLoopStopsAtShutdownAndShutsDownInReverse) {
    Log log;
    // b throws on its third update.
    ComponentList list{ref<IComponent>(new FakeComponent("a", &log)),
                       ref<IComponent>(new FakeComponent("b", &log, 3)),
                       ref<IComponent>(new FakeComponent("c", &log))};
    ref<ComponentMainLoop> loop(new ComponentMainLoop(list));
    // A fresh loop has maxFps 0, which turns the limiter off.
    EXPECT_EQ(loop->maxFps, 0.0);
    bool stopped = false;
    try {
        loop->run();
    } catch (const NormalComponentShutdown& e) {
        stopped = true;
        EXPECT_EQ(e.getMessage(), "user quit");
    }
    EXPECT_TRUE(stopped);
    loop->shutdown();
    // Two full passes run, then the third stops at b, so c never updates a third time. Shutdown
    // then runs c, b, a.
    const Log expected{"a update", "b update", "c update", "a update",   "b update",  "c update",
                       "a update", "b update", "c shutdown", "b shutdown", "a shutdown"};
    EXPECT_EQ(log, expected);
    // The limiter ran after each of the two whole loops, off: a 0 ms sleep.
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(gLastFrameEnd, -1.0);
}

TEST_F(LimiterFixture, ShutdownStopsAtAFailingComponent) {
    Log log;
    ComponentMainLoop loop({ref<IComponent>(new FakeComponent("a", &log)),
                            ref<IComponent>(new FakeComponent("b", &log, 0, true)),
                            ref<IComponent>(new FakeComponent("c", &log))});
    EXPECT_THROW(loop.shutdown(), InvalidStateException);
    // Shutdown goes in reverse and stops at b's exception, so a is never shut down.
    EXPECT_EQ(log, (Log{"c shutdown", "b shutdown"}));
}

TEST_F(LimiterFixture, NullComponentIsReportedAndSkipped) {
    Log log;
    ComponentMainLoop loop({ref<IComponent>(), ref<IComponent>(new FakeComponent("a", &log))});
    testing::internal::CaptureStderr();
    loop.runOneLoop();
    std::string err = testing::internal::GetCapturedStderr();
    // The null entry is reported on stderr with its check text and then skipped. The next
    // component still updates.
    EXPECT_NE(err.find("0 != c.get()"), std::string::npos) << err;
    EXPECT_EQ(log, (Log{"a update"}));
}

TEST_F(LimiterFixture, LimiterOffOnlyYields) {
    // Values of 0.1 and below, negatives included, count as off. The loop does one 0 ms sleep,
    // reads no clock and leaves the frame end at -1.
    for (double fps : {0.0, 0.1, -3.0}) {
        SCOPED_TRACE(fps);
        clock.sleeps.clear();
        clock.reads = 0;
        ComponentMainLoop loop;
        loop.maxFps = fps;
        loop.runOneLoop();
        EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{0}));
        EXPECT_EQ(clock.reads, 0);
        EXPECT_EQ(gLastFrameEnd, -1.0);
    }
}

TEST_F(LimiterFixture, LimiterCases) {
    struct Case {
        const char* name;
        double maxFps;
        double used;
        double perRead;
        double oversleep;
        std::vector<uint32_t> sleeps;
        uint32_t threshold;
    } cases[] = {
        // 12 ms remain (truncated) > 10: sleep half, spin the rest.
        {"60 fps, 4 ms used", 60, 0.004, 0.0001, 1.0, {6}, 10},
        // 8 ms remain: no sleep, a full spin, then a 0 ms sleep.
        {"60 fps, 8 ms used", 60, 0.008, 0.0001, 1.0, {0}, 10},
        // The sleep overran the deadline: the threshold grows.
        {"60 fps, oversleep", 60, 0.004, 0.0001, 3.0, {6}, 11},
        // Already late: no sleep, one reading in the spin, a 0 ms sleep.
        {"late frame", 60, 0.1, 0.001, 1.0, {0}, 10},
        // Just above 0.1 fps the limiter is on, with a target just under 10 s.
        {"0.1000001 fps", 0.1000001, 0.0, 0.5, 1.0, {4999}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSleepThresholdMs = 10;
        clock.perRead = c.perRead;
        clock.oversleep = c.oversleep;
        frame(c.maxFps, c.used);
        // At 60 fps the budget is 1/60 ≈ 16.67 ms. With 4 ms used, 12 ms remain and half of that,
        // 6, is slept. At 0.1000001 fps about 9999 ms remain, so the sleep is 4999.
        EXPECT_EQ(clock.sleeps, c.sleeps);
        EXPECT_EQ(gSleepThresholdMs, c.threshold);
        // The frame end is never before the target of 10 + 1/maxFps, which is about 10.0167 at 60
        // fps.
        EXPECT_GE(gLastFrameEnd, 10.0 + 1.0 / c.maxFps);
    }
    // The late frame read the clock three times: elapsed, one spin, the end.
    gSleepThresholdMs = 10;
    clock.perRead = 0.001;
    clock.oversleep = 1.0;
    frame(60, 0.1);
    EXPECT_EQ(clock.reads, 3);
    // With perRead 0.001 the readings are 10.1, 10.101 and 10.102, and the third becomes the frame
    // end.
    EXPECT_DOUBLE_EQ(gLastFrameEnd, 10.102);
}

TEST_F(LimiterFixture, ThresholdNeverFalls) {
    clock.perRead = 0.0001;
    clock.oversleep = 3.0;
    // A 6 ms sleep that takes 18 ms overruns the deadline and raises the threshold to 11.
    frame(60, 0.004);
    EXPECT_EQ(gSleepThresholdMs, 11u);
    clock.oversleep = 1.0;
    // 11 ms remain: not more than the threshold of 11, so no sleep.
    frame(60, 0.0051);
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{0}));
    // There is no overrun this time, yet the threshold stays at 11 and does not return to 10.
    EXPECT_EQ(gSleepThresholdMs, 11u);
}

TEST_F(LimiterFixture, EmptyListOnlyRunsTheLimiter) {
    ComponentMainLoop loop;
    EXPECT_TRUE(loop.getComponents().empty());
    // Each pass over an empty list still runs the limiter, so each call adds one 0 ms sleep.
    loop.runOneLoop();
    loop.runOneLoop();
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{0, 0}));
    Log log;
    // setComponents replaces the list, and the next pass updates the new component.
    loop.setComponents({ref<IComponent>(new FakeComponent("x", &log))});
    loop.runOneLoop();
    EXPECT_EQ(log, (Log{"x update"}));
}

TEST(Engine, CloseHandlerAndInstance) {
    vantrel_test::FakeEngine engine;
    // FakeEngine's constructor installs it as the global engine instance.
    EXPECT_EQ(gEngineInstance, &engine);
    int closes = 0;
    // With no handler set, the call does nothing.
    engine.runCloseHandler();
    engine.setCloseHandler([&closes] { ++closes; });
    engine.runCloseHandler();
    engine.setCloseHandler([&closes] { closes += 10; });
    engine.runCloseHandler();
    // setCloseHandler replaces the handler, so the total is 1 from the first handler and 10 from
    // the second.
    EXPECT_EQ(closes, 11);
    NormalComponentShutdown bare;
    // A default-built NormalComponentShutdown reports its fully qualified type name.
    EXPECT_STREQ(bare.getTypeName(), "tovak::engine::NormalComponentShutdown");
}
