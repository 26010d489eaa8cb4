/*
 * Turns the window thread's X key and pointer events into DirectInput-style buffered records for
 * one keyboard and one mouse device, and answers the enumeration, format, buffer, acquire and read
 * calls of an input driver. keyEvent, pointerEvent and focusChanged lock the source's single
 * mutex, walk the live devices through weak pointers, and append records through each device's
 * buffer method. A device only collects records once the source and the device are initialized, a
 * data format is set, a nonzero buffer size is given and it is acquired. All devices share the
 * source's mutex, its device list and its sequence counter; typed characters queue separately
 * until taken in one swap.
 */
#include "platform/input/direct_input.h"

#include <X11/keysym.h>

#include <algorithm>
#include <map>

#include "platform/input/key_names.h"
#include "platform/sys/clock.h"

namespace platform::input {

namespace {

// Data values for push buttons: 0x80 when a key or button goes down, 0 when it goes up.
constexpr uint32_t KEY_DOWN = 0x80;
constexpr uint32_t KEY_UP = 0x00;

// Mouse objects: offsets of DirectInput's mouse format.
constexpr uint32_t MOUSE_X = DIDFT_RELAXIS | didftMakeInstance(0);
constexpr uint32_t MOUSE_Y = DIDFT_RELAXIS | didftMakeInstance(1);
constexpr uint32_t MOUSE_WHEEL = DIDFT_RELAXIS | didftMakeInstance(2);
// Push-button type word for mouse button n; for n = 1 that is 4 | (1 << 8) = 0x104.
constexpr uint32_t mouseButton(int n) { return DIDFT_PSHBUTTON | didftMakeInstance(uint32_t(n)); }

// Instance and product carry the same id, which createDevice and DirectInputDevice::initialize
// compare against.
DeviceInstance keyboardInstance() {
    DeviceInstance d;
    d.guidInstance = DirectInput::KEYBOARD_GUID;
    d.guidProduct = DirectInput::KEYBOARD_GUID;
    d.devType = DIDEVTYPE_KEYBOARD;
    d.instanceName = "Keyboard";
    d.productName = "X Keyboard";
    return d;
}

DeviceInstance mouseInstance() {
    DeviceInstance d;
    d.guidInstance = DirectInput::MOUSE_GUID;
    d.guidProduct = DirectInput::MOUSE_GUID;
    d.devType = DIDEVTYPE_MOUSE;
    d.instanceName = "Mouse";
    d.productName = "X Pointer";
    return d;
}

// Each key's offset and instance number are its scan code, so keyEvent can rebuild the object's
// type word from scanCodeOfKeysym; esc (0x01) gets type 4 | 0x100.
std::vector<ObjectInstance> keyboardObjects() {
    std::vector<ObjectInstance> objects;
    for (const KeyName& k : keyboardKeys()) {
        objects.push_back(ObjectInstance{k.code, DIDFT_PSHBUTTON | didftMakeInstance(k.code), k.name});
    }
    return objects;
}

// Offsets follow a mouse state of three 4-byte axes at 0, 4 and 8 followed by one byte per button
// from 12.
std::vector<ObjectInstance> mouseObjects() {
    return {
        ObjectInstance{0, MOUSE_X, "X-axis"},         ObjectInstance{4, MOUSE_Y, "Y-axis"},
        ObjectInstance{8, MOUSE_WHEEL, "Wheel"},      ObjectInstance{12, mouseButton(0), "Button 0"},
        ObjectInstance{13, mouseButton(1), "Button 1"}, ObjectInstance{14, mouseButton(2), "Button 2"},
    };
}

// Maps keysyms that are not letters or digits to key-table names, built on first call. Several
// keysyms share a name (keypad keys with Num Lock on or off, Alt_L and Meta_L), so either keysym
// yields the same scan code.
const std::map<uint32_t, const char*>& keysymNames() {
    static const std::map<uint32_t, const char*> names = {
        {XK_Escape, "esc"},
        {XK_Return, "enter"},
        {XK_BackSpace, "backspace"},
        {XK_Tab, "tab"},
        {XK_ISO_Left_Tab, "tab"},
        {XK_space, "space"},
        {XK_minus, "-"},
        {XK_equal, "="},
        {XK_bracketleft, "["},
        {XK_bracketright, "]"},
        {XK_semicolon, ";"},
        {XK_apostrophe, "'"},
        {XK_grave, "`"},
        {XK_backslash, "\\"},
        {XK_comma, ","},
        {XK_period, "."},
        {XK_slash, "/"},
        {XK_Control_L, "left ctrl"},
        {XK_Control_R, "right ctrl"},
        {XK_Shift_L, "left shift"},
        {XK_Shift_R, "right shift"},
        {XK_Alt_L, "left alt"},
        {XK_Meta_L, "left alt"},
        {XK_Alt_R, "right alt"},
        {XK_ISO_Level3_Shift, "right alt"},
        {XK_Caps_Lock, "caps lock"},
        {XK_F1, "f1"},
        {XK_F2, "f2"},
        {XK_F3, "f3"},
        {XK_F4, "f4"},
        {XK_F5, "f5"},
        {XK_F6, "f6"},
        {XK_F7, "f7"},
        {XK_F8, "f8"},
        {XK_F9, "f9"},
        {XK_F10, "f10"},
        {XK_F11, "f11"},
        {XK_F12, "f12"},
        {XK_Num_Lock, "num lock"},
        {XK_Scroll_Lock, "scroll lock"},
        {XK_KP_7, "num 7"},
        {XK_KP_Home, "num 7"},
        {XK_KP_8, "num 8"},
        {XK_KP_Up, "num 8"},
        {XK_KP_9, "num 9"},
        {XK_KP_Prior, "num 9"},
        {XK_KP_Subtract, "num -"},
        {XK_KP_4, "num 4"},
        {XK_KP_Left, "num 4"},
        {XK_KP_5, "num 5"},
        {XK_KP_Begin, "num 5"},
        {XK_KP_6, "num 6"},
        {XK_KP_Right, "num 6"},
        {XK_KP_Add, "num +"},
        {XK_KP_1, "num 1"},
        {XK_KP_End, "num 1"},
        {XK_KP_2, "num 2"},
        {XK_KP_Down, "num 2"},
        {XK_KP_3, "num 3"},
        {XK_KP_Next, "num 3"},
        {XK_KP_0, "num 0"},
        {XK_KP_Insert, "num 0"},
        {XK_KP_Decimal, "num ."},
        {XK_KP_Delete, "num ."},
        {XK_KP_Multiply, "num *"},
        {XK_KP_Divide, "num /"},
        {XK_KP_Enter, "num enter"},
        {XK_Print, "prnt scrn"},
        {XK_Pause, "pause"},
        {XK_Home, "home"},
        {XK_Up, "up arrow"},
        {XK_Prior, "page up"},
        {XK_Left, "left arrow"},
        {XK_Right, "right arrow"},
        {XK_End, "end"},
        {XK_Down, "down arrow"},
        {XK_Next, "page down"},
        {XK_Insert, "insert"},
        {XK_Delete, "delete"},
        {XK_Super_L, "left windows"},
        {XK_Super_R, "right windows"},
        {XK_Menu, "application"},
    };
    return names;
}

}  // namespace

// --- device ---

DirectInputDevice::DirectInputDevice(DirectInput* source, const DeviceInstance& instance,
                                     std::vector<ObjectInstance> objects)
    : mSource(source), mInstance(instance) {
    // Every object starts with formatOffset -1 and not held, so nothing is buffered until
    // setDataFormat names it.
    for (ObjectInstance& o : objects) {
        Object object;
        object.info = std::move(o);
        mObjects.push_back(std::move(object));
    }
}

DirectInputDevice::~DirectInputDevice() {}

// The version is checked before the instance, so a too-new version fails even with the right id.
HRESULT DirectInputDevice::initialize(uint32_t version, uint32_t guidInstance) {
    if (version > DIRECTINPUT_VERSION_5) {
        return DIERR_BETADIRECTINPUTVERSION;
    }
    if (guidInstance != mInstance.guidInstance) {
        return DIERR_DEVICENOTREG;
    }
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    mInitialized = true;
    return DI_OK;
}

HRESULT DirectInputDevice::enumObjects(const std::function<bool(const ObjectInstance&)>& callback,
                                       uint32_t typeMask) {
    std::vector<ObjectInstance> objects;
    {
        std::lock_guard<std::mutex> lock(mSource->mMutex);
        for (const Object& o : mObjects) {
            // A mask matches by the kind bits of the low byte: DIDFT_AXIS (3) selects relative and
            // absolute axes, and DIDFT_RELAXIS (1) selects the three mouse axes but no button,
            // since 4 & 1 is 0.
            if (typeMask == DIDFT_ALL || (o.info.type & typeMask & 0xFF) != 0) {
                objects.push_back(o.info);
            }
        }
    }
    // Outside the lock: the callback may call back into the device.
    for (const ObjectInstance& o : objects) {
        // A false return stops the walk; the result is DI_OK either way.
        if (!callback(o)) {
            break;
        }
    }
    return DI_OK;
}

// Matches the whole type word, kind and instance together, and returns the first match or null.
DirectInputDevice::Object* DirectInputDevice::findObject(uint32_t type) {
    for (Object& o : mObjects) {
        if (o.info.type == type) {
            return &o;
        }
    }
    return nullptr;
}

HRESULT DirectInputDevice::setDataFormat(const DataFormat& format) {
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    if (mAcquired) {
        return DIERR_ACQUIRED;
    }
    // Every entry is checked before anything changes, so a rejected format leaves the previous
    // offsets in place.
    for (const ObjectFormat& f : format.objects) {
        if (!findObject(f.type)) {
            return DIERR_INVALIDPARAM;
        }
    }
    // Objects the new format leaves out go back to -1 and stop buffering; for a type listed twice
    // the later offset wins.
    for (Object& o : mObjects) {
        o.formatOffset = -1;
    }
    for (const ObjectFormat& f : format.objects) {
        findObject(f.type)->formatOffset = f.offset;
    }
    mHasFormat = true;
    return DI_OK;
}

// A new size discards every buffered record, read or not.
HRESULT DirectInputDevice::setBufferSize(uint32_t records) {
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    if (mAcquired) {
        return DIERR_ACQUIRED;
    }
    mBufferSize = records;
    mBuffer.clear();
    mBufferStart = 0;
    mBuffer.reserve(records);
    return DI_OK;
}

HRESULT DirectInputDevice::getBufferSize(uint32_t* records) {
    if (!records) {
        return DIERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    *records = mBufferSize;
    return DI_OK;
}

HRESULT DirectInputDevice::setRange(uint32_t objectType, int32_t minimum, int32_t maximum) {
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    // The ordering check comes before the lookup, so minimum >= maximum gives DIERR_INVALIDPARAM
    // even for an unknown object.
    if (minimum >= maximum) {
        return DIERR_INVALIDPARAM;
    }
    Object* o = findObject(objectType);
    // The device objects are relative axes and push buttons only, so a valid range still ends in
    // DIERR_NOTFOUND.
    if (!o || (o->info.type & 0xFF) != DIDFT_ABSAXIS) {
        return DIERR_NOTFOUND;
    }
    return DI_OK;
}

// Never writes *minimum or *maximum, even on failure.
HRESULT DirectInputDevice::getRange(uint32_t objectType, int32_t* minimum, int32_t* maximum) {
    if (!minimum || !maximum) {
        return DIERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    Object* o = findObject(objectType);
    if (!o || (o->info.type & 0xFF) != DIDFT_ABSAXIS) {
        return DIERR_NOTFOUND;
    }
    return DI_OK;
}

HRESULT DirectInputDevice::acquire() {
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    if (!mInitialized || !mHasFormat) {
        return DIERR_INVALIDPARAM;
    }
    if (mAcquired) {
        return DI_NOEFFECT;
    }
    mAcquired = true;
    // Clearing mLost drops an input-lost report not yet read; clearing held means a key already
    // down before acquiring produces no release when it comes up.
    mLost = false;
    for (Object& o : mObjects) {
        o.held = false;
    }
    return DI_OK;
}

HRESULT DirectInputDevice::unacquire() {
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    if (!mAcquired) {
        return DI_NOEFFECT;
    }
    // The releases are buffered before mAcquired is cleared, because buffer drops records for an
    // unacquired device.
    releaseHeld(platform::sys::tickCount());
    mAcquired = false;
    return DI_OK;
}

bool DirectInputDevice::isAcquired() {
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    return mAcquired;
}

// Live records are mBuffer[mBufferStart, end). With a size of 5, a start of 3 and 8 entries, 5 are
// live, so the record is dropped and the overflow is flagged.
void DirectInputDevice::buffer(Object& object, uint32_t data, uint32_t tick) {
    if (!mAcquired || object.formatOffset < 0) {
        return;
    }
    if (mBuffer.size() - mBufferStart >= mBufferSize) {
        mOverflow = true;
        return;
    }
    // Once the vector has reached its capacity with read records in front, those are erased to
    // make room instead of growing it: capacity 8, start 3 leaves 5 records at the front.
    if (mBufferStart > 0 && mBuffer.size() == mBuffer.capacity()) {
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + std::ptrdiff_t(mBufferStart));
        mBufferStart = 0;
    }
    // The sequence number comes from the source, so it grows across both devices.
    mBuffer.push_back(DeviceObjectData{uint32_t(object.formatOffset), data, tick, mSource->mSequence++});
}

// Mouse buttons are released too; an object outside the format loses its held flag without a
// record.
void DirectInputDevice::releaseHeld(uint32_t tick) {
    for (Object& o : mObjects) {
        if (o.held) {
            o.held = false;
            buffer(o, KEY_UP, tick);
        }
    }
}

HRESULT DirectInputDevice::getDeviceData(DeviceObjectData* records, uint32_t* count, uint32_t flags) {
    if (!count) {
        return DIERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> lock(mSource->mMutex);
    if (!mInitialized) {
        *count = 0;
        return DIERR_NOTINITIALIZED;
    }
    if (mBufferSize == 0) {
        *count = 0;
        return DIERR_NOTBUFFERED;
    }
    size_t available = mBuffer.size() - mBufferStart;
    // Records left after unacquiring stay readable; only an empty buffer reports the state, and
    // the input-lost report is given once before DIERR_NOTACQUIRED.
    if (available == 0 && !mAcquired) {
        *count = 0;
        if (mLost) {
            mLost = false;
            return DIERR_INPUTLOST;
        }
        return DIERR_NOTACQUIRED;
    }
    // Reads at most the caller's count: 5 available with *count 3 gives n = 3. A null records
    // pointer still consumes the n records unless peeking.
    uint32_t n = uint32_t(std::min<size_t>(available, *count));
    if (records) {
        std::copy(mBuffer.begin() + std::ptrdiff_t(mBufferStart),
                  mBuffer.begin() + std::ptrdiff_t(mBufferStart + n), records);
    }
    *count = n;
    // Peeking leaves both the read position and the overflow flag as they are.
    if (flags & DIGDD_PEEK) {
        return mOverflow ? DI_BUFFEROVERFLOW : DI_OK;
    }
    mBufferStart += n;
    // When everything is read, the vector is emptied so later records start at its front again.
    if (mBufferStart == mBuffer.size()) {
        mBuffer.clear();
        mBufferStart = 0;
    }
    // An overflow is reported by one removing read and then cleared.
    bool overflow = mOverflow;
    mOverflow = false;
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}

// --- source ---

DirectInput::DirectInput() {}

DirectInput::~DirectInput() {}

DirectInput& DirectInput::processSource() {
    static DirectInput* source = new DirectInput();  // never destroyed: the window thread may outlive main
    return *source;
}

HRESULT DirectInput::initialize(uint32_t version) {
    if (version > DIRECTINPUT_VERSION_5) {
        return DIERR_BETADIRECTINPUTVERSION;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mInitialized = true;
    return DI_OK;
}

// The flags are ignored. The lock covers only the initialization check, so the callback may call
// back into the source.
HRESULT DirectInput::enumDevices(uint32_t devType, uint32_t /*flags*/,
                                 const std::function<bool(const DeviceInstance&)>& callback) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mInitialized) {
            return DIERR_NOTINITIALIZED;
        }
    }
    // Both devices are always attached; there is no joystick.
    std::vector<DeviceInstance> devices;
    if (devType == 0 || devType == DIDEVTYPE_KEYBOARD) {
        devices.push_back(keyboardInstance());
    }
    if (devType == 0 || devType == DIDEVTYPE_MOUSE) {
        devices.push_back(mouseInstance());
    }
    for (const DeviceInstance& d : devices) {
        if (!callback(d)) {
            break;
        }
    }
    return DI_OK;
}

// The device is built before the lock is taken; on an uninitialized source it is dropped and
// DIERR_NOTINITIALIZED returned.
HRESULT DirectInput::createDevice(uint32_t guidInstance, std::shared_ptr<DirectInputDevice>* device) {
    if (!device) {
        return DIERR_INVALIDPARAM;
    }
    std::shared_ptr<DirectInputDevice> made;
    if (guidInstance == KEYBOARD_GUID) {
        made.reset(new DirectInputDevice(this, keyboardInstance(), keyboardObjects()));
    } else if (guidInstance == MOUSE_GUID) {
        made.reset(new DirectInputDevice(this, mouseInstance(), mouseObjects()));
    } else {
        return DIERR_DEVICENOTREG;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mInitialized) {
        return DIERR_NOTINITIALIZED;
    }
    // The source keeps only weak pointers, so the caller's shared pointer owns the device; expired
    // entries are pruned here so the list does not grow with each new device.
    mDevices.erase(std::remove_if(mDevices.begin(), mDevices.end(),
                                  [](const std::weak_ptr<DirectInputDevice>& d) { return d.expired(); }),
                   mDevices.end());
    mDevices.push_back(made);
    *device = made;
    return DI_OK;
}

// Requires mMutex held. Type 0 matches every device; otherwise the low byte of devType must equal
// devType.
template <class F>
void DirectInput::forEachDevice(uint32_t devType, F f) {
    for (const std::weak_ptr<DirectInputDevice>& weak : mDevices) {
        std::shared_ptr<DirectInputDevice> d = weak.lock();
        if (d && (devType == 0 || (d->mInstance.devType & 0xFF) == devType)) {
            f(*d);
        }
    }
}

int DirectInput::scanCodeOfKeysym(uint32_t keysym) {
    // Upper-case letters fold to lower case. Latin letter and digit keysyms equal their ASCII
    // codes, so XK_Q becomes "q" and findKeyCode returns 0x10.
    if (keysym >= XK_A && keysym <= XK_Z) {
        keysym += XK_a - XK_A;
    }
    std::string name;
    if ((keysym >= XK_a && keysym <= XK_z) || (keysym >= XK_0 && keysym <= XK_9)) {
        name = std::string(1, char(keysym));
    } else {
        auto it = keysymNames().find(keysym);
        if (it == keysymNames().end()) {
            return -1;
        }
        name = it->second;
    }
    return findKeyCode(name);
}

void DirectInput::keyEvent(const KeyEvent& event) {
    // The scan code is looked up before locking; a keysym with no key is ignored.
    int code = scanCodeOfKeysym(event.keysym);
    if (code < 0) {
        return;
    }
    uint32_t type = DIDFT_PSHBUTTON | didftMakeInstance(uint32_t(code));
    std::lock_guard<std::mutex> lock(mMutex);
    forEachDevice(DIDEVTYPE_KEYBOARD, [&](DirectInputDevice& d) {
        DirectInputDevice::Object* o = d.findObject(type);
        if (!o || !d.mAcquired || o->held == event.down) {
            return;  // not collecting, or a repeat, or a release of a key pressed before
        }
        o->held = event.down;
        d.buffer(*o, event.down ? KEY_DOWN : KEY_UP, event.tick);
    });
}

void DirectInput::pointerEvent(const PointerEvent& event) {
    std::lock_guard<std::mutex> lock(mMutex);
    forEachDevice(DIDEVTYPE_MOUSE, [&](DirectInputDevice& d) {
        if (event.kind == PointerEvent::WHEEL) {
            if (event.wheelDelta != 0) {
                // A negative delta is stored as its two's complement: -120 becomes 0xFFFFFF88.
                d.buffer(*d.findObject(MOUSE_WHEEL), uint32_t(event.wheelDelta), event.tick);
            }
            return;
        }
        // The first position after the device is created or focus is lost only sets the base, so
        // no jump from a stale point is buffered. From (100, 50) to (103, 48): dx 3 and dy -2
        // (0xFFFFFFFE).
        if (d.mHavePosition) {
            int dx = event.x - d.mLastX;
            int dy = event.y - d.mLastY;
            if (dx != 0) {
                d.buffer(*d.findObject(MOUSE_X), uint32_t(dx), event.tick);
            }
            if (dy != 0) {
                d.buffer(*d.findObject(MOUSE_Y), uint32_t(dy), event.tick);
            }
        }
        // The position is updated even while unacquired, so deltas after acquiring start from the
        // latest point.
        d.mHavePosition = true;
        d.mLastX = event.x;
        d.mLastY = event.y;
        // Buttons outside 0 to 2 buffer only their movement.
        if (event.kind == PointerEvent::MOTION || event.button < 0 || event.button > 2) {
            return;
        }
        bool down = event.kind == PointerEvent::BUTTON_DOWN;
        DirectInputDevice::Object* o = d.findObject(mouseButton(event.button));
        // A press of a held button or a release of one not held buffers nothing.
        if (!d.mAcquired || o->held == down) {
            return;
        }
        o->held = down;
        d.buffer(*o, down ? KEY_DOWN : KEY_UP, event.tick);
    });
}

void DirectInput::focusChanged(bool focused, uint32_t tick) {
    if (focused) {
        return;  // the driver acquires on activation
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // Every device loses its base position, acquired or not; acquired ones release held objects
    // first, while buffer still accepts records, and then report the loss once through mLost.
    forEachDevice(0, [&](DirectInputDevice& d) {
        d.mHavePosition = false;
        if (d.mAcquired) {
            d.releaseHeld(tick);
            d.mAcquired = false;
            d.mLost = true;
        }
    });
}

void DirectInput::characterTyped(uint32_t code) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTyped.push_back(code);
}

// Swapping hands back the whole queue and leaves it empty in one locked step.
std::vector<uint32_t> DirectInput::takeTypedCharacters() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<uint32_t> typed;
    typed.swap(mTyped);
    return typed;
}

}  // namespace platform::input
