// Input interfaces: the input driver (a component), its devices and their
// objects (keys, axes, buttons), each object queueing its changes as
// time-stamped events in a fixed ring.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cpp/engine.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::engine::input {

// Device names and the pointer's object names. Every file that includes
// this header has its own copies.
static const std::string INPUT_KEYBOARD = "keyboard";
static const std::string INPUT_MOUSE = "mouse";
static const std::string INPUT_X_AXIS = "x-axis";
static const std::string INPUT_Y_AXIS = "y-axis";
static const std::string INPUT_Z_AXIS = "z-axis";
static const std::string INPUT_BUTTON_0 = "button 0";
static const std::string INPUT_BUTTON_1 = "button 1";
static const std::string INPUT_BUTTON_2 = "button 2";

constexpr uint32_t INPUT_RING_SIZE = 256;

struct InputEvent {
    // Seconds.
    float time;
    // Buttons and keys: 1.0 pressed, -1.0 released (test value > 0); axes:
    // the new position.
    float value;
};

// A fixed ring that holds at most capacity - 1 elements and drops the oldest
// when full. No lock of its own; no allocation after construction.
template <class T>
class RingBuffer {
public:
    explicit RingBuffer(uint32_t capacity = INPUT_RING_SIZE)
        : mSlots(capacity < 2 ? 2 : capacity, T()), mRead(0), mWrite(0) {}

    // The slot to fill; a full ring drops its oldest element.
    T& push() {
        T& slot = mSlots[mWrite];
        mWrite = next(mWrite);
        if (mWrite == mRead) {
            mRead = next(mRead);
        }
        return slot;
    }
    T& push(const T& value) {
        T& slot = push();
        slot = value;
        return slot;
    }

    uint32_t count() const {
        if (mWrite > mRead) {
            return mWrite - mRead;
        }
        if (mWrite < mRead) {
            return mWrite - mRead + capacity();
        }
        return 0;
    }
    bool empty() const { return mRead == mWrite; }

    // The oldest element, removed; an empty ring throws
    // ArrayIndexOutOfBoundsException. The reference stays valid until
    // capacity - 1 further pushes.
    T& pop() {
        if (empty()) {
            throw ArrayIndexOutOfBoundsException();
        }
        T& slot = mSlots[mRead];
        mRead = next(mRead);
        return slot;
    }

    void clear() { mRead = mWrite = 0; }

    uint32_t capacity() const { return uint32_t(mSlots.size()); }

private:
    uint32_t next(uint32_t i) const { return i + 1 == capacity() ? 0 : i + 1; }

    std::vector<T> mSlots;
    uint32_t mRead;
    uint32_t mWrite;
};

class IInputDevice;
class IInputObject;

typedef std::vector<ref<IInputDevice>> InputDeviceList;
typedef std::vector<ref<IInputObject>> InputObjectList;

class IInputObject : public virtual IObject {
public:
    enum Type { BUTTON = 1, AXIS = 2 };

    virtual const std::string& getName() = 0;
    virtual int getType() = 0;
    virtual IInputDevice* getDevice() = 0;
    virtual uint32_t getEventCount() = 0;
    // The oldest queued event, removed; null when none is queued.
    virtual InputEvent* popEvent() = 0;
    virtual void clearEvents() = 0;
};

class IInputDevice : public virtual IObject {
public:
    enum Type { KEYBOARD = 1, POINTER = 2, JOYSTICK = 3, OTHER = 4 };

    virtual const std::string& getName() = 0;
    virtual int getType() = 0;
    virtual const InputObjectList& getObjects() = 0;
    // A name that matches no object throws KeyException with the name.
    virtual IInputObject* getObject(const std::string& name) = 0;
    virtual void clearAllEvents() {
        // A copy: clearing must not depend on the list staying put.
        InputObjectList objects = getObjects();
        for (const ref<IInputObject>& o : objects) {
            if (o) {
                o->clearEvents();
            }
        }
    }
};

class IInputDriver : public IComponent {
public:
    virtual const InputDeviceList& getDevices() = 0;
    // A name that matches no device throws KeyException with the name.
    virtual IInputDevice* getDevice(const std::string& name) = 0;
    virtual const std::string& getText() = 0;
    virtual void setText(const std::string& text) = 0;
};

// An input object whose ring may be filled by another thread (a window
// thread) while the main thread reads it. The ring is guarded by a mutex; a
// popped event is copied out under the lock, so the pointer popEvent returns
// stays valid until the next popEvent of this object, whatever the producer
// does meanwhile.
class BufferedInputObject : public IInputObject, public SimpleIObject {
public:
    BufferedInputObject(const std::string& name, int type, IInputDevice* device);
    ~BufferedInputObject() override;

    const std::string& getName() override { return mName; }
    int getType() override { return mType; }
    IInputDevice* getDevice() override { return mDevice; }
    uint32_t getEventCount() override;
    InputEvent* popEvent() override;
    void clearEvents() override;

    // Called by the producer, on any thread.
    void queueEvent(const InputEvent& event);
    void queueEvent(float time, float value) { queueEvent(InputEvent{time, value}); }

private:
    std::string mName;
    int mType;
    IInputDevice* mDevice;
    thread::Mutex mMutex;
    RingBuffer<InputEvent> mRing;
    InputEvent mPopped;
};

// Finds an object or device by name in a list; KeyException with the name
// when none matches. For implementations of getObject and getDevice.
IInputObject* findInputObject(const InputObjectList& objects, const std::string& name);
IInputDevice* findInputDevice(const InputDeviceList& devices, const std::string& name);

}  // namespace tovak::engine::input
