/*
 * Tests ScriptedInputDriver, which exposes a "keyboard" and a "mouse" device whose objects are
 * found by name, including key aliases. feed() queues an event on an object at once, while
 * schedule() holds the event until update() sees the engine time reach it. reset() drops both
 * kinds, and type() and setText() edit a text buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cpp/engine_util/scripted_input.h"
#include "tests/engine/fake_engine.h"

using namespace tovak;
using namespace tovak::engine::input;

// An unknown device throws KeyException carrying the requested name. Aliases resolve to the same
// object. findKeyNameAliases returns the other names of a key, and is empty when there are none.
TEST(ScriptedInput, DevicesWithTheGamesNames) {
    ref<ScriptedInputDriver> driver(new ScriptedInputDriver());
    IInputDevice* keyboard = driver->getDevice("keyboard");
    EXPECT_EQ(keyboard->getType(), IInputDevice::KEYBOARD);
    for (const char* key : {"enter", "num enter", "space", "left ctrl", "w", "a", "d", "up arrow", "left arrow",
                            "right arrow", "esc", "pause", "p", "r", "f5", "f9"}) {
        EXPECT_EQ(keyboard->getObject(key)->getType(), IInputObject::BUTTON) << key;
        EXPECT_EQ(keyboard->getObject(key)->getDevice(), keyboard);
    }
    IInputDevice* mouse = driver->getDevice("mouse");
    EXPECT_EQ(mouse->getType(), IInputDevice::POINTER);
    EXPECT_EQ(mouse->getObject("x-axis")->getType(), IInputObject::AXIS);
    try {
        driver->getDevice("joystick");
        ADD_FAILURE();
    } catch (const KeyException& e) {
        EXPECT_EQ(e.getMessage(), "joystick");
    }
    // The keyboard knows the other names of its keys; the pointer does not.
    EXPECT_EQ(keyboard->getObject("escape"), keyboard->getObject("esc"));
    EXPECT_EQ(keyboard->getObject("numpad 7"), keyboard->getObject("num 7"));
    EXPECT_EQ(findKeyNameAliases("numpad enter"), std::vector<std::string>{"num enter"});
    EXPECT_TRUE(findKeyNameAliases("space").empty());
    EXPECT_THROW(makeScriptedPointer()->getObject("escape"), KeyException);
}

// esc is fed, so its event is queued before any update and keeps time 0.5. Scheduled events are
// released at the first update whose engine time is at or past theirs: at 1.0 both events due at
// 1.0 are released, and the one at 2.0 stays scheduled. An unknown key fails when schedule is
// called.
TEST(ScriptedInput, FedEventsAndScheduledEventsByEngineTime) {
    vantrel_test::FakeEngine engine;
    ref<ScriptedInputDriver> driver(new ScriptedInputDriver());
    driver->feed("keyboard", "esc", 0.5f, 1.0f);
    driver->schedule("keyboard", "enter", 2.0f, 1.0f);
    driver->schedule("keyboard", "enter", 1.0f, -1.0f);
    driver->schedule("mouse", "button 0", 1.0f, 1.0f);
    EXPECT_THROW(driver->schedule("keyboard", "no such key", 1.0f, 1.0f), KeyException);
    IInputObject* esc = driver->getDevice("keyboard")->getObject("esc");
    IInputObject* enter = driver->getDevice("keyboard")->getObject("enter");
    ASSERT_EQ(esc->getEventCount(), 1u);
    EXPECT_FLOAT_EQ(esc->popEvent()->time, 0.5f);

    engine.time = 0.9;
    driver->update();
    EXPECT_EQ(enter->getEventCount(), 0u);
    engine.time = 1.0;
    driver->update();
    ASSERT_EQ(enter->getEventCount(), 1u);
    EXPECT_FLOAT_EQ(enter->popEvent()->value, -1.0f);
    EXPECT_EQ(driver->getDevice("mouse")->getObject("button 0")->getEventCount(), 1u);
    EXPECT_EQ(driver->getScheduledCount(), 1u);
    engine.time = 3.0;
    driver->update();
    // At 3.0 the released event carries its scheduled time of 2.0, not the engine time, and it is
    // the only event left on enter.
    InputEvent* e = enter->popEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->time, 2.0f);
    EXPECT_EQ(enter->popEvent(), nullptr);
}

// Both the fed event and the scheduled one are gone after reset.
TEST(ScriptedInput, ResetDropsEverything) {
    ref<ScriptedInputDriver> driver(new ScriptedInputDriver());
    driver->feed("mouse", "x-axis", 0.1f, 0.5f);
    driver->schedule("mouse", "x-axis", 5.0f, 0.5f);
    driver->reset();
    EXPECT_EQ(driver->getScheduledCount(), 0u);
    EXPECT_EQ(driver->getDevice("mouse")->getObject("x-axis")->getEventCount(), 0u);
}

// A backspace removes the previous character, so "ab\bc" gives "ac". The second call is expected
// to leave nothing. setText replaces the buffer, and type() then appends to it.
TEST(ScriptedInput, TypedText) {
    ref<ScriptedInputDriver> driver(new ScriptedInputDriver());
    driver->type("ab\bc");
    EXPECT_EQ(driver->getText(), "ac");
    driver->type("\t\x80\b\b\b");
    EXPECT_EQ(driver->getText(), "");
    driver->setText("name");
    driver->type("!");
    EXPECT_EQ(driver->getText(), "name!");
}
