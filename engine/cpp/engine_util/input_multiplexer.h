// Fan-out of one input object's events to any number of readers. Every
// reader creates its own listener on the object's multiplexer and gets every
// event in its own ring. The multiplexer pulls events from the object lazily,
// whenever one of its listeners is read.
#pragma once

#include <vector>

#include <boost/function.hpp>

#include "engine/cpp/input.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::input_multiplexer {

class Listener;

class Multiplexer : public SimpleIObject {
public:
    // The source may be null only if the multiplexer is never pumped.
    explicit Multiplexer(const ref<input::IInputObject>& source);
    ~Multiplexer() override;

    ref<Listener> createListener();

    // Moves every event of the source into every listener's ring, in listener
    // order, calling each listener's callback right after its copy is
    // stored. Callbacks may create, read or destroy listeners of this
    // multiplexer: a listener destroyed during the pump gets no further
    // events, one created during it gets the events that follow, and a read
    // from inside a callback does not pump again.
    void pump();

    // Removes the first entry equal to listener; absent, nothing happens.
    void removeListener(Listener* listener);

    const ref<input::IInputObject>& getSource() const { return mSource; }
    size_t getListenerCount() const;

private:
    ref<input::IInputObject> mSource;
    // Not counted: each listener unregisters itself when it is destroyed.
    // Entries removed during a pump are nulled and erased when it ends.
    std::vector<Listener*> mListeners;
    int mPumpDepth;
    bool mHasRemoved;
};

class Listener : public SimpleIObject {
public:
    typedef boost::function1<void, input::InputEvent*> Callback;

    // Made by Multiplexer::createListener.
    explicit Listener(const ref<Multiplexer>& multiplexer);
    ~Listener() override;

    // Each read pumps the multiplexer first.
    uint32_t getEventCount();
    // The oldest queued event, removed, or null. Valid until 255 further
    // events have been pushed into this listener.
    input::InputEvent* popEvent();
    void clear();

    // Stores a copy and calls the callback when set.
    input::InputEvent* pushEvent(const input::InputEvent& event);

    // Called with the slot just filled, for every event that reaches this
    // listener. It may destroy listeners, this one included, but must not
    // assign this listener's own callback while it runs.
    Callback mCallback;

private:
    void pump();

    ref<Multiplexer> mMultiplexer;
    input::RingBuffer<input::InputEvent> mRing;
};

}  // namespace tovak::engine::input_multiplexer
