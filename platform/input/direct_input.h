// A DirectInput-shaped keyboard and mouse source on X events.
//
// The window thread feeds it the key and pointer events of the engine's
// windows (keyEvent, pointerEvent, focusChanged, characterTyped); the input
// driver enumerates its devices and their objects, gives each device a data
// format and a buffer size, acquires it and reads the buffered records, as
// it would read DirectInput 5. Results are HRESULT-numbered, so that the
// driver's failure handling reads like its design.
//
// Devices: one keyboard (instance name "Keyboard") whose objects are the
// keys of the shared key table (key_names.h), one object per
// key, type push button, instance = DirectInput scan code; one mouse
// (instance name "Mouse") with the relative axes "X-axis", "Y-axis" and
// "Wheel" and the push buttons "Button 0" (left), "Button 1" (right) and
// "Button 2" (middle). No joystick is attached.
//
// Records: a key or button going down buffers 0x80, going up 0x00; a mouse
// axis buffers its movement as a signed count (pixels for x and y, 120 a
// wheel notch up, -120 down). Each record carries the object's offset in the
// device's data format, the tick count the window thread stamped the event
// with, and a sequence number that grows by one with every record of the
// source, whatever the device.
//
// Acquisition: a device buffers records only while acquired, and only for
// objects that its data format names. Acquiring starts with no key held.
// Unacquiring buffers a release for every key and button still held, so a
// reader never sees a key stuck down; records buffered before stay readable,
// and GetDeviceData reports DIERR_NOTACQUIRED once they are read. Focus
// leaving the windows is input lost: held keys and buttons are released the
// same way, every acquired device stops, and its next read after the
// remaining records reports DIERR_INPUTLOST (then DIERR_NOTACQUIRED) until it
// is acquired again.
//
// Repeats: device records never repeat: a key-down for a key already held
// buffers nothing (X's detectable auto-repeat presses are dropped here; the
// window thread drops the release of a non-detectable repeat pair).
// Typed characters do repeat: the window thread reports every character X
// produces, repeats included.
//
// For the window thread: a key event's keysym is XLookupKeysym(&key, 0);
// with XkbSetDetectableAutoRepeat on, repeats arrive as presses only. On
// FocusOut it calls focusChanged(false) besides handing WM_ACTIVATE
// (WA_INACTIVE) to the listeners; either alone stops the devices.
//
// Buffer: SetBufferSize gives the number of records a device holds (0, the
// default, means unbuffered: reads fail with DIERR_NOTBUFFERED). A full
// buffer drops the newest records; the next read returns DI_BUFFEROVERFLOW
// (a success) with the records it kept.
//
// Threads: every operation may be called on any thread; the source and its
// devices are guarded by one mutex.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::input {

typedef int32_t HRESULT;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DIERR_INPUTLOST = HRESULT(0x8007001EU);
constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000CU);
constexpr HRESULT DIERR_INVALIDPARAM = HRESULT(0x80070057U);
constexpr HRESULT DIERR_NOTINITIALIZED = HRESULT(0x80070015U);
constexpr HRESULT DIERR_ACQUIRED = HRESULT(0x800700AAU);
constexpr HRESULT DIERR_NOTFOUND = HRESULT(0x80070002U);
constexpr HRESULT DIERR_DEVICENOTREG = HRESULT(0x80040154U);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = HRESULT(0x80070481U);
constexpr HRESULT DIERR_NOTBUFFERED = HRESULT(0x80040207U);

inline bool succeeded(HRESULT hr) { return hr >= 0; }
inline bool failed(HRESULT hr) { return hr < 0; }

constexpr uint32_t DIRECTINPUT_VERSION_5 = 0x0500;

