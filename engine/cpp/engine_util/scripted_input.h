// Input without hardware: devices and objects with the names the game asks
// for, whose events the caller feeds (a test, the board replayer, a tool
// that runs the game without a window). Events are either queued at once or
// scheduled for an engine time and queued by the driver's update once the
// loop's time has reached them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/cpp/input.h"
#include "engine/cpp/input_keys.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::input {

// Key names and their aliases: engine/cpp/input_keys.h.

class ScriptedInputDevice : public IInputDevice, public SimpleIObject {
public:
    // One object per name, in that order; type AXIS for names ending in
    // "axis", BUTTON otherwise.
    ScriptedInputDevice(const std::string& name, int type, const std::vector<std::string>& objectNames);
    ~ScriptedInputDevice() override;

    const std::string& getName() override { return mName; }
    int getType() override { return mType; }
    const InputObjectList& getObjects() override { return mObjects; }
    // Exactly the name, else (for a device made with key aliases) one of
    // its aliases; KeyException with the name otherwise.
    IInputObject* getObject(const std::string& name) override;
    void setKeyAliases(bool on) { mKeyAliases = on; }

    // Queues an event on the named object (KeyException when absent).
    void feed(const std::string& object, float time, float value);
    // A button going down (1.0) or up (-1.0).
    void press(const std::string& object, float time) { feed(object, time, 1.0f); }
    void release(const std::string& object, float time) { feed(object, time, -1.0f); }

private:
    std::string mName;
    int mType;
    InputObjectList mObjects;
    bool mKeyAliases = false;
};

// The window pointer's objects: "x-axis", "y-axis", "z-axis", "button 0" to
// "button 2"; the axes run from -4/3 to 4/3 and from 1 (top) to -1.
ref<ScriptedInputDevice> makeScriptedPointer(const std::string& name = "System Pointer");

class ScriptedInputDriver : public IInputDriver, public SimpleIObject {
public:
    // A "keyboard" with the game's keys and a "mouse" with the pointer's
    // objects.
    ScriptedInputDriver();
    ~ScriptedInputDriver() override;

    // reset and shutdown drop the scheduled events and clear every queue.
    void reset() override;
    // Queues every scheduled event whose time the engine's loop time has
    // reached, in time order (ties in scheduling order).
    void update() override;
    void shutdown() override;

    const InputDeviceList& getDevices() override { return mDevices; }
    IInputDevice* getDevice(const std::string& name) override;
    const std::string& getText() override { return mText; }
    void setText(const std::string& text) override { mText = text; }

    void addDevice(const ref<ScriptedInputDevice>& device);
    ScriptedInputDevice* getScriptedDevice(const std::string& name);

    // Queues at once.
    void feed(const std::string& device, const std::string& object, float time, float value);
    // Queues at the first update at or after time.
    void schedule(const std::string& device, const std::string& object, float time, float value);
    size_t getScheduledCount() const { return mScheduled.size(); }
    // Typed characters as a window delivers them: codes 32 to 126 are
    // appended, a backspace (8) removes the last character, anything else
    // is ignored.
    void type(const std::string& characters);

    // The keys of the shared key table (input_keys.h), in scan-code order.
    static const std::vector<std::string>& getKeyboardKeyNames();

private:
    struct Scheduled {
        ScriptedInputDevice* device;
        std::string object;
        float value;
    };

    InputDeviceList mDevices;
    std::string mText;
    std::multimap<float, Scheduled> mScheduled;
};

}  // namespace tovak::engine::input
