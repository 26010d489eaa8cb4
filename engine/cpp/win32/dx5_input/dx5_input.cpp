/*
 * Drives DirectInput 5 devices as engine input devices. createDirectInput enumerates the attached
 * mice, keyboards and joysticks. enumerateDevice creates each device, lays its axes and buttons
 * out as objects at data offsets, and sets the data format and buffer size. Each poll reads the
 * buffered records of every device, maps each record's offset back to its object, converts the
 * data to a float and pushes a timestamped event onto that object's ring. Window activation on the
 * window thread acquires and unacquires the devices under mDeviceMutex, which enumeration and
 * release also hold while they change device handles.
 */
#include "engine/cpp/win32/dx5_input/dx5_input.h"

#include <atomic>

#include "engine/cpp/input_keys.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::engine::input {

using namespace platform::input;

namespace {

const char* const kNoDirectInput =
    "You apparently don't have a recent version of DirectX installed.  "
    "Please visit https://www.debian.org/ and update your system's input libraries.";

// Lower case, A to Z only, at most 1023 characters.
std::string lowerName(const std::string& name) {
    // Names longer than 1023 characters are cut, and only ASCII capitals change, so every other
    // byte passes through as it is.
    std::string s = name.substr(0, 1023);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return s;
}

void checkResult(HRESULT hr, const char* call) {
    // The message names the failing call and prints the HRESULT as eight hex digits.
    if (failed(hr)) {
        throw Win32COMException(formatString("%s failed: HRESULT 0x%08x", call, unsigned(hr)));
    }
}

// Records whether some device has already logged its object list.
std::atomic<bool> gObjectsListed{false};

// One read's records, shared by every device.
DeviceObjectData gRecords[DX5InputDriver::BUFFER_RECORDS];

}  // namespace

bool dx5RecordValue(uint32_t objectType, uint32_t data, int32_t minimum, int32_t maximum, float* value) {
    // Only the low byte of the type word picks the conversion.
    switch (objectType & 0xFF) {
        // Relative motion is signed and divided by 1024, so a record of 2048 gives 2.0 and one of
        // -512 gives -0.5.
        case DIDFT_RELAXIS:
            *value = float(int32_t(data)) / 1024.0f;
            return true;
        // Absolute positions map minimum..maximum onto -1..1. With the default range
        // -65536..65536, a reading of 0 gives 0 and 65536 gives 1. The range width is computed in
        // double, so maximum - minimum cannot overflow int32.
        case DIDFT_ABSAXIS:
            // An empty or inverted range cannot be scaled, so the record is refused.
            if (maximum <= minimum) {
                return false;
            }
            *value = float(double(int32_t(data)) - double(minimum)) * 2.0f / float(double(maximum) - double(minimum)) -
                     1.0f;
            return true;
        // Buttons look only at bit 0x80: set means pressed (1), clear means released (-1).
        case DIDFT_PSHBUTTON:
        case DIDFT_TGLBUTTON:
            *value = (data & 0x80) ? 1.0f : -1.0f;
            return true;
        default:
            return false;
    }
}

// The unsigned subtraction stays correct when the tick counter wraps. A record 2500 ticks after
// g_tickCountStart gives 2.5 seconds.
float dx5RecordTime(uint32_t timeStamp) { return float(uint32_t(timeStamp - g_tickCountStart)) * 0.001f; }

// --- object ---

DX5InputObject::DX5InputObject(DX5InputDevice* device, const std::string& name, int type,
                               const ObjectInstance& instance)
    : mDevice(device), mName(name), mType(type), mInstance(instance), mRing(INPUT_RING_SIZE) {}

DX5InputObject::~DX5InputObject() {}

IInputDevice* DX5InputObject::getDevice() { return mDevice; }

// --- device ---

DX5InputDevice::DX5InputDevice(const std::string& name, int type, const DeviceInstance& instance)
    : mDeviceInstance(instance), mObjectByOffset(MAX_DATA), mName(name), mType(type) {}

DX5InputDevice::~DX5InputDevice() {}

