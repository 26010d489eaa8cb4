#include "engine/cpp/engine_util/input_multiplexer.h"

#include <algorithm>

#include "tlib0/cpp/log.h"

namespace tovak::engine::input_multiplexer {

Multiplexer::Multiplexer(const ref<input::IInputObject>& source) : mSource(source), mPumpDepth(0), mHasRemoved(false) {}

Multiplexer::~Multiplexer() {}

ref<Listener> Multiplexer::createListener() {
    ref<Listener> listener(new Listener(ref<Multiplexer>(this)));
    mListeners.push_back(listener.get());
    return listener;
}

size_t Multiplexer::getListenerCount() const {
    return size_t(std::count_if(mListeners.begin(), mListeners.end(), [](Listener* l) { return l != nullptr; }));
}

void Multiplexer::pump() {
    if (mPumpDepth > 0 || !mSource) {
        // A read from inside a callback: the pump that runs delivers it.
        return;
    }
    // A callback may release the last listener, and with it this
    // multiplexer; keep it alive until the walk is done.
    ref<Multiplexer> self(this);
    ref<input::IInputObject> source = mSource;
    ++mPumpDepth;
    struct Done {
        Multiplexer* m;
        ~Done() {
            if (--m->mPumpDepth == 0 && m->mHasRemoved) {
                m->mListeners.erase(std::remove(m->mListeners.begin(), m->mListeners.end(), nullptr),
                                    m->mListeners.end());
                m->mHasRemoved = false;
            }
        }
    } done{this};
    while (source->getEventCount() != 0) {
        input::InputEvent* e = source->popEvent();
        if (!e) {
            break;
        }
        const input::InputEvent event = *e;
        // Indexed: callbacks may append listeners (which get this event
        // too) or null out destroyed ones.
        for (size_t i = 0; i < mListeners.size(); ++i) {
            Listener* listener = mListeners[i];
            if (listener) {
                listener->pushEvent(event);
            }
        }
    }
}

void Multiplexer::removeListener(Listener* listener) {
    auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it == mListeners.end()) {
        return;
    }
    if (mPumpDepth > 0) {
        *it = nullptr;
        mHasRemoved = true;
    } else {
        mListeners.erase(it);
    }
}

Listener::Listener(const ref<Multiplexer>& multiplexer) : mMultiplexer(multiplexer), mRing(input::INPUT_RING_SIZE) {}

Listener::~Listener() {
    if (mMultiplexer) {
        mMultiplexer->removeListener(this);
    }
    mCallback.clear();
}

void Listener::pump() {
    if (mMultiplexer) {
        ref<Multiplexer> m = mMultiplexer;
        m->pump();
    }
}

// The read operations keep the listener alive while they pump: a callback
// may release the last other reference to it.
uint32_t Listener::getEventCount() {
    ref<Listener> self(getRefCount__() > 0 ? this : nullptr);
    pump();
    return mRing.count();
}

input::InputEvent* Listener::popEvent() {
    ref<Listener> self(getRefCount__() > 0 ? this : nullptr);
    pump();
    if (mRing.empty()) {
        return nullptr;
    }
    return &mRing.pop();
}

void Listener::clear() {
    ref<Listener> self(getRefCount__() > 0 ? this : nullptr);
    pump();
    mRing.clear();
}

input::InputEvent* Listener::pushEvent(const input::InputEvent& event) {
    input::InputEvent& slot = mRing.push(event);
    if (!mCallback.empty()) {
        // The callback may release the last reference to this listener:
        // keep it (and with it the callback) alive until the call returns.
        // Taking the reference allocates nothing.
        ref<Listener> self(getRefCount__() > 0 ? this : nullptr);
        mCallback(&slot);
    }
    return &slot;
}

}  // namespace tovak::engine::input_multiplexer
