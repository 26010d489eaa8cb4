/*
 * Hardware-free input devices and a driver that owns them. Each device builds one
 * BufferedInputObject per name in its list, and looks names up exactly first, then through key
 * aliases. The driver starts with a keyboard and a pointer device, and events reach objects in one
 * of two ways. feed queues an event at once. schedule checks the names and stores the event in a
 * multimap keyed by time, and update later queues every entry whose time the engine's last update
 * time has reached. Typed characters go into a separate text string.
 */
#include "engine/cpp/engine_util/scripted_input.h"

#include "engine/cpp/engine.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::input {

namespace {
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

ScriptedInputDevice::ScriptedInputDevice(const std::string& name, int type, const std::vector<std::string>& objectNames)
    : mName(name), mType(type) {
    for (const std::string& n : objectNames) {
        // Case-sensitive suffix test: "x-axis" becomes AXIS, "button 0" becomes BUTTON.
        int objectType = endsWith(n, "axis") ? IInputObject::AXIS : IInputObject::BUTTON;
        mObjects.push_back(ref<IInputObject>(new BufferedInputObject(n, objectType, this)));
    }
}

ScriptedInputDevice::~ScriptedInputDevice() {}

IInputObject* ScriptedInputDevice::getObject(const std::string& name) {
    for (const ref<IInputObject>& o : mObjects) {
        if (o->getName() == name) {
            return o.get();
        }
    }
    // Aliases are tried only after the exact name fails, in the order findKeyNameAliases gives
    // them, and the first alias matching any object wins.
    if (mKeyAliases) {
        for (const std::string& alias : findKeyNameAliases(name)) {
            for (const ref<IInputObject>& o : mObjects) {
                if (o->getName() == alias) {
                    return o.get();
                }
            }
        }
    }
    throw KeyException(name);
}

void ScriptedInputDevice::feed(const std::string& object, float time, float value) {
    // The constructor creates only BufferedInputObject instances, so every object getObject can
    // return is of that class.
    BufferedInputObject* o = checked_cast<BufferedInputObject>(getObject(object));
    o->queueEvent(time, value);
}

ref<ScriptedInputDevice> makeScriptedPointer(const std::string& name) {
    return ref<ScriptedInputDevice>(new ScriptedInputDevice(
        name, IInputDevice::POINTER,
        {INPUT_X_AXIS, INPUT_Y_AXIS, INPUT_Z_AXIS, INPUT_BUTTON_0, INPUT_BUTTON_1, INPUT_BUTTON_2}));
}

const std::vector<std::string>& ScriptedInputDriver::getKeyboardKeyNames() {
    // Built once, on the first call, from the shared key table; later calls return the same
    // vector.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const KeyName& k : keyboardKeys()) {
            n.push_back(k.name);
        }
        return n;
    }();
    return names;
}

ScriptedInputDriver::ScriptedInputDriver() {
    ref<ScriptedInputDevice> keyboard(new ScriptedInputDevice(INPUT_KEYBOARD, IInputDevice::KEYBOARD,
                                                              getKeyboardKeyNames()));
    keyboard->setKeyAliases(true);
    addDevice(keyboard);
    addDevice(makeScriptedPointer(INPUT_MOUSE));
}

ScriptedInputDriver::~ScriptedInputDriver() {}

void ScriptedInputDriver::reset() {
    // mText is left untouched; only scheduled and already queued events are dropped.
    mScheduled.clear();
    for (const ref<IInputDevice>& d : mDevices) {
        d->clearAllEvents();
    }
}

void ScriptedInputDriver::update() {
    // Without an engine instance the time is 0, so only events scheduled at or before 0 are
    // released.
    float now = gEngineInstance ? gEngineInstance->getLastUpdateTime() : 0.0f;
    while (!mScheduled.empty() && mScheduled.begin()->first <= now) {
        // The entry is copied before it is erased because erasing invalidates the iterator. A
        // multimap keeps equal keys in insertion order, which gives the tie order.
        auto first = mScheduled.begin();
        Scheduled s = first->second;
        float time = first->first;
        mScheduled.erase(first);
        // The event carries its scheduled time, not the current time: an entry for 1.0 released at
        // 1.25 is queued with time 1.0.
        s.device->feed(s.object, time, s.value);
    }
}

void ScriptedInputDriver::shutdown() { reset(); }

IInputDevice* ScriptedInputDriver::getDevice(const std::string& name) { return findInputDevice(mDevices, name); }

void ScriptedInputDriver::addDevice(const ref<ScriptedInputDevice>& device) {
    if (!device) {
        throw NullPointerException();
    }
    // Stored under the generic device interface, so getScriptedDevice has to cast back.
    mDevices.push_back(ref<IInputDevice>(device.get()));
}

ScriptedInputDevice* ScriptedInputDriver::getScriptedDevice(const std::string& name) {
    return checked_cast<ScriptedInputDevice>(getDevice(name));
}

void ScriptedInputDriver::feed(const std::string& device, const std::string& object, float time, float value) {
    getScriptedDevice(device)->feed(object, time, value);
}

void ScriptedInputDriver::schedule(const std::string& device, const std::string& object, float time, float value) {
    ScriptedInputDevice* d = getScriptedDevice(device);
    d->getObject(object);  // an unknown name fails now, not at the update
    mScheduled.insert(std::make_pair(time, Scheduled{d, object, value}));
}

void ScriptedInputDriver::type(const std::string& characters) {
    for (char ch : characters) {
        // Going through unsigned char keeps bytes above 127 positive, so 0xE9 becomes 233, falls
        // outside 32 to 126 and is ignored.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 32 && c <= 126) {
            mText.push_back(char(c));
        } else if (c == 8 && !mText.empty()) {
            mText.pop_back();
        }
    }
}

}  // namespace tovak::engine::input