bool DX5InputDevice::addObject(const ObjectInstance& instance) {
    // The low byte of the type word sorts objects into axes with four-byte slots and buttons with
    // one-byte slots; every other kind gets no object.
    int kind = int(instance.type & 0xFF);
    int type;
    int size;
    if (kind == 1 || kind == 2 || kind == 3) {
        type = IInputObject::AXIS;
        size = 4;
    } else if (kind == 4 || kind == 8 || kind == 12) {
        type = IInputObject::BUTTON;
        size = 1;
    } else {
        return false;  // hats, collections, objects without data
    }
    // Both the byte layout and the object count are bounded by MAX_DATA, the size of
    // mObjectByOffset.
    if (mNextOffset + size > MAX_DATA || mObjectCount >= MAX_DATA) {
        TE_LOG(WARN)("device '%s': no room for input object '%s'", mName.c_str(), instance.name.c_str());
        return false;
    }
    // Offsets are handed out in order of arrival. Three axes and then a button sit at 0, 4, 8 and
    // 12, and the next object starts at 13.
    int offset = mNextOffset;
    ref<DX5InputObject> object(new DX5InputObject(this, lowerName(instance.name), type, instance));
    mHasObjects = true;
    // Indexed by the slot's first byte, which is the offset a record carries back in pollDevice.
    mObjectByOffset[size_t(offset)] = object;
    if (type == IInputObject::AXIS) {
        // The source keeps a range for absolute axes only; the defaults
        // stand for the others.
        HRESULT set = mDevice->setRange(instance.type, -65536, 65536);
        (void)set;
        int32_t minimum = -65536;
        int32_t maximum = 65536;
        // If reading the range fails, the object keeps its defaults. The failure throws only for
        // an absolute axis, because dx5RecordValue scales that kind of axis by this range.
        HRESULT got = mDevice->getRange(instance.type, &minimum, &maximum);
        if ((instance.type & 0xFF) == DIDFT_ABSAXIS) {
            checkResult(got, "GetProperty(DIPROP_RANGE)");
        }
        if (succeeded(got)) {
            object->rangeMinimum = minimum;
            object->rangeMaximum = maximum;
        }
    }
    // The format entries and the object list grow together, so the n-th format entry describes the
    // n-th object.
    mFormat.push_back(ObjectFormat{uint32_t(offset), instance.type, 0});
    mObjects.push_back(ref<IInputObject>(object.get()));
    ++mObjectCount;
    mNextOffset += size;
    return true;
}

IInputObject* DX5InputDevice::getObject(const std::string& name) {
    // Linear search: first the exact name, then each alias in the order findKeyNameAliases returns
    // them.
    for (const ref<IInputObject>& o : mObjects) {
        if (o->getName() == name) {
            return o.get();
        }
    }
    for (const std::string& alias : findKeyNameAliases(name)) {
        for (const ref<IInputObject>& o : mObjects) {
            if (o->getName() == alias) {
                return o.get();
            }
        }
    }
    // exchange returns false only for the first caller, so the listing appears once per process,
    // across all devices and threads.
    if (!gObjectsListed.exchange(true)) {
        TE_LOG(INFO)("Device '%s' input objects:", mName.c_str());
        for (const ref<IInputObject>& o : mObjects) {
            TE_LOG(INFO)("    '%s'", o->getName().c_str());
        }
    }
    throw KeyException(name);
}

// --- driver ---

DX5InputDriver* DX5InputDriver::sInstance = nullptr;

DX5InputDriver::DX5InputDriver(DirectInput& source) : mSource(source) {
    // Only one driver may exist at a time, since getInstance hands out this single pointer.
    if (sInstance) {
        throw InitializationException("static instance already exists");
    }
    sInstance = this;
}

DX5InputDriver::~DX5InputDriver() {
    // Leaving the listeners here as well covers a driver destroyed without shutdown, so the window
    // thread no longer calls into it.
    if (Win32Engine* engine = Win32Engine::getInstance()) {
        engine->removeWindowListener(this);
    }
    if (sInstance == this) {
        sInstance = nullptr;
    }
}

void DX5InputDriver::reset() {
    // Devices are enumerated before the listener is added. A window that is already active is
    // reported on registration, and the handler needs the devices in place to acquire them.
    createDirectInput();
    if (Win32Engine* engine = Win32Engine::getInstance()) {
        engine->addWindowListener(this);
    }
}

void DX5InputDriver::update() {
    TE_PROFILE_SECTION("dx8_input::update");
    poll();
}

