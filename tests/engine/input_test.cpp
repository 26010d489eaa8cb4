/*
 * Tests the input ring buffer, the thread-fed BufferedInputObject and lookup of devices and
 * objects by name. The ring holds at most capacity minus one events and drops the oldest when
 * full, and pop on an empty ring throws. BufferedInputObject is filled from a second thread and
 * read on the test thread after join. A small mouse-like device checks findInputObject,
 * findInputDevice and clearAllEvents.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/cpp/input.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::input;

TEST(RingBuffer, HoldsCapacityMinusOneAndDropsTheOldest) {
    struct Case {
        int pushed;
        uint32_t count;
        float firstPopped;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {255, 255, 1}, {256, 255, 2}, {300, 255, 46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushed);
        RingBuffer<InputEvent> ring(256);
        for (int i = 1; i <= c.pushed; ++i) {
            ring.push(InputEvent{float(i), float(i)});
        }
        EXPECT_EQ(ring.count(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(ring.pop().time, c.firstPopped);
            EXPECT_EQ(ring.count(), c.count - 1);
        }
    }
}

TEST(RingBuffer, EmptyPopThrowsAndClearEmpties) {
    RingBuffer<InputEvent> ring(256);
    EXPECT_THROW(ring.pop(), ArrayIndexOutOfBoundsException);
    // push() with no argument returns the new slot to fill.
    ring.push() = InputEvent{1, 1};
    ring.push() = InputEvent{2, -1};
    // Wrap around several times; the order stays.
    for (int i = 0; i < 1000; ++i) {
        ring.push(InputEvent{float(i + 3), 0});
        ring.pop();
    }
    EXPECT_EQ(ring.count(), 2u);
    // The 1000 pairs push 3 to 1002 and pop 1000 events in order, leaving 1001 and 1002.
    EXPECT_EQ(ring.pop().time, 1001.0f);
    ring.clear();
    EXPECT_EQ(ring.count(), 0u);
    EXPECT_THROW(ring.pop(), ArrayIndexOutOfBoundsException);
}

TEST(BufferedInputObject, QueuesFromAnotherThread) {
    ref<BufferedInputObject> button(new BufferedInputObject(INPUT_BUTTON_0, IInputObject::BUTTON, nullptr));
    EXPECT_EQ(button->getName(), "button 0");
    EXPECT_EQ(button->popEvent(), nullptr);
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) {
            button->queueEvent(float(i), i % 2 ? -1.0f : 1.0f);
        }
    });
    // join comes before any read, so all 100 events are queued when counted.
    producer.join();
    EXPECT_EQ(button->getEventCount(), 100u);
    InputEvent* e = button->popEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->time, 0.0f);
    // Even indices were queued with value 1 and odd ones with -1, so event 0 carries 1.
    EXPECT_EQ(e->value, 1.0f);
    button->clearEvents();
    EXPECT_EQ(button->getEventCount(), 0u);
}

TEST(InputNames, DevicesAndObjects) {
    struct Device : public IInputDevice, public SimpleIObject {
        Device() {
            objects.push_back(new BufferedInputObject(INPUT_X_AXIS, IInputObject::AXIS, this));
            objects.push_back(new BufferedInputObject(INPUT_BUTTON_1, IInputObject::BUTTON, this));
        }
        const std::string& getName() override { return INPUT_MOUSE; }
        int getType() override { return POINTER; }
        const InputObjectList& getObjects() override { return objects; }
        IInputObject* getObject(const std::string& name) override { return findInputObject(objects, name); }
        InputObjectList objects;
    };
    ref<Device> mouse(new Device());
    EXPECT_EQ(mouse->getObject("x-axis")->getType(), IInputObject::AXIS);
    EXPECT_EQ(mouse->getObject("button 1")->getDevice(), mouse.get());
    try {
        mouse->getObject("button 7");
        FAIL();
    } catch (const KeyException& e) {
        // The unknown name comes back as the exception message.
        EXPECT_EQ(e.getMessage(), "button 7");
    }
    checked_cast<BufferedInputObject>(mouse->objects[0])->queueEvent(1, 0.5f);
    // clearAllEvents empties the queue of each object on the device.
    mouse->clearAllEvents();
    EXPECT_EQ(mouse->objects[0]->getEventCount(), 0u);
    InputDeviceList devices{mouse};
    // Devices are found by the name that getName returns.
    EXPECT_EQ(findInputDevice(devices, "mouse"), mouse.get());
    EXPECT_THROW(findInputDevice(devices, INPUT_KEYBOARD), KeyException);
}
