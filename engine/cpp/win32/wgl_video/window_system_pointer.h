// The pointer as the game's window sees it: the device "System Pointer"
// with the axes "x-axis", "y-axis", "z-axis" and the buttons "button 0" to
// "button 2" (left, right, middle), set by the window display's listener on
// the window thread and read like any other input device on the main thread.
//
// Values: x from -4/3 (left edge) to 4/3 (right edge), y from 1 (top) to -1
// (bottom), z the signed wheel delta of the last wheel message (120 a notch
// up); buttons 1.0 down and -1.0 up. Each object queues a change only (or
// every value when forced), stamped with the tick count when it is set.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/cpp/input.h"
#include "platform/input/direct_input.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video {

class WindowInputObject : public input::BufferedInputObject {
public:
    // The current value before the first set; outside every range the
    // display sets, so the first value always queues an event.
    static constexpr float INITIAL_VALUE = -42.14159f;

    WindowInputObject(input::IInputDevice* device, const std::string& name, int type);
    ~WindowInputObject() override;

    // Queues {now, value} when force is set or the value differs from the
    // current one (a NaN always differs); the value becomes current either
    // way. Window thread.
    void setValue(float value, bool force);
    // The same with the tick count at which the window thread received the
    // message.
    void setValue(float value, bool force, uint32_t tick);
    float getValue() const { return mValue.load(); }

private:
    std::atomic<float> mValue;
};

class WindowSystemPointer : public input::IInputDevice, public SimpleIObject {
public:
    WindowSystemPointer();
    ~WindowSystemPointer() override;

    const std::string& getName() override { return mName; }
    int getType() override { return input::IInputDevice::POINTER; }
    const input::InputObjectList& getObjects() override { return mObjects; }
    // Exactly the name, no aliases; KeyException with the name otherwise.
    input::IInputObject* getObject(const std::string& name) override;

    // Index 0 to 2; other indices are ignored.
    void setAxis(int index, float value, bool force);
    void setButton(int index, float value, bool force);

    // Sets axis 0, then axis 1 (both forced) from a pixel position in a
    // client area of width x height pixels: x = px/(width-1) and
    // y = py/(height-1), each lowered to 1 when above it (no lower bound),
    // then axis 0 = x * 8/3 - 4/3 and axis 1 = 1 - 2y. A client area of one
    // pixel or less maps that coordinate to 0.
    void setPosition(int px, int py, int width, int height);
    void setPosition(int px, int py, int width, int height, uint32_t tick);
    // The whole of one pointer event as the window display's listener
    // handles the matching message: a motion maps the position (forced)
    // and sets the three buttons from the held-button mask (not forced); a
    // button down or up maps the position and sets that button (forced); a
    // wheel event sets axis 2 to the delta (forced), the position
    // untouched. Events are stamped with the event's tick.
    void handlePointerEvent(const platform::input::PointerEvent& event);

    // The mapping alone.
    static float mapX(int px, int width);
    static float mapY(int py, int height);

    WindowInputObject* getWindowObject(int index) const;

private:
    std::string mName;
    input::InputObjectList mObjects;
};

}  // namespace tovak::engine::video
