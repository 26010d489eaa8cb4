/*
 * Tests the input multiplexer, which takes events from one BufferedInputObject and gives them to
 * each of its listeners. Each test queues events with times 1, 2, 3 and so on, then reads a
 * listener. That read pumps the source into every registered listener and runs each listener's
 * callback on its new event. Other tests cover lifetimes: dropping a listener's last reference
 * unregisters it, a listener keeps its multiplexer alive, and callbacks may create or destroy
 * listeners while the pump walks the list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/cpp/engine_util/input_multiplexer.h"

using namespace tovak;
using namespace tovak::engine::input;
using namespace tovak::engine::input_multiplexer;

namespace {

class MultiplexerTest : public testing::Test {
protected:
    // A new source and multiplexer for each test, so no events or listeners carry over.
    void SetUp() override {
        source = new BufferedInputObject(INPUT_BUTTON_0, IInputObject::BUTTON, nullptr);
        mux = new Multiplexer(source);
    }
    // Queues n events with times first, first+1, ..., each with value 1.
    void queue(float first, int n) {
        for (int i = 0; i < n; ++i) {
            source->queueEvent(first + float(i), 1.0f);
        }
    }
    // Pops until the listener returns null and returns the event times in order.
    static std::vector<float> drain(Listener& l) {
        std::vector<float> times;
        while (InputEvent* e = l.popEvent()) {
            times.push_back(e->time);
        }
        return times;
    }

    ref<BufferedInputObject> source;
    ref<Multiplexer> mux;
};

}  // namespace

TEST_F(MultiplexerTest, FanOutToTwoListeners) {
    ref<Listener> a = mux->createListener();
    ref<Listener> b = mux->createListener();
    queue(1, 3);
    // Reading one pumps into both.
    EXPECT_EQ(a->getEventCount(), 3u);
    // The pump empties the source.
    EXPECT_EQ(source->getEventCount(), 0u);
    EXPECT_EQ(drain(*a), (std::vector<float>{1, 2, 3}));
    queue(4, 1);
    // The same pump filled b, so it holds 1 to 4 though it was never read before.
    EXPECT_EQ(drain(*b), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(drain(*a), (std::vector<float>{4}));
}

TEST_F(MultiplexerTest, LateListenersStartEmpty) {
    ref<Listener> early = mux->createListener();
    queue(1, 2);
    EXPECT_EQ(early->getEventCount(), 2u);
    ref<Listener> late = mux->createListener();
    // A listener made after a pump gets none of the earlier events.
    EXPECT_EQ(late->getEventCount(), 0u);
    queue(3, 1);
    EXPECT_EQ(drain(*late), (std::vector<float>{3}));
    EXPECT_EQ(drain(*early), (std::vector<float>{1, 2, 3}));
}

TEST_F(MultiplexerTest, CallbacksRunDuringAnyListenersPump) {
    ref<Listener> reader = mux->createListener();
    ref<Listener> watcher = mux->createListener();
    std::vector<float> seen;
    watcher->mCallback = [&seen](InputEvent* e) { seen.push_back(e->time); };
    queue(1, 3);
    // Only reader is read, yet watcher's callback runs for each event.
    reader->getEventCount();
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3}));
    // Each event's callback sees the slot just filled.
    EXPECT_EQ(drain(*watcher), (std::vector<float>{1, 2, 3}));
}

TEST_F(MultiplexerTest, ClearPumpsFirst) {
    ref<Listener> a = mux->createListener();
    queue(1, 5);
    a->clear();
    EXPECT_EQ(a->getEventCount(), 0u);
    // clear pumps the source first, so the queued events do not come back on a later read.
    EXPECT_EQ(source->getEventCount(), 0u);
}

TEST_F(MultiplexerTest, DestroyedListenerIsNoLongerFed) {
    ref<Listener> a = mux->createListener();
    ref<Listener> b = mux->createListener();
    EXPECT_EQ(mux->getListenerCount(), 2u);
    b = nullptr;
    // Dropping the last reference to b unregisters it.
    EXPECT_EQ(mux->getListenerCount(), 1u);
    queue(1, 2);
    EXPECT_EQ(a->getEventCount(), 2u);
    // A listener keeps its multiplexer alive.
    Multiplexer* raw = mux.get();
    mux = nullptr;
    queue(3, 1);
    EXPECT_EQ(drain(*a), (std::vector<float>{1, 2, 3}));
    // raw is still valid because a holds the multiplexer.
    EXPECT_EQ(raw->getListenerCount(), 1u);
}

TEST_F(MultiplexerTest, CallbackThatDestroysListenersDoesNotBreakThePump) {
    ref<Listener> first = mux->createListener();
    ref<Listener> second = mux->createListener();
    ref<Listener> third = mux->createListener();
    ref<Listener> fourth = mux->createListener();
    int secondCalls = 0;
    // The second listener's callback destroys the third listener and itself.
    second->mCallback = [&](InputEvent*) {
        ++secondCalls;
        third = nullptr;
        second = nullptr;
    };
    std::vector<float> created;
    ref<Listener> spawned;
    // The first creates a listener (and reads it) during the pump.
    first->mCallback = [&](InputEvent* e) {
        if (!spawned) {
            spawned = mux->createListener();
            EXPECT_EQ(spawned->getEventCount(), 0u);  // no nested pump
        }
        created.push_back(e->time);
    };
    queue(1, 3);
    EXPECT_EQ(fourth->getEventCount(), 3u);
    // The second listener's callback ran once. It released that listener on event 1, so it got no
    // later events.
    EXPECT_EQ(secondCalls, 1);
    EXPECT_FALSE(second);
    EXPECT_EQ(drain(*first), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(drain(*fourth), (std::vector<float>{1, 2, 3}));
    // Created during the walk of event 1: gets event 1 (listed after the
    // first) and the ones that follow.
    EXPECT_EQ(drain(*spawned), (std::vector<float>{1, 2, 3}));
    // The remaining listeners are first, fourth and spawned.
    EXPECT_EQ(mux->getListenerCount(), 3u);
}

TEST_F(MultiplexerTest, ListenerReadThatDestroysItselfStaysSafe) {
    ref<Listener> self = mux->createListener();
    Listener* raw = self.get();
    self->mCallback = [&](InputEvent*) { self = nullptr; };
    queue(1, 2);
    // The read keeps the listener alive until it has answered.
    EXPECT_EQ(raw->getEventCount(), 2u);
    EXPECT_FALSE(self);
    // The listener is unregistered once the read has returned.
    EXPECT_EQ(mux->getListenerCount(), 0u);
}

TEST_F(MultiplexerTest, PushEventStoresAndCalls) {
    ref<Listener> a = mux->createListener();
    int calls = 0;
    a->mCallback = [&calls](InputEvent*) { ++calls; };
    // pushEvent stores the event in the listener's buffer, runs the callback once and returns the
    // stored slot.
    InputEvent* slot = a->pushEvent(InputEvent{7, -1});
    EXPECT_EQ(slot->time, 7.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drain(*a), (std::vector<float>{7}));
}
