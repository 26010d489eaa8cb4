/*
 * Implements the pointer device that window messages feed. It holds six buffered input objects,
 * three axes and then three buttons. Each object stores its current value atomically and queues a
 * timestamped event when the value changes or the set is forced. Pixel positions are mapped into
 * pointer coordinates before they are set, and handlePointerEvent applies the same rules the
 * window display applies to messages.
 */
#include "engine/cpp/win32/wgl_video/window_system_pointer.h"

#include "platform/sys/clock.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::engine::video {

using namespace input;

WindowInputObject::WindowInputObject(IInputDevice* device, const std::string& name, int type)
    : BufferedInputObject(name, type, device), mValue(INITIAL_VALUE) {}

WindowInputObject::~WindowInputObject() {}

void WindowInputObject::setValue(float value, bool force) { setValue(value, force, platform::sys::tickCount()); }

// The event time is seconds since g_tickCountStart. The unsigned difference also holds across a
// tick-count wraparound: tick 5000 with start 3000 gives 2.0 s.
void WindowInputObject::setValue(float value, bool force, uint32_t tick) {
    float current = mValue.load();
    // != is true for a NaN on either side.
    if (force || value != current) {
        queueEvent(float(uint32_t(tick - g_tickCountStart)) * 0.001f, value);
    }
    mValue.store(value);
}

WindowSystemPointer::WindowSystemPointer() : mName("System Pointer") {
    // This order fixes the indices: 0 to 2 are axes and 3 to 5 are buttons. getWindowObject
    // callers, setButton and the display's listener all depend on it.
    const std::string* names[] = {&INPUT_X_AXIS,   &INPUT_Y_AXIS,   &INPUT_Z_AXIS,
                                  &INPUT_BUTTON_0, &INPUT_BUTTON_1, &INPUT_BUTTON_2};
    for (int i = 0; i < 6; ++i) {
        int type = i < 3 ? IInputObject::AXIS : IInputObject::BUTTON;
        mObjects.push_back(ref<IInputObject>(new WindowInputObject(this, *names[i], type)));
    }
}

WindowSystemPointer::~WindowSystemPointer() {}

IInputObject* WindowSystemPointer::getObject(const std::string& name) { return findInputObject(mObjects, name); }

// Returns null outside 0 to 5; every caller in this file passes an index in range.
WindowInputObject* WindowSystemPointer::getWindowObject(int index) const {
    if (index < 0 || index >= int(mObjects.size())) {
        return nullptr;
    }
    return static_cast<WindowInputObject*>(mObjects[size_t(index)].get());
}

void WindowSystemPointer::setAxis(int index, float value, bool force) {
    if (index >= 0 && index <= 2) {
        getWindowObject(index)->setValue(value, force);
    }
}

void WindowSystemPointer::setButton(int index, float value, bool force) {
    if (index >= 0 && index <= 2) {
        getWindowObject(index + 3)->setValue(value, force);
    }
}

namespace {
// Example: with width 640, px 639 gives 1.0 and px 700 is lowered to 1.0. A negative px is not
// raised and gives a negative ratio.
float ratio(int pixel, int size) {
    if (size <= 1) {
        return 0.0f;
    }
    float r = float(pixel) / float(size - 1);
    return r > 1.0f ? 1.0f : r;
}
}  // namespace

// With width 640, px 0 gives -4/3, px 639 gives 4/3 and px 319.5 would give 0.
float WindowSystemPointer::mapX(int px, int width) { return ratio(px, width) * 1.3333334f * 2.0f - 1.3333334f; }

float WindowSystemPointer::mapY(int py, int height) { return 1.0f - 2.0f * ratio(py, height); }

void WindowSystemPointer::setPosition(int px, int py, int width, int height) {
    setPosition(px, py, width, height, platform::sys::tickCount());
}

void WindowSystemPointer::setPosition(int px, int py, int width, int height, uint32_t tick) {
    getWindowObject(0)->setValue(mapX(px, width), true, tick);
    getWindowObject(1)->setValue(mapY(py, height), true, tick);
}

void WindowSystemPointer::handlePointerEvent(const platform::input::PointerEvent& event) {
    using platform::input::PointerEvent;
    switch (event.kind) {
        case PointerEvent::MOTION:
            setPosition(event.x, event.y, event.width, event.height, event.tick);
            for (int b = 0; b < 3; ++b) {
                getWindowObject(b + 3)->setValue((event.buttons >> b) & 1 ? 1.0f : -1.0f, false, event.tick);
            }
            break;
        case PointerEvent::BUTTON_DOWN:
        case PointerEvent::BUTTON_UP:
            setPosition(event.x, event.y, event.width, event.height, event.tick);
            if (event.button >= 0 && event.button <= 2) {
                getWindowObject(event.button + 3)
                    ->setValue(event.kind == PointerEvent::BUTTON_DOWN ? 1.0f : -1.0f, true, event.tick);
            }
            break;
        // A wheel event leaves the position axes untouched.
        case PointerEvent::WHEEL:
            getWindowObject(2)->setValue(float(event.wheelDelta), true, event.tick);
            break;
    }
}

}  // namespace tovak::engine::video
