// The simple GUI lays out rectangles and turns pointer input into events on
// them; it draws nothing itself. Coordinates are those of the pointer axes:
// x grows to the right, y upwards; a component's position is its lower-left
// corner and its rectangle is [x, x + width) by [y, y + height).
//
// The text primitive turns a string into one drawable primitive of two
// textured triangles per visible character, laid out on lines with kerning.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "engine/cpp/engine_util/input_multiplexer.h"
#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/display.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::engine::simple_gui {

using geom::tuple;

class Component;

typedef boost::function<void(Component*, const tuple<float, 2>&, float*)> PointerObserver;
typedef boost::function<void(Component*, unsigned, float*)> ButtonObserver;
typedef boost::function<void(Component*, const tuple<float, 2>&)> PositionObserver;

class Component : public SimpleIObject {
public:
    Component();
    ~Component() override;

    // Does nothing for a plain component.
    virtual void layout();
    // position = parent position + offset; then the position observers.
    virtual void updatePosition(const tuple<float, 2>& parentPosition);

    // Width, height.
    tuple<float, 2> size;
    // [0] top, [1] bottom, [2] left, [3] right.
    tuple<float, 4> margins;
    // Relative to the parent's position.
    tuple<float, 2> offset;
    // Absolute, set by updatePosition.
    tuple<float, 2> position;
    // Each gets (component, new pointer position, values), where values are
    // the GUI root's three current values (x, y, button) with the event
    // being delivered already applied.
    observer::ObserverManager<PointerObserver> enterObservers;
    observer::ObserverManager<PointerObserver> leaveObservers;
    // Also right after an enter.
    observer::ObserverManager<PointerObserver> moveObservers;
    observer::ObserverManager<ButtonObserver> buttonObservers;
    observer::ObserverManager<PositionObserver> positionObservers;
};

struct LayoutHint {
    enum Horizontal { CENTRE_H = 4, GIVEN_X = 5, LEFT = 6, RIGHT = 7 };
    enum Vertical { CENTRE_V = 0, GIVEN_Y = 1, TOP = 2, BOTTOM = 3 };

    int horizontal;
    float x;
    int vertical;
    float y;
};

class Container : public Component {
public:
    // Ordered by the children's addresses: siblings are laid out and get
    // events in that order, not in the order they were added.
    typedef std::map<ref<Component>, LayoutHint> ChildMap;

    Container();
    ~Container() override;

    void layout() override;
    void updatePosition(const tuple<float, 2>& parentPosition) override;
    virtual LayoutHint getDefaultLayoutHint() = 0;

    // A null hint means the default hint; a child already present only gets
    // the new hint. Adding does not lay out.
    void add(ref<Component> child, const LayoutHint* hint);
    const ChildMap& getChildren() const { return children; }

    ChildMap children;
};

// Places each child by its hint inside a size fixed at construction.
class FixedSizeContainer : public Container {
public:
    explicit FixedSizeContainer(const tuple<float, 2>& size);
    ~FixedSizeContainer() override;

    // The children lay themselves out first, then each is placed. A hint
    // outside the table throws InvalidArgumentException.
    void layout() override;
    // Horizontal LEFT, vertical BOTTOM.
    LayoutHint getDefaultLayoutHint() override;

    void placeChild(Component* child, const LayoutHint& hint);
};

// One input event of one of the GUI root's three slots.
struct GuiEvent {
    unsigned slot;
    float time;
    float value;
};

class GuiRoot : public SimpleIObject {
public:
    enum Slot { POINTER_X = 0, POINTER_Y = 1, BUTTON = 2, SLOT_COUNT = 3 };

    GuiRoot();
    ~GuiRoot() override;

    void setRoot(FixedSizeContainer* root) { this->root = root; }
    FixedSizeContainer* getRoot() { return root.get(); }
    // A slot above 2 throws ArrayIndexOutOfBoundsException.
    void setListener(unsigned slot, input_multiplexer::Listener* listener);
    input_multiplexer::Listener* getListener(unsigned slot);

