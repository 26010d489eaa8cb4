#include "engine/cpp/win32/wgl_video/window_system_pointer.h"

#include "platform/sys/clock.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::engine::video {

using namespace input;

WindowInputObject::WindowInputObject(IInputDevice* device, const std::string& name, int type)
    : BufferedInputObject(name, type, device), mValue(INITIAL_VALUE) {}

WindowInputObject::~WindowInputObject() {}

void WindowInputObject::setValue(float value, bool force) {
    float current = mValue.load();
    // != is true for a NaN on either side.
    if (force || value != current) {
        float time = float(uint32_t(platform::sys::tickCount() - g_tickCountStart)) * 0.001f;
        queueEvent(time, value);
    }
    mValue.store(value);
}

WindowSystemPointer::WindowSystemPointer() : mName("System Pointer") {
    const std::string* names[] = {&INPUT_X_AXIS,   &INPUT_Y_AXIS,   &INPUT_Z_AXIS,
                                  &INPUT_BUTTON_0, &INPUT_BUTTON_1, &INPUT_BUTTON_2};
    for (int i = 0; i < 6; ++i) {
        int type = i < 3 ? IInputObject::AXIS : IInputObject::BUTTON;
        mObjects.push_back(ref<IInputObject>(new WindowInputObject(this, *names[i], type)));
    }
}

WindowSystemPointer::~WindowSystemPointer() {}

IInputObject* WindowSystemPointer::getObject(const std::string& name) { return findInputObject(mObjects, name); }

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
float ratio(int pixel, int size) {
    if (size <= 1) {
        return 0.0f;
    }
    float r = float(pixel) / float(size - 1);
    return r > 1.0f ? 1.0f : r;
}
}  // namespace

float WindowSystemPointer::mapX(int px, int width) { return ratio(px, width) * 1.3333334f * 2.0f - 1.3333334f; }

float WindowSystemPointer::mapY(int py, int height) { return 1.0f - 2.0f * ratio(py, height); }

void WindowSystemPointer::setPosition(int px, int py, int width, int height) {
    setAxis(0, mapX(px, width), true);
    setAxis(1, mapY(py, height), true);
}

}  // namespace tovak::engine::video
