#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/cpp/win32/wgl_video/window_system_pointer.h"
#include "platform/sys/clock.h"
#include "tlib0/cpp/win32/win32_time.h"

using namespace tovak;
using namespace tovak::engine::input;
using tovak::engine::video::WindowSystemPointer;

namespace {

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
    for (const Case& c : cases) {
        EXPECT_NEAR(WindowSystemPointer::mapX(c.px, c.width), c.x, 1e-6) << c.px << "," << c.py;
        EXPECT_NEAR(WindowSystemPointer::mapY(c.py, c.height), c.y, 1e-6) << c.px << "," << c.py;
    }
    // No lower bound: left of the window (a held button keeps the pointer).
    EXPECT_LT(WindowSystemPointer::mapX(-40, 800), -4.0f / 3.0f);
    EXPECT_GT(WindowSystemPointer::mapY(-40, 600), 1.0f);
}

TEST(WindowPointer, ChangesQueueEventsForcedOrNot) {
    ref<WindowSystemPointer> pointer(new WindowSystemPointer());
    IInputObject* x = pointer->getObject("x-axis");
    IInputObject* y = pointer->getObject("y-axis");
    IInputObject* left = pointer->getObject("button 0");
    float before = float(uint32_t(platform::sys::tickCount() - g_tickCountStart)) * 0.001f;

    // The first message queues both axes; the same position again, forced
    // as the display does for every message with a position, too.
    pointer->setPosition(0, 0, 800, 600);
    pointer->setPosition(0, 0, 800, 600);
    // Moves report the button states without force: no event while the
    // state stays; the button's own messages force.
    pointer->setButton(0, -1.0f, false);  // the first value: queued
    pointer->setButton(0, -1.0f, false);
    pointer->setButton(0, 1.0f, true);
    pointer->setButton(0, 1.0f, false);
    pointer->setButton(0, -1.0f, true);
    pointer->setAxis(2, 120.0f, true);
    pointer->setAxis(2, 120.0f, true);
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
    pointer->setAxis(0, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(x->getEventCount(), 2u);
}

TEST(WindowPointer, KeepsTheNewest255) {
    ref<WindowSystemPointer> pointer(new WindowSystemPointer());
    for (int i = 0; i < 300; ++i) {
        pointer->setAxis(0, float(i), false);
    }
    std::vector<InputEvent> xs = drain(pointer->getObject("x-axis"));
    ASSERT_EQ(xs.size(), 255u);
    EXPECT_FLOAT_EQ(xs[0].value, 45.0f);
    EXPECT_FLOAT_EQ(xs.back().value, 299.0f);
    pointer->setAxis(0, 1.0f, true);
    pointer->clearAllEvents();
    EXPECT_EQ(pointer->getObject("x-axis")->getEventCount(), 0u);
}
