// The DirectInput input driver: the keyboards and mice of the DirectInput 5
// source (platform/input) as input devices whose keys, axes and buttons
// queue their changes as input events, polled once a loop.
//
// The driver is also a window listener of the engine: handleMessage takes
// the Win32-numbered message records that the window thread hands to the
// listeners of every engine window. WM_ACTIVATE acquires the devices (active
// or click-active) or unacquires them (inactive); WM_CHAR passes the
// character to the source's typed characters, which the driver turns into
// its typed text on the main thread: codes 32 to 126 are appended, a
// backspace (8) removes the last character, everything else is ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/cpp/input.h"
#include "engine/cpp/win32/win32_engine.h"
#include "platform/input/direct_input.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::input {

using engine::HWND;
using engine::IWindowListener;

class DX5InputDevice;

class DX5InputObject : public IInputObject, public SimpleIObject {
public:
    DX5InputObject(DX5InputDevice* device, const std::string& name, int type,
                   const platform::input::ObjectInstance& instance);
    ~DX5InputObject() override;

    const std::string& getName() override { return mName; }
    int getType() override { return mType; }
    IInputDevice* getDevice() override;
    uint32_t getEventCount() override { return mRing.count(); }
    // The pointer stays valid until the slot is written again.
    InputEvent* popEvent() override { return mRing.empty() ? nullptr : &mRing.pop(); }
    void clearEvents() override { mRing.clear(); }

    const platform::input::ObjectInstance& getInstance() const { return mInstance; }
    RingBuffer<InputEvent>& getRing() { return mRing; }

    // The range of an absolute axis, as the source reports it.
    int32_t rangeMinimum = -65536;
    int32_t rangeMaximum = 65536;

private:
    DX5InputDevice* mDevice;
    std::string mName;
    int mType;
    platform::input::ObjectInstance mInstance;
    RingBuffer<InputEvent> mRing;
};

class DX5InputDevice : public IInputDevice, public SimpleIObject {
public:
    // The tables by data offset end here.
    static constexpr int MAX_DATA = 1024;

    DX5InputDevice(const std::string& name, int type, const platform::input::DeviceInstance& instance);
    ~DX5InputDevice() override;

    const std::string& getName() override { return mName; }
    int getType() override { return mType; }
    const InputObjectList& getObjects() override { return mObjects; }
    // Exactly the name, else one of its key-name aliases; KeyException with
    // the name otherwise (the first such failure of the run lists the
    // device's objects in the log).
    IInputObject* getObject(const std::string& name) override;

    const platform::input::DeviceInstance& getDeviceInstance() const { return mDeviceInstance; }
    // Null before creation and after release.
    platform::input::DirectInputDevice* getDirectInputDevice() const { return mDevice.get(); }

private:
    friend class DX5InputDriver;

    // Adds an object from an enumeration record; false when the kind is
    // skipped or the tables are full.
    bool addObject(const platform::input::ObjectInstance& instance);

    std::shared_ptr<platform::input::DirectInputDevice> mDevice;
    platform::input::DeviceInstance mDeviceInstance;
    std::vector<ref<DX5InputObject>> mObjectByOffset;
    std::vector<platform::input::ObjectFormat> mFormat;
    InputObjectList mObjects;
    int mNextOffset = 0;
    int mObjectCount = 0;
    bool mHasObjects = false;
    std::string mName;
    int mType;
};

class DX5InputDriver : public IInputDriver, public IWindowListener, public SimpleIObject {
public:
    // Win32 message numbers the listener reacts to.
    static constexpr uint32_t WM_ACTIVATE_MESSAGE = 0x0006;
    static constexpr uint32_t WM_CHAR_MESSAGE = 0x0102;
    static constexpr uint32_t WA_INACTIVE = 0;
    static constexpr uint32_t WA_ACTIVE = 1;
    static constexpr uint32_t WA_CLICKACTIVE = 2;
    // Records asked for by one read.
    static constexpr uint32_t BUFFER_RECORDS = 32;

    // InitializationException "static instance already exists" while
    // another driver exists.
    explicit DX5InputDriver(platform::input::DirectInput& source = platform::input::DirectInput::processSource());
    ~DX5InputDriver() override;

    static DX5InputDriver* getInstance() { return sInstance; }

    // Enumerates the devices, then registers the driver as a window
    // listener of the engine, when there is one (so that WM_ACTIVATE
    // acquires them; a window active already is reported at once).
    void reset() override;
    // Polls every device.
    void update() override;
    // Leaves the engine's window listeners, then unacquires and releases
    // the devices.
    void shutdown() override;

    const InputDeviceList& getDevices() override { return mDevices; }
    IInputDevice* getDevice(const std::string& name) override;
    // Main thread only; the text includes every character typed so far.
    const std::string& getText() override;
    void setText(const std::string& text) override;

    // The window listener, on the window thread.
    void handleMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    void createDirectInput();
    void poll();
    void unacquireAll();
    void releaseDevices();

private:
    void enumerateDevice(const platform::input::DeviceInstance& instance);
    void pollDevice(DX5InputDevice* device);
    void takeTypedCharacters();

    static DX5InputDriver* sInstance;

    platform::input::DirectInput& mSource;
    bool mHaveDirectInput = false;
    InputDeviceList mDevices;
    std::string mText;
    // Activation arrives on the window thread while the main thread may
    // release the devices.
    std::mutex mDeviceMutex;
};

// The event value of one record for an object of that type word; false for
// a type the driver does not know.
bool dx5RecordValue(uint32_t objectType, uint32_t data, int32_t minimum, int32_t maximum, float* value);
// Seconds since the clock calibration of a record's tick count.
float dx5RecordTime(uint32_t timeStamp);

}  // namespace tovak::engine::input