void DX5InputDriver::shutdown() {
    // The listener is removed first, so no activation message can acquire a device while it is
    // being released.
    if (Win32Engine* engine = Win32Engine::getInstance()) {
        engine->removeWindowListener(this);
    }
    releaseDevices();
}

IInputDevice* DX5InputDriver::getDevice(const std::string& name) { return findInputDevice(mDevices, name); }

void DX5InputDriver::takeTypedCharacters() {
    for (uint32_t c : mSource.takeTypedCharacters()) {
        // For example, the codes 'a', 'b', 8, 'c' leave "ac". A backspace on empty text does
        // nothing.
        if (c >= 32 && c <= 126) {
            mText.push_back(char(c));
        } else if (c == 8 && !mText.empty()) {
            mText.pop_back();
        }
    }
}

const std::string& DX5InputDriver::getText() {
    // Pending characters are drained first, so the returned text is current.
    takeTypedCharacters();
    return mText;
}

void DX5InputDriver::setText(const std::string& text) {
    // Pending characters are drained before the assignment, so keys typed earlier are discarded
    // instead of being appended to the new text.
    takeTypedCharacters();
    mText = text;
}

void DX5InputDriver::handleMessage(HWND /*window*/, uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
    if (message == WM_ACTIVATE_MESSAGE) {
        // The activation state is the low word of wParam. WA_INACTIVE and any unlisted state both
        // unacquire.
        uint32_t state = uint32_t(wParam & 0xFFFF);
        bool active = state == WA_ACTIVE || state == WA_CLICKACTIVE;
        // The lock is held because the main thread may be setting or releasing the devices'
        // DirectInput handles at the same moment. Devices that have no handle yet are skipped.
        std::lock_guard<std::mutex> lock(mDeviceMutex);
        for (const ref<IInputDevice>& d : mDevices) {
            DirectInputDevice* device = static_cast<DX5InputDevice*>(d.get())->getDirectInputDevice();
            if (device) {
                if (active) {
                    device->acquire();
                } else {
                    device->unacquire();
                }
            }
        }
    } else if (message == WM_CHAR_MESSAGE) {
        // The whole code: a character beyond one byte must not pass for
        // the one its low byte would name.
        mSource.characterTyped(uint32_t(wParam));
    }
}

void DX5InputDriver::createDirectInput() {
    // If DirectInput 5 fails to start, the failure becomes UnmetDependencyException carrying the
    // kNoDirectInput message.
    HRESULT hr = mSource.initialize(DIRECTINPUT_VERSION_5);
    if (failed(hr)) {
        throw UnmetDependencyException(kNoDirectInput);
    }
    mHaveDirectInput = true;
    // Device kinds are enumerated in this fixed order, so mice come before keyboards and joysticks
    // in the device list.
    for (uint32_t devType : {DIDEVTYPE_MOUSE, DIDEVTYPE_KEYBOARD, DIDEVTYPE_JOYSTICK}) {
        std::vector<DeviceInstance> found;
        // The callback only records instances; the devices are built after EnumDevices returns.
        hr = mSource.enumDevices(devType, DIEDFL_ATTACHEDONLY, [&](const DeviceInstance& d) {
            found.push_back(d);
            return true;
        });
        checkResult(hr, "EnumDevices");
        for (const DeviceInstance& d : found) {
            enumerateDevice(d);
        }
    }
}