// Device types (low byte of DeviceInstance::devType).
constexpr uint32_t DIDEVTYPE_MOUSE = 2;
constexpr uint32_t DIDEVTYPE_KEYBOARD = 3;
constexpr uint32_t DIDEVTYPE_JOYSTICK = 4;
// Enumeration flags.
constexpr uint32_t DIEDFL_ALLDEVICES = 0;
constexpr uint32_t DIEDFL_ATTACHEDONLY = 1;
// Object type words: the kind in the low byte, the instance in bits 8 to 23.
constexpr uint32_t DIDFT_ALL = 0;
constexpr uint32_t DIDFT_RELAXIS = 1;
constexpr uint32_t DIDFT_ABSAXIS = 2;
constexpr uint32_t DIDFT_AXIS = 3;
constexpr uint32_t DIDFT_PSHBUTTON = 4;
constexpr uint32_t DIDFT_TGLBUTTON = 8;
constexpr uint32_t DIDFT_BUTTON = 12;
constexpr uint32_t didftMakeInstance(uint32_t n) { return (n & 0xFFFF) << 8; }
constexpr uint32_t didftGetInstance(uint32_t type) { return (type >> 8) & 0xFFFF; }
// Data-format flags.
constexpr uint32_t DIDF_ABSAXIS = 1;
constexpr uint32_t DIDF_RELAXIS = 2;
// GetDeviceData flags.
constexpr uint32_t DIGDD_PEEK = 1;

struct DeviceInstance {
    uint32_t guidInstance = 0;
    uint32_t guidProduct = 0;
    uint32_t devType = 0;
    std::string instanceName;
    std::string productName;
};

struct ObjectInstance {
    // The object's offset in the device's own default format.
    uint32_t offset = 0;
    uint32_t type = 0;
    std::string name;
};

// One object of a data format: the offset its records carry and the type
// word (kind and instance) that names the object.
struct ObjectFormat {
    uint32_t offset;
    uint32_t type;
    uint32_t flags;
};

struct DataFormat {
    uint32_t flags = 0;
    uint32_t dataSize = 0;
    std::vector<ObjectFormat> objects;
};

struct DeviceObjectData {
    uint32_t offset;
    uint32_t data;
    uint32_t timeStamp;
    uint32_t sequence;
};

// What the window thread reports. Ticks are platform::sys::tickCount() when
// the window thread received the event (never X server times).
struct KeyEvent {
    // The level-0 keysym of the key (XK_a for the A key, XK_KP_Home or
    // XK_KP_7 for keypad 7, ...).
    uint32_t keysym;
    bool down;
    uint32_t tick;
};

struct PointerEvent {
    enum Kind { MOTION, BUTTON_DOWN, BUTTON_UP, WHEEL };
    Kind kind;
    // Pixel position in the client area (may lie outside it while a button
    // is held) and the client area's size.
    int x;
    int y;
    int width;
    int height;
    // 0 left, 1 right, 2 middle (X buttons 1, 3, 2); BUTTON_* only.
    int button;
    // 120 a notch up, -120 a notch down (X buttons 4 and 5); WHEEL only.
    int wheelDelta;
    uint32_t tick;
    // The buttons held when the event happened (X's state mask: bit 0 left,
    // 1 right, 2 middle), as WM_MOUSEMOVE reports them; MOTION only.
    uint32_t buttons = 0;
};

class DirectInput;

class DirectInputDevice {
public:
    ~DirectInputDevice();

    const DeviceInstance& getDeviceInfo() const { return mInstance; }

