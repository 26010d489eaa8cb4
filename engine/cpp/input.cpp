/*
 * Backs input objects with a ring of events that the producer and the reader share under one
 * mutex. queueEvent pushes, while popEvent copies the oldest event into a member and returns its
 * address. Name lookup walks device and object lists for the interfaces' getObject and getDevice.
 */
#include "engine/cpp/input.h"

namespace tovak::engine::input {

BufferedInputObject::BufferedInputObject(const std::string& name, int type, IInputDevice* device)
    : mName(name), mType(type), mDevice(device), mRing(INPUT_RING_SIZE), mPopped{0.0f, 0.0f} {}

BufferedInputObject::~BufferedInputObject() {}

uint32_t BufferedInputObject::getEventCount() {
    thread::ScopedLock lock(mMutex);
    return mRing.count();
}

InputEvent* BufferedInputObject::popEvent() {
    thread::ScopedLock lock(mMutex);
    // Tested first, because RingBuffer::pop throws on an empty ring.
    if (mRing.empty()) {
        return nullptr;
    }
    mPopped = mRing.pop();
    return &mPopped;
}

void BufferedInputObject::clearEvents() {
    thread::ScopedLock lock(mMutex);
    mRing.clear();
}

void BufferedInputObject::queueEvent(const InputEvent& event) {
    thread::ScopedLock lock(mMutex);
    mRing.push(event);
}

IInputObject* findInputObject(const InputObjectList& objects, const std::string& name) {
    // Null entries are skipped. With duplicate names, the first in list order wins.
    for (const ref<IInputObject>& o : objects) {
        if (o && o->getName() == name) {
            return o.get();
        }
    }
    throw KeyException(name);
}

IInputDevice* findInputDevice(const InputDeviceList& devices, const std::string& name) {
    for (const ref<IInputDevice>& d : devices) {
        if (d && d->getName() == name) {
            return d.get();
        }
    }
    throw KeyException(name);
}

}  // namespace tovak::engine::input
