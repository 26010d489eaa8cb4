/*
 * Exercises WindowSystemPointer, an input device of three axes and three buttons whose objects
 * queue timestamped events that callers pop one at a time. The tests check its object names, the
 * mapping of client pixels to a 4:3 range, when a change queues an event and when force is needed,
 * the queue limit, and handlePointerEvent, which turns one window-system pointer event into axis
 * and button updates. In the last test a second thread fills the x axis while the main thread
 * drains it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/cpp/win32/wgl_video/window_system_pointer.h"
#include "platform/sys/clock.h"
#include "tlib0/cpp/win32/win32_time.h"

using namespace tovak;
using namespace tovak::engine::input;
using tovak::engine::video::WindowSystemPointer;

namespace {

// Pops until popEvent returns null and keeps copies, so each call empties the object's queue.
std::vector<InputEvent> drain(IInputObject* object) {
    std::vector<InputEvent> events;
    while (InputEvent* e = object->popEvent()) {
        events.push_back(*e);
    }
    return events;
}

}  // namespace

TEST(WindowPointer, DeviceAndObjects) {
    ref<WindowSystemPointer> pointer(new WindowSystemPointer());
    EXPECT_EQ(pointer->getName(), "System Pointer");
    EXPECT_EQ(pointer->getType(), IInputDevice::POINTER);
    const InputObjectList& objects = pointer->getObjects();
    // Axes come before buttons; the type check below relies on that order.
    ASSERT_EQ(objects.size(), 6u);
    const char* names[] = {"x-axis", "y-axis", "z-axis", "button 0", "button 1", "button 2"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(objects[i]->getName(), names[i]);
        EXPECT_EQ(objects[i]->getType(), i < 3 ? IInputObject::AXIS : IInputObject::BUTTON);
        EXPECT_EQ(objects[i]->getDevice(), pointer.get());
        EXPECT_EQ(pointer->getObject(names[i]), objects[i].get());
    }
    // Key-name aliases serve the keyboards only.
    try {
        // Asking for a key name the pointer lacks throws, with the name as the message.
        pointer->getObject("escape");
        ADD_FAILURE();
    } catch (const KeyException& e) {
        EXPECT_EQ(e.getMessage(), "escape");
    }
}

TEST(WindowPointer, MappingAtTheCorners) {
    struct Case {
        int px, py, width, height;
        float x, y;
    } cases[] = {
        {0, 0, 800, 600, -4.0f / 3.0f, 1.0f},      // top left
        {799, 0, 800, 600, 4.0f / 3.0f, 1.0f},     // top right
        {0, 599, 800, 600, -4.0f / 3.0f, -1.0f},   // bottom left
        {799, 599, 800, 600, 4.0f / 3.0f, -1.0f},  // bottom right
        {400, 300, 801, 601, 0.0f, 0.0f},          // centre
        {2000, 900, 800, 600, 4.0f / 3.0f, -1.0f}, // beyond: limited to the edge
        {0, 0, 1, 1, -4.0f / 3.0f, 1.0f},          // a one-pixel client area
        {599, 0, 600, 600, 4.0f / 3.0f, 1.0f},     // 4/3 whatever the shape
    };
    // Worked case: pixel 400 of width 801 lies halfway across, so mapX gives 0, and the same holds
    // for mapY at 300 of 601; pixel 0 of 600 still gives -4/3, so the range does not follow the
    // window's shape.
    for (const Case& c : cases) {
        EXPECT_NEAR(WindowSystemPointer::mapX(c.px, c.width), c.x, 1e-6) << c.px << "," << c.py;
        EXPECT_NEAR(WindowSystemPointer::mapY(c.py, c.height), c.y, 1e-6) << c.px << "," << c.py;
    }
    // No lower bound: left of the window (a held button keeps the pointer).
    EXPECT_LT(WindowSystemPointer::mapX(-40, 800), -4.0f / 3.0f);
    // mapY is flipped: row 0 maps to +1, so a row above the window gives more than +1.
    EXPECT_GT(WindowSystemPointer::mapY(-40, 600), 1.0f);
}

TEST(WindowPointer, ChangesQueueEventsForcedOrNot) {
    ref<WindowSystemPointer> pointer(new WindowSystemPointer());
    IInputObject* x = pointer->getObject("x-axis");
    IInputObject* y = pointer->getObject("y-axis");
    IInputObject* left = pointer->getObject("button 0");
    // Event times are seconds since g_tickCountStart, so the first event is stamped no earlier
    // than this.
    float before = float(uint32_t(platform::sys::tickCount() - g_tickCountStart)) * 0.001f;

    // The first message queues both axes; the same position again, forced
    // as the display does for every message with a position, too.
    pointer->setPosition(0, 0, 800, 600);
    // Forced, so the repeated position still queues: two x and two y events.
    pointer->setPosition(0, 0, 800, 600);
    // Moves report the button states without force: no event while the
    // state stays; the button's own messages force.
    pointer->setButton(0, -1.0f, false);  // the first value: queued
    // Unforced and unchanged from -1, so nothing is queued.
    pointer->setButton(0, -1.0f, false);
    pointer->setButton(0, 1.0f, true);
    // Unforced and equal to the forced 1 before it: no event, which leaves three for button 0.
    pointer->setButton(0, 1.0f, false);
    pointer->setButton(0, -1.0f, true);
    pointer->setAxis(2, 120.0f, true);
    pointer->setAxis(2, 120.0f, true);
    // Index 5 is beyond the three axes and index 3 beyond the three buttons; neither queues
    // anywhere.
    pointer->setAxis(5, 1.0f, true);  // no such axis: ignored
    pointer->setButton(3, 1.0f, true);

    std::vector<InputEvent> xs = drain(x);
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_FLOAT_EQ(xs[0].value, -4.0f / 3.0f);
    EXPECT_GE(xs[0].time, before);
    EXPECT_LE(xs[0].time, xs[1].time);
    EXPECT_EQ(drain(y).size(), 2u);
    std::vector<InputEvent> buttons = drain(left);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_FLOAT_EQ(buttons[0].value, -1.0f);
    EXPECT_FLOAT_EQ(buttons[1].value, 1.0f);
    EXPECT_FLOAT_EQ(buttons[2].value, -1.0f);
    std::vector<InputEvent> wheel = drain(pointer->getObject("z-axis"));
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_FLOAT_EQ(wheel[1].value, 120.0f);
    EXPECT_EQ(pointer->getObject("button 1")->getEventCount(), 0u);
    EXPECT_EQ(pointer->getObject("button 2")->getEventCount(), 0u);

    // A NaN always differs, also from itself.
    pointer->setAxis(0, std::numeric_limits<float>::quiet_NaN(), false);
    // Each unforced NaN compares unequal to the stored value, so both queue after the earlier
    // drain emptied the axis.
    pointer->setAxis(0, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(x->getEventCount(), 2u);
}

TEST(WindowPointer, KeepsTheNewest255) {
    ref<WindowSystemPointer> pointer(new WindowSystemPointer());
    for (int i = 0; i < 300; ++i) {
        // Unforced but always changing, so all 300 try to queue.
        pointer->setAxis(0, float(i), false);
    }
    std::vector<InputEvent> xs = drain(pointer->getObject("x-axis"));
    ASSERT_EQ(xs.size(), 255u);
    // The 45 oldest of the 300 are dropped, leaving values 45 to 299.
    EXPECT_FLOAT_EQ(xs[0].value, 45.0f);
    EXPECT_FLOAT_EQ(xs.back().value, 299.0f);
    pointer->setAxis(0, 1.0f, true);
    pointer->clearAllEvents();
    EXPECT_EQ(pointer->getObject("x-axis")->getEventCount(), 0u);
}

TEST(WindowPointer, PointerEventsAsTheDisplayHandlesThem) {
    using platform::input::PointerEvent;
    ref<WindowSystemPointer> pointer(new WindowSystemPointer());
    // Two seconds past the start, so the first events are stamped 2.0 and the one at 30 ms 2.03.
    uint32_t t0 = g_tickCountStart + 2000;
    auto event = [&](PointerEvent::Kind kind, int x, int y, int button, int wheel, uint32_t buttons, int ms) {
        // The pixel position, the 800 by 600 client size, the button, the wheel step and the time
        // in ms; buttons holds the mask of held buttons.
        PointerEvent e{kind, x, y, 800, 600, button, wheel, t0 + uint32_t(ms)};
        e.buttons = buttons;
        pointer->handlePointerEvent(e);
    };
    event(PointerEvent::MOTION, 799, 0, 0, 0, 0, 0);              // top right, nothing held
    event(PointerEvent::BUTTON_DOWN, 0, 599, 0, 0, 1, 10);        // left down at the bottom left
    event(PointerEvent::MOTION, 0, 599, 0, 0, 1, 20);             // held: no new button event
    // The mask drops to zero with no BUTTON_UP; the move still turns button 0 back to -1.
    event(PointerEvent::MOTION, 0, 599, 0, 0, 0, 30);             // released without its message
    event(PointerEvent::WHEEL, 400, 300, 0, 120, 0, 40);
    event(PointerEvent::WHEEL, 400, 300, 0, 120, 0, 50);

    std::vector<InputEvent> xs = drain(pointer->getObject("x-axis"));
    ASSERT_EQ(xs.size(), 4u);  // the wheel does not move the position
    EXPECT_NEAR(xs[0].value, 4.0f / 3.0f, 1e-6);
    EXPECT_NEAR(xs[1].value, -4.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(xs[0].time, 2.0f);
    EXPECT_FLOAT_EQ(xs[3].time, 2.03f);
    std::vector<InputEvent> ys = drain(pointer->getObject("y-axis"));
    ASSERT_EQ(ys.size(), 4u);
    EXPECT_FLOAT_EQ(ys[0].value, 1.0f);
    EXPECT_FLOAT_EQ(ys[1].value, -1.0f);
    std::vector<InputEvent> left = drain(pointer->getObject("button 0"));
    ASSERT_EQ(left.size(), 3u);  // -1 (first motion), 1 (down), -1 (state changed on a move)
    EXPECT_FLOAT_EQ(left[0].value, -1.0f);
    EXPECT_FLOAT_EQ(left[1].value, 1.0f);
    EXPECT_FLOAT_EQ(left[1].time, 2.01f);
    EXPECT_FLOAT_EQ(left[2].value, -1.0f);
    // Every motion reports button 1 unforced as -1, so only its first report queues.
    EXPECT_EQ(pointer->getObject("button 1")->getEventCount(), 1u);  // its first value only
    std::vector<InputEvent> wheel = drain(pointer->getObject("z-axis"));
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_FLOAT_EQ(wheel[0].value, 120.0f);
    EXPECT_FLOAT_EQ(wheel[1].value, 120.0f);
}

TEST(WindowPointer, FilledOnTheWindowThreadReadOnTheMainThread) {
    ref<WindowSystemPointer> pointer(new WindowSystemPointer());
    IInputObject* x = pointer->getObject("x-axis");
    std::atomic<bool> done{false};
    std::thread window([&] {
        // Unforced rising values, each different, so every one attempts to queue while the main
        // thread pops.
        for (int i = 0; i < 5000; ++i) {
            pointer->setAxis(0, float(i), false);
        }
        done = true;
    });
    std::vector<float> values;
    // Drains during the writes; the drain after join collects whatever remained.
    while (!done) {
        while (InputEvent* e = x->popEvent()) {
            values.push_back(e->value);
        }
    }
    window.join();
    while (InputEvent* e = x->popEvent()) {
        values.push_back(e->value);
    }
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back(), 4999.0f);
    for (size_t i = 1; i < values.size(); ++i) {
        // Strictly rising values show that events were dropped only from the old end and never
        // reordered or repeated.
        EXPECT_LT(values[i - 1], values[i]);  // oldest dropped, order kept
    }
}