    // Must name this device's instance; DIRECTINPUT_VERSION_5 or older.
    HRESULT initialize(uint32_t version, uint32_t guidInstance);
    // Calls back once per object of the kinds in typeMask (DIDFT_ALL: every
    // object) until the callback returns false.
    HRESULT enumObjects(const std::function<bool(const ObjectInstance&)>& callback, uint32_t typeMask);
    // DIERR_ACQUIRED while acquired; DIERR_INVALIDPARAM for an object type
    // that names no object of the device.
    HRESULT setDataFormat(const DataFormat& format);
    HRESULT setBufferSize(uint32_t records);
    HRESULT getBufferSize(uint32_t* records);
    // The range of an absolute axis; DIERR_NOTFOUND for an object without one
    // (this source has no absolute axes, so reads fail and sets do nothing).
    HRESULT setRange(uint32_t objectType, int32_t minimum, int32_t maximum);
    HRESULT getRange(uint32_t objectType, int32_t* minimum, int32_t* maximum);
    // DIERR_INVALIDPARAM before a data format is set; DI_NOEFFECT when
    // already in that state.
    HRESULT acquire();
    HRESULT unacquire();
    // Moves up to *count records, oldest first, into records (DIGDD_PEEK:
    // copies without removing) and sets *count to their number.
    HRESULT getDeviceData(DeviceObjectData* records, uint32_t* count, uint32_t flags);

    bool isAcquired();

private:
    friend class DirectInput;
    struct Object {
        ObjectInstance info;
        // The offset given by the data format; -1 when the format leaves
        // the object out.
        int64_t formatOffset = -1;
        bool held = false;
    };

    DirectInputDevice(DirectInput* source, const DeviceInstance& instance, std::vector<ObjectInstance> objects);

    // All below with the source's mutex held.
    Object* findObject(uint32_t type);
    void buffer(Object& object, uint32_t data, uint32_t tick);
    void releaseHeld(uint32_t tick);

    DirectInput* mSource;
    DeviceInstance mInstance;
    std::vector<Object> mObjects;
    bool mInitialized = false;
    bool mHasFormat = false;
    bool mAcquired = false;
    bool mLost = false;
    bool mOverflow = false;
    uint32_t mBufferSize = 0;
    std::vector<DeviceObjectData> mBuffer;
    size_t mBufferStart = 0;
    bool mHavePosition = false;
    int mLastX = 0;
    int mLastY = 0;
};

class DirectInput {
public:
    // A source of its own (tests); the game uses processSource().
    DirectInput();
    ~DirectInput();
    DirectInput(const DirectInput&) = delete;
    DirectInput& operator=(const DirectInput&) = delete;

    // The process's source, which the window thread feeds.
    static DirectInput& processSource();

    // DIERR_BETADIRECTINPUTVERSION for a version newer than 5.
    HRESULT initialize(uint32_t version);
    // Calls back once per attached device of that type (0: every type)
    // until the callback returns false.
    HRESULT enumDevices(uint32_t devType, uint32_t flags, const std::function<bool(const DeviceInstance&)>& callback);
    // DIERR_DEVICENOTREG for an unknown instance.
    HRESULT createDevice(uint32_t guidInstance, std::shared_ptr<DirectInputDevice>* device);

    // Feeding, from the window thread.
    void keyEvent(const KeyEvent& event);
    void pointerEvent(const PointerEvent& event);
    // Focus entering (true) or leaving (false) the engine's windows.
    void focusChanged(bool focused, uint32_t tick);
    // A character typed into an engine window: its code (Latin-1 for what
    // X delivers as one byte), repeats included; 8 is a backspace.
    void characterTyped(uint32_t code);

    // The characters typed since the last call, in order.
    std::vector<uint32_t> takeTypedCharacters();

    // The scan code of a level-0 keysym; -1 for a key without one.
    static int scanCodeOfKeysym(uint32_t keysym);

    static constexpr uint32_t KEYBOARD_GUID = 0x6b657901;
    static constexpr uint32_t MOUSE_GUID = 0x6d6f7501;

private:
    friend class DirectInputDevice;

    bool mInitialized = false;
    std::mutex mMutex;
    uint32_t mSequence = 0;
    std::vector<std::weak_ptr<DirectInputDevice>> mDevices;
    std::vector<uint32_t> mTyped;

    template <class F>
    void forEachDevice(uint32_t devType, F f);
};

}  // namespace platform::input