    // Lays the tree out and places the root at origin.
    void layout(const tuple<float, 2>& origin);
    // Empties the listeners (their pending events are discarded; they stay
    // set and take the next events); relayout lays the root out again where
    // it was.
    void reset(bool relayout);
    // Drains the listeners, merges their events by time (ties: slot order,
    // then arrival) and dispatches them to the tree in that order.
    void update();
    // Delivers one event to a component and its subtree.
    void dispatch(const GuiEvent& event, Component* component);

    ref<FixedSizeContainer> root;
    ref<input_multiplexer::Listener> listeners[SLOT_COUNT];
    // The last value seen on each slot. The pointer starts off every
    // component and the button released, so nothing is entered or pressed
    // before the first events.
    float values[SLOT_COUNT];
};

typedef boost::function<void(Component*)> ButtonEventObserver;

// Turns a component's raw events into enter, leave, press, release and
// click. A click is a press and a release inside the same component.
class ButtonBehavior : public SimpleIObject {
public:
    explicit ButtonBehavior(Component* component);
    // Detaches from the component: no event reaches a behaviour that is gone.
    ~ButtonBehavior() override;

    // Moves this behaviour's observers from the attached component (if any)
    // to the new one (may be null).
    void attach(Component* component);
    void reset();

    void onMove(Component* component, const tuple<float, 2>& position, float* values);
    void onLeave(Component* component, const tuple<float, 2>& position, float* values);
    void onButton(Component* component, unsigned slot, float* values);

    ref<Component> component;
    bool pressed;
    bool hovering;
    observer::ObserverManager<ButtonEventObserver> enterObservers;
    observer::ObserverManager<ButtonEventObserver> leaveObservers;
    observer::ObserverManager<ButtonEventObserver> pressObservers;
    observer::ObserverManager<ButtonEventObserver> releaseObservers;
    observer::ObserverManager<ButtonEventObserver> clickObservers;
};

// Text space: x from 0 to the right, one unit is the font's line height;
// the first line sits with the lowest point of "y" at y = 0 and each newline
// moves down by 1. Vertices are 16 bytes: position (x, y) and texture
// coordinates (u, v), 32-bit floats.
class TextPrimitive : public SimpleIObject {
public:
    static constexpr int BYTES_PER_CHARACTER = 96;
    static constexpr uint16_t VERTEX_STRIDE = 16;

    // A null display throws NullPointerException.
    TextPrimitive(ref<video::IVideoDisplay> display, ref<video::IFont> font, ref<video::IndirectShader> shader,
                  const std::string& text);
    ~TextPrimitive() override;

    // Rebuilds the mesh when the text differs from the stored one.
    void setText(const std::string& text);
    const std::string& getText() const { return text; }
    // Null throws NullPointerException. Rebuilds the current text.
    void setFont(ref<video::IFont> font);
    // Null throws NullPointerException.
    void setShader(ref<video::IndirectShader> shader);
    ref<video::IndirectShader> getShader() { return shader; }
    // Null until a non-empty text was built; the same object afterwards.
    ref<video::ISimple3DPrimitive> getPrimitive() { return primitive; }

    // The two elements every text primitive's declaration has.
    static video::VertexElementList getVertexElements();

    float getWidth() const { return width; }
    float getTop() const { return top; }
    float getBaselineOffset() const { return baselineOffset; }
    float getLineHeight() const { return lineHeight; }
    ref<video::IVertexBuffer> getVertexBuffer() { return vertexBuffer; }

private:
    void build(const std::string& newText);
    ref<video::IVertexDeclaration> getSharedDeclaration();

    ref<video::IVideoDisplay> display;
    ref<video::IFont> font;
    ref<video::IndirectShader> shader;
    std::string text;
    float width;
    float top;
    float baselineOffset;
    float lineHeight;
    ref<video::IVertexBuffer> vertexBuffer;
    video::VertexStreamList vertexStreams;
    ref<video::ISimple3DPrimitive> primitive;
};

}  // namespace tovak::engine::simple_gui
