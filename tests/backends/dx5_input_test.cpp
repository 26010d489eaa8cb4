/*
 * Tests the key-name table, the mapping from X keysyms to scan codes, the conversion of buffered
 * records to values and times, the DirectInput-style source, and the DX5 driver that reads it.
 * Tests push X-style key and pointer events into a DirectInput source, which buffers records only
 * for devices that have a data format and are acquired. The driver acquires its devices when it
 * gets a WM_ACTIVATE message. On update it reads the buffered records into per-object input
 * events, and the tests pop those events with drain. Only one driver may exist at a time, so each
 * fixture test builds, resets and shuts down its own driver over its own source.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/cpp/input_keys.h"
#include "engine/cpp/win32/dx5_input/dx5_input.h"
#include "platform/input/direct_input.h"
#include "tlib0/cpp/win32/win32_time.h"

using namespace tovak;
using namespace tovak::engine::input;
using namespace platform::input;

namespace {

// Times are ticks counted from g_tickCountStart and rounded to the nearest millisecond: 1.5 s
// gives start + 1500, which dx5RecordTime turns back into 1.5.
uint32_t tickAt(double seconds) { return g_tickCountStart + uint32_t(seconds * 1000.0 + 0.5); }

KeyEvent key(uint32_t keysym, bool down, double seconds) { return KeyEvent{keysym, down, tickAt(seconds)}; }

// The pointer area is 800 x 600. The wheel events below use the seventh field for their delta, and
// it stays zero here.
PointerEvent motion(int x, int y, double seconds) {
    return PointerEvent{PointerEvent::MOTION, x, y, 800, 600, 0, 0, tickAt(seconds)};
}

// Copies events out until popEvent returns null, in the order they are popped, which the tests
// treat as oldest first.
std::vector<InputEvent> drain(IInputObject* object) {
    std::vector<InputEvent> events;
    while (InputEvent* e = object->popEvent()) {
        events.push_back(*e);
    }
    return events;
}

// A driver over a source of its own, reset; activate() acquires as the
// window thread's WM_ACTIVATE would.
class Dx5Input : public ::testing::Test {
protected:
    // C++ builds members in declaration order, so source already exists when the driver takes it.
    // The destructor shuts the driver down before the ref to it is released.
    Dx5Input() : driver(new DX5InputDriver(source)) { driver->reset(); }
    ~Dx5Input() override { driver->shutdown(); }

    // WA_ACTIVE and WA_CLICKACTIVE both acquire the devices, while WA_INACTIVE unacquires them, as
    // DeactivationUnacquires shows.
    void activate(uint32_t state = DX5InputDriver::WA_ACTIVE) {
        driver->handleMessage(nullptr, DX5InputDriver::WM_ACTIVATE_MESSAGE, state, 0);
    }
    // The character code goes in as the message's wParam.
    void type(uint32_t c) { driver->handleMessage(nullptr, DX5InputDriver::WM_CHAR_MESSAGE, c, 0); }
    IInputObject* keyObject(const std::string& name) { return driver->getDevice("keyboard")->getObject(name); }
    IInputObject* mouseObject(const std::string& name) { return driver->getDevice("mouse")->getObject(name); }

    DirectInput source;
    ref<DX5InputDriver> driver;
};

}  // namespace

// Every table entry must map name to code and code back to name. The aliases come in 17 pairs
// stored both ways, so there are 34 entries. A name with no alias gets back one shared empty list
// by reference, which is why two lookups have the same address.
TEST(KeyNames, TableBothWaysAndAliases) {
    for (const KeyName& k : keyboardKeys()) {
        EXPECT_EQ(findKeyCode(k.name), k.code) << k.name;
        EXPECT_STREQ(findKeyName(k.code), k.name);
    }
    EXPECT_EQ(findKeyName(0x00), nullptr);
    EXPECT_EQ(findKeyCode("no such key"), -1);
    EXPECT_EQ(findKeyCode("escape"), 0x01);
    EXPECT_EQ(findKeyCode("numpad enter"), 0x9C);

    EXPECT_EQ(g_keyNameAliases.size(), 34u);  // 17 pairs, both ways
    EXPECT_EQ(findKeyNameAliases("numpad enter"), std::vector<std::string>{"num enter"});
    EXPECT_EQ(findKeyNameAliases("num enter"), std::vector<std::string>{"numpad enter"});
    EXPECT_EQ(findKeyNameAliases("escape"), std::vector<std::string>{"esc"});
    EXPECT_EQ(findKeyNameAliases("esc"), std::vector<std::string>{"escape"});
    EXPECT_TRUE(findKeyNameAliases("space").empty());
    EXPECT_EQ(&findKeyNameAliases("space"), &findKeyNameAliases("f5"));  // the shared empty list
}

// Keysyms are reduced to level zero, so XK_a and XK_A give the same scan code, and so do
// XK_KP_Home and XK_KP_7. A keysym with no key gives -1.
TEST(KeyNames, LevelZeroKeysyms) {
    struct Case {
        uint32_t keysym;
        const char* name;
    } cases[] = {
        {XK_Escape, "esc"},     {XK_Return, "enter"},     {XK_Control_L, "left ctrl"}, {XK_F5, "f5"},
        {XK_F9, "f9"},          {XK_space, "space"},      {XK_a, "a"},                 {XK_A, "a"},
        {XK_w, "w"},            {XK_7, "7"},              {XK_KP_Home, "num 7"},       {XK_KP_7, "num 7"},
        {XK_KP_Enter, "num enter"}, {XK_Up, "up arrow"},  {XK_Left, "left arrow"},     {XK_Pause, "pause"},
    };
    for (const Case& c : cases) {
        int code = DirectInput::scanCodeOfKeysym(c.keysym);
        ASSERT_GE(code, 0) << c.name;
        EXPECT_STREQ(findKeyName(uint8_t(code)), c.name);
    }
    EXPECT_EQ(DirectInput::scanCodeOfKeysym(XK_VoidSymbol), -1);
}

// A relative axis is the signed value divided by 1024, so uint32_t(-5) gives -5/1024. An absolute
// axis is scaled from its range into [-1, 1]. A button reads 1 when bit 0x80 is set and -1
// otherwise, so 0x7F gives -1. An unknown type such as 0x10 is refused.
TEST(Dx5RecordValue, ByObjectType) {
    float v = 0.0f;
    ASSERT_TRUE(dx5RecordValue(DIDFT_RELAXIS, 3, 0, 0, &v));
    EXPECT_FLOAT_EQ(v, 3.0f / 1024.0f);
    ASSERT_TRUE(dx5RecordValue(DIDFT_RELAXIS | didftMakeInstance(1), uint32_t(-5), 0, 0, &v));
    EXPECT_FLOAT_EQ(v, -5.0f / 1024.0f);
    ASSERT_TRUE(dx5RecordValue(DIDFT_ABSAXIS, uint32_t(-65536), -65536, 65536, &v));
    EXPECT_FLOAT_EQ(v, -1.0f);
    ASSERT_TRUE(dx5RecordValue(DIDFT_ABSAXIS, 65536, -65536, 65536, &v));
    EXPECT_FLOAT_EQ(v, 1.0f);
    ASSERT_TRUE(dx5RecordValue(DIDFT_PSHBUTTON, 0x80, 0, 0, &v));
    EXPECT_FLOAT_EQ(v, 1.0f);
    ASSERT_TRUE(dx5RecordValue(DIDFT_TGLBUTTON, 0x7F, 0, 0, &v));
    EXPECT_FLOAT_EQ(v, -1.0f);
    EXPECT_FALSE(dx5RecordValue(0x10, 0x80, 0, 0, &v));
    EXPECT_FLOAT_EQ(dx5RecordTime(tickAt(1.5)), 1.5f);
}

// Two presses of Escape in a row make one record, and space has no entry in the format. That
// leaves four records (Escape down, Enter down, Escape up, Enter up), which fill the four-slot
// buffer, so the seventh event is dropped and the read reports an overflow.
TEST(DirectInputSource, BufferedRecordsOffsetsSequenceAndOverflow) {
    DirectInput source;
    ASSERT_EQ(source.initialize(DIRECTINPUT_VERSION_5), DI_OK);
    EXPECT_EQ(source.initialize(0x0800), DIERR_BETADIRECTINPUTVERSION);
    std::shared_ptr<DirectInputDevice> keyboard;
    ASSERT_EQ(source.createDevice(DirectInput::KEYBOARD_GUID, &keyboard), DI_OK);
    EXPECT_EQ(source.createDevice(12345, &keyboard), DIERR_DEVICENOTREG);
    ASSERT_EQ(keyboard->initialize(DIRECTINPUT_VERSION_5, DirectInput::KEYBOARD_GUID), DI_OK);
    uint32_t escType = DIDFT_PSHBUTTON | didftMakeInstance(0x01);
    uint32_t enterType = DIDFT_PSHBUTTON | didftMakeInstance(0x1C);
    EXPECT_EQ(keyboard->acquire(), DIERR_INVALIDPARAM);  // no format yet
    DataFormat format;
    // Each record carries the offset from its format entry (7 or 9), not the scan code.
    format.objects = {{7, escType, 0}, {9, enterType, 0}};
    ASSERT_EQ(keyboard->setDataFormat(format), DI_OK);
    ASSERT_EQ(keyboard->setBufferSize(4), DI_OK);
    ASSERT_EQ(keyboard->acquire(), DI_OK);
    EXPECT_EQ(keyboard->setBufferSize(8), DIERR_ACQUIRED);

    source.keyEvent(key(XK_Escape, true, 1.0));
    source.keyEvent(key(XK_Escape, true, 1.1));  // a repeat: no record
    source.keyEvent(key(XK_space, true, 1.2));   // not in the format
    source.keyEvent(key(XK_Return, true, 1.3));
    source.keyEvent(key(XK_Escape, false, 1.4));
    source.keyEvent(key(XK_Return, false, 1.5));
    source.keyEvent(key(XK_Escape, true, 1.6));  // the buffer is full: dropped

    DeviceObjectData records[8];
    // Peeking returns at most the requested two records and leaves them all buffered, so the next
    // read still gets four. After that read the overflow is cleared and DI_OK comes back with zero
    // records.
    uint32_t count = 2;
    ASSERT_EQ(keyboard->getDeviceData(records, &count, DIGDD_PEEK), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 2u);
    count = 8;
    ASSERT_EQ(keyboard->getDeviceData(records, &count, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 4u);
    uint32_t offsets[] = {7, 9, 7, 9};
    uint32_t data[] = {0x80, 0x80, 0x00, 0x00};
    double times[] = {1.0, 1.3, 1.4, 1.5};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].offset, offsets[i]);
        EXPECT_EQ(records[i].data, data[i]);
        EXPECT_EQ(records[i].timeStamp, tickAt(times[i]));
        if (i > 0) {
            EXPECT_EQ(records[i].sequence, records[i - 1].sequence + 1);
        }
    }
    count = 8;
    EXPECT_EQ(keyboard->getDeviceData(records, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);
}

// Mice are listed before keyboards and device names are case-sensitive. Alias names resolve to the
// same object, and an unknown name throws KeyException with the name as its message.
TEST_F(Dx5Input, DevicesAndObjectsByName) {
    const InputDeviceList& devices = driver->getDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->getName(), "mouse");  // mice are enumerated first
    EXPECT_EQ(devices[0]->getType(), IInputDevice::POINTER);
    EXPECT_EQ(devices[1]->getName(), "keyboard");
    EXPECT_EQ(devices[1]->getType(), IInputDevice::KEYBOARD);
    EXPECT_THROW(driver->getDevice("Keyboard"), KeyException);

    for (const char* k : {"enter", "num enter", "space", "left ctrl", "w", "a", "d", "up arrow", "left arrow",
                          "right arrow", "esc", "pause", "p", "r", "f5", "f9"}) {
        IInputObject* o = keyObject(k);
        EXPECT_EQ(o->getType(), IInputObject::BUTTON) << k;
        EXPECT_EQ(o->getDevice(), devices[1].get());
    }
    EXPECT_EQ(keyObject("escape"), keyObject("esc"));
    EXPECT_EQ(keyObject("numpad 7"), keyObject("num 7"));
    try {
        keyObject("hyper");
        ADD_FAILURE();
    } catch (const KeyException& e) {
        EXPECT_EQ(e.getMessage(), "hyper");
    }
    const InputObjectList& mouse = devices[0]->getObjects();
    ASSERT_EQ(mouse.size(), 6u);
    const char* names[] = {"x-axis", "y-axis", "wheel", "button 0", "button 1", "button 2"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(mouse[i]->getName(), names[i]);
        EXPECT_EQ(mouse[i]->getType(), i < 3 ? IInputObject::AXIS : IInputObject::BUTTON);
    }
}

// Nothing is buffered before the devices are acquired. After activation, the release of a press
// the device never saw produces no event either.
TEST_F(Dx5Input, NothingUntilActivated) {
    source.keyEvent(key(XK_Escape, true, 0.5));
    driver->update();  // not acquired: silent
    EXPECT_EQ(keyObject("esc")->getEventCount(), 0u);
    activate();
    source.keyEvent(key(XK_Escape, false, 0.6));  // the release of a press it never saw
    driver->update();
    EXPECT_EQ(keyObject("esc")->getEventCount(), 0u);
}

// The first motion only sets the starting position. Moving from (10, 10) to (13, 8) gives x
// +3/1024 and y -2/1024, the wheel delta -120 gives -120/1024, and a button press gives 1 at its
// own time.
TEST_F(Dx5Input, EventsInOrderWithTimes) {
    activate(DX5InputDriver::WA_CLICKACTIVE);
    source.pointerEvent(motion(10, 10, 0.9));  // the first position: no movement yet
    source.keyEvent(key(XK_Escape, true, 1.0));
    source.pointerEvent(motion(13, 8, 1.1));
    source.pointerEvent(PointerEvent{PointerEvent::BUTTON_DOWN, 13, 8, 800, 600, 0, 0, tickAt(1.2)});
    source.pointerEvent(PointerEvent{PointerEvent::WHEEL, 13, 8, 800, 600, 0, -120, tickAt(1.3)});
    source.keyEvent(key(XK_Escape, false, 1.5));
    driver->update();

    std::vector<InputEvent> esc = drain(keyObject("esc"));
    ASSERT_EQ(esc.size(), 2u);
    EXPECT_FLOAT_EQ(esc[0].value, 1.0f);
    EXPECT_FLOAT_EQ(esc[0].time, 1.0f);
    EXPECT_FLOAT_EQ(esc[1].value, -1.0f);
    EXPECT_FLOAT_EQ(esc[1].time, 1.5f);
    std::vector<InputEvent> x = drain(mouseObject("x-axis"));
    ASSERT_EQ(x.size(), 1u);
    EXPECT_FLOAT_EQ(x[0].value, 3.0f / 1024.0f);
    EXPECT_FLOAT_EQ(x[0].time, 1.1f);
    std::vector<InputEvent> y = drain(mouseObject("y-axis"));
    ASSERT_EQ(y.size(), 1u);
    EXPECT_FLOAT_EQ(y[0].value, -2.0f / 1024.0f);
    std::vector<InputEvent> wheel = drain(mouseObject("wheel"));
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_FLOAT_EQ(wheel[0].value, -120.0f / 1024.0f);
    std::vector<InputEvent> button = drain(mouseObject("button 0"));
    ASSERT_EQ(button.size(), 1u);
    EXPECT_FLOAT_EQ(button[0].value, 1.0f);
    EXPECT_FLOAT_EQ(button[0].time, 1.2f);
}

// Ten polls of 30 events make 300 in all, and the ring keeps the last 255, so the oldest kept is
// event 300 - 255 = 45.
TEST_F(Dx5Input, MoreThanOneReadAndTheNewest255Events) {
    activate();
    // 300 events in batches of 30 between polls: each poll reads them all,
    // and the ring keeps the newest 255.
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 15; ++i) {
            double t = (batch * 15 + i) * 0.01;
            source.keyEvent(key(XK_Return, true, t));
            source.keyEvent(key(XK_Return, false, t + 0.005));
        }
        driver->update();
    }
    std::vector<InputEvent> enter = drain(keyObject("enter"));
    ASSERT_EQ(enter.size(), 255u);
    // Event 45 (a release, of press 22) is the oldest kept.
    EXPECT_FLOAT_EQ(enter[0].value, -1.0f);
    // Events alternate between press and release, so event 45 = 2 * 22 + 1 is the release of press
    // 22, at 22 * 0.01 + 0.005 = 0.225 s.
    EXPECT_NEAR(enter[0].time, 0.225f, 0.0005f);
    EXPECT_FLOAT_EQ(enter.back().value, -1.0f);
}

// Forty events arrive before a single poll, and the source keeps only the first 32. The last of
// those, event 31, is the release of press 15, at 1.5 + 0.05 = 1.55 s.
TEST_F(Dx5Input, FullBufferKeepsTheOldest32) {
    activate();
    for (int i = 0; i < 20; ++i) {
        source.keyEvent(key(XK_a, true, i * 0.1));
        source.keyEvent(key(XK_a, false, i * 0.1 + 0.05));
    }
    driver->update();
    std::vector<InputEvent> a = drain(keyObject("a"));
    ASSERT_EQ(a.size(), 32u);
    EXPECT_FLOAT_EQ(a[0].time, 0.0f);
    EXPECT_NEAR(a[31].time, 1.55f, 0.0005f);
}

// Losing focus adds a release at the focus-change time (2.0 s) for the held key and stops the
// device, so the real release at 2.5 s is lost. The first read after that reports DIERR_INPUTLOST
// and later reads report DIERR_NOTACQUIRED. Activating again resumes input.
TEST_F(Dx5Input, LostFocusReleasesHeldKeysAndStops) {
    activate();
    source.keyEvent(key(XK_Control_L, true, 1.0));
    source.focusChanged(false, tickAt(2.0));
    source.keyEvent(key(XK_Control_L, false, 2.5));  // the device has stopped
    driver->update();
    std::vector<InputEvent> ctrl = drain(keyObject("left ctrl"));
    ASSERT_EQ(ctrl.size(), 2u);
    EXPECT_FLOAT_EQ(ctrl[1].value, -1.0f);
    EXPECT_FLOAT_EQ(ctrl[1].time, 2.0f);

    auto* keyboard = static_cast<DX5InputDevice*>(driver->getDevice("keyboard"));
    DeviceObjectData records[4];
    uint32_t count = 4;
    EXPECT_EQ(keyboard->getDirectInputDevice()->getDeviceData(records, &count, 0), DIERR_INPUTLOST);
    count = 4;
    EXPECT_EQ(keyboard->getDirectInputDevice()->getDeviceData(records, &count, 0), DIERR_NOTACQUIRED);
    driver->update();  // silent

    activate();
    source.keyEvent(key(XK_Control_L, true, 3.0));
    driver->update();
    EXPECT_EQ(keyObject("left ctrl")->getEventCount(), 1u);
}

// Deactivation unacquires the keyboard, so the F9 press that comes after it is never recorded.
TEST_F(Dx5Input, DeactivationUnacquires) {
    activate();
    source.keyEvent(key(XK_F5, true, 1.0));
    activate(DX5InputDriver::WA_INACTIVE);
    source.keyEvent(key(XK_F9, true, 1.2));
    driver->update();
    // The press, then the release that unacquiring buffers for the held key.
    std::vector<InputEvent> f5 = drain(keyObject("f5"));
    ASSERT_EQ(f5.size(), 2u);
    EXPECT_FLOAT_EQ(f5[1].value, -1.0f);
    EXPECT_EQ(keyObject("f9")->getEventCount(), 0u);
    auto* keyboard = static_cast<DX5InputDevice*>(driver->getDevice("keyboard"));
    uint32_t count = 4;
    DeviceObjectData records[4];
    EXPECT_EQ(keyboard->getDirectInputDevice()->getDeviceData(records, &count, 0), DIERR_NOTACQUIRED);
}

// A backspace (8) removes the last character and does nothing on empty text. In these cases tab,
// 200 and 0x161 are dropped, while letters, '~' and ' ' are kept.
TEST_F(Dx5Input, TypedTextEditing) {
    for (uint32_t c : {uint32_t('a'), uint32_t('b'), 8u, uint32_t('c')}) {
        type(c);
    }
    EXPECT_EQ(driver->getText(), "ac");
    driver->setText("");
    type(8);  // on an empty text
    type('\t');
    type(200);
    type(0x161);  // beyond one byte: not taken for its low byte 'a'
    type('~');
    type(' ');
    EXPECT_EQ(driver->getText(), "~ ");
    // Characters the window thread hands to the source directly count too.
    source.characterTyped('x');
    driver->update();
    EXPECT_EQ(driver->getText(), "~ x");
    driver->setText("name");
    EXPECT_EQ(driver->getText(), "name");
}

// While the fixture's driver exists, building a second one throws, and getInstance still returns
// the first. After shutdown the device list is empty and activation does nothing.
TEST_F(Dx5Input, OneDriverAtATimeAndShutdown) {
    try {
        DX5InputDriver second(source);
        ADD_FAILURE();
    } catch (const InitializationException& e) {
        EXPECT_EQ(e.getMessage(), "static instance already exists");
    }
    EXPECT_EQ(DX5InputDriver::getInstance(), driver.get());
    activate();
    auto* keyboard = static_cast<DX5InputDevice*>(driver->getDevice("keyboard"));
    std::shared_ptr<DirectInputDevice> device;
    // A device created straight from the source does not replace the keyboard's own device.
    source.createDevice(DirectInput::KEYBOARD_GUID, &device);  // only to check the driver's stays apart
    EXPECT_NE(keyboard->getDirectInputDevice(), nullptr);
    driver->shutdown();
    EXPECT_TRUE(driver->getDevices().empty());
    activate();  // no devices left: nothing happens
}

// Events from a second thread may overflow the buffer and be dropped, so the test does not count
// them. It checks only that the times never go backwards and that every value is 120/1024.
TEST_F(Dx5Input, FedFromAnotherThreadWhilePolled) {
    activate();
    std::atomic<bool> done{false};
    std::thread window([&] {
        for (int i = 0; i < 2000; ++i) {
            source.pointerEvent(PointerEvent{PointerEvent::WHEEL, 0, 0, 800, 600, 0, 120, tickAt(i * 0.001)});
        }
        done = true;
    });
    std::vector<InputEvent> wheel;
    IInputObject* object = mouseObject("wheel");
    while (!done) {
        driver->update();
        for (const InputEvent& e : drain(object)) {
            wheel.push_back(e);
        }
    }
    window.join();
    // This last update, after join, collects whatever was buffered after the loop's final poll.
    driver->update();
    for (const InputEvent& e : drain(object)) {
        wheel.push_back(e);
    }
    ASSERT_FALSE(wheel.empty());
    for (size_t i = 1; i < wheel.size(); ++i) {
        EXPECT_LE(wheel[i - 1].time, wheel[i].time);
        EXPECT_FLOAT_EQ(wheel[i].value, 120.0f / 1024.0f);
    }
}