void DX5InputDriver::enumerateDevice(const DeviceInstance& instance) {
    int type;
    // Only the low byte of devType names the kind, and any other kind becomes OTHER.
    switch (instance.devType & 0xFF) {
        case DIDEVTYPE_MOUSE:
            type = IInputDevice::POINTER;
            break;
        case DIDEVTYPE_KEYBOARD:
            type = IInputDevice::KEYBOARD;
            break;
        case DIDEVTYPE_JOYSTICK:
            type = IInputDevice::JOYSTICK;
            break;
        default:
            type = IInputDevice::OTHER;
            break;
    }
    ref<DX5InputDevice> device(new DX5InputDevice(lowerName(instance.instanceName), type, instance));
    {
        std::lock_guard<std::mutex> lock(mDeviceMutex);
        // The device is listed before its DirectInput device exists. If CreateDevice or a later
        // step throws, the device stays listed with a null handle or a partial setup; poll skips
        // null handles.
        mDevices.push_back(ref<IInputDevice>(device.get()));
    }
    std::shared_ptr<DirectInputDevice> made;
    checkResult(mSource.createDevice(instance.guidInstance, &made), "CreateDevice");
    {
        // Set under the lock because handleMessage reads the handle on the window thread.
        std::lock_guard<std::mutex> lock(mDeviceMutex);
        device->mDevice = made;
    }
    checkResult(made->initialize(DIRECTINPUT_VERSION_5, instance.guidInstance), "Initialize");
    std::vector<ObjectInstance> objects;
    checkResult(made->enumObjects(
                    [&](const ObjectInstance& o) {
                        objects.push_back(o);
                        return true;
                    },
                    DIDFT_ALL),
                "EnumObjects");
    for (const ObjectInstance& o : objects) {
        device->addObject(o);
    }
    DataFormat format;
    format.flags = device->mHasObjects ? DIDF_RELAXIS : DIDF_ABSAXIS;
    format.dataSize = uint32_t(4 * device->mObjectCount);
    format.objects = device->mFormat;
    checkResult(made->setDataFormat(format), "SetDataFormat");
    // The buffer holds BUFFER_RECORDS records, the same count that pollDevice asks for in one
    // read.
    checkResult(made->setBufferSize(BUFFER_RECORDS), "SetProperty(DIPROP_BUFFERSIZE)");
}

void DX5InputDriver::poll() {
    // Typed characters are drained on every loop, even when the text is never read.
    takeTypedCharacters();
    for (const ref<IInputDevice>& d : mDevices) {
        DX5InputDevice* device = static_cast<DX5InputDevice*>(d.get());
        // Devices whose creation failed, or that were released, have no handle and are skipped.
        if (device->getDirectInputDevice()) {
            pollDevice(device);
        }
    }
}

void DX5InputDriver::pollDevice(DX5InputDevice* device) {
    // Reads repeat while each read comes back full. For example, 70 pending records are taken as
    // 32, 32 and 6, and the short read ends the loop.
    for (;;) {
        uint32_t count = BUFFER_RECORDS;
        HRESULT hr = device->getDirectInputDevice()->getDeviceData(gRecords, &count, 0);
        // A lost or unacquired device, such as one whose window is inactive, yields no events this
        // loop and raises no error.
        if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
            return;
        }
        checkResult(hr, "GetDeviceData");
        for (uint32_t i = 0; i < count; ++i) {
            const DeviceObjectData& r = gRecords[i];
            // The record's offset is bounds-checked before it indexes mObjectByOffset.
            DX5InputObject* object =
                r.offset < uint32_t(DX5InputDevice::MAX_DATA) ? device->mObjectByOffset[r.offset].get() : nullptr;
            if (!object) {
                continue;  // an offset the format never gave out
            }
            float value;
            // A type that dx5RecordValue refuses, including an absolute axis with an empty range,
            // is logged and the record is dropped.
            if (!dx5RecordValue(object->getInstance().type, r.data, object->rangeMinimum, object->rangeMaximum,
                                &value)) {
                TE_LOG(ERROR)("Unknown DeviceObject dwType: %08x", unsigned(object->getInstance().type));
                continue;
            }
            // Each event goes to the object's own ring, stamped with the record's time in seconds.
            object->getRing().push(InputEvent{dx5RecordTime(r.timeStamp), value});
        }
        if (count < BUFFER_RECORDS) {
            return;
        }
    }
}

void DX5InputDriver::unacquireAll() {
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    for (const ref<IInputDevice>& d : mDevices) {
        DirectInputDevice* device = static_cast<DX5InputDevice*>(d.get())->getDirectInputDevice();
        if (device) {
            // A failing Unacquire throws and leaves the remaining devices acquired.
            checkResult(device->unacquire(), "Unacquire");
        }
    }
}

void DX5InputDriver::releaseDevices() {
    // Called before taking the lock, because unacquireAll locks the same non-recursive mutex
    // itself.
    unacquireAll();
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    for (const ref<IInputDevice>& d : mDevices) {
        // Dropping the handle makes getDirectInputDevice return null for anyone still holding the
        // device object.
        static_cast<DX5InputDevice*>(d.get())->mDevice.reset();
    }
    mDevices.clear();
    mHaveDirectInput = false;
}

}  // namespace tovak::engine::input
