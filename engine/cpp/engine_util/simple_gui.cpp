/*
 * Lays out component trees, routes pointer input to them, and builds text meshes. Layout runs in
 * two passes. layout sets each child's offset from its hint, with children laying themselves out
 * before their parent places them. updatePosition then adds offsets from the root downwards, so it
 * has to follow layout. GuiRoot drains its three listeners and sorts their events by time. It
 * sends each event through the whole tree before storing it as that slot's value, so components
 * compare the old pointer state with the new one. ButtonBehavior turns a component's move, leave
 * and button calls into button events. TextPrimitive writes six vertices per visible character
 * into a vertex buffer, and all instances share one vertex declaration per display.
 */
#include "engine/cpp/engine_util/simple_gui.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <boost/bind/bind.hpp>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/profile.h"

namespace tovak::engine::simple_gui {

using namespace boost::placeholders;

namespace {
tuple<float, 2> makeFloat2(float x, float y) {
    tuple<float, 2> t;
    t.v[0] = x;
    t.v[1] = y;
    return t;
}

bool isInside(const Component* c, float x, float y) {
    float x0 = c->position.v[0];
    float y0 = c->position.v[1];
    // Half-open test: for a component at (0, 0) of size (1, 1), x = 0 is inside and x = 1 is
    // outside. A coordinate of minus infinity is outside every finite rectangle.
    return x0 <= x && x < x0 + c->size.v[0] && y0 <= y && y < y0 + c->size.v[1];
}
}  // namespace

// ---------------------------------------------------------------------------
// Component and containers

Component::Component() {
    // Default is a 1 by 1 rectangle with no margins.
    size = makeFloat2(1.0f, 1.0f);
    for (float& m : margins.v) {
        m = 0.0f;
    }
    offset = makeFloat2(0.0f, 0.0f);
    position = makeFloat2(0.0f, 0.0f);
}

Component::~Component() {}

void Component::layout() {}

void Component::updatePosition(const tuple<float, 2>& parentPosition) {
    position = makeFloat2(parentPosition.v[0] + offset.v[0], parentPosition.v[1] + offset.v[1]);
    // Observers run after the new position is stored, so they can read it from the component.
    positionObservers.notify(this, position);
}

Container::Container() {}
Container::~Container() {}

void Container::layout() {
    for (auto& entry : children) {
        entry.first->layout();
    }
}

void Container::updatePosition(const tuple<float, 2>& parentPosition) {
    // The container's own position is set first because each child is placed relative to it.
    Component::updatePosition(parentPosition);
    for (auto& entry : children) {
        entry.first->updatePosition(position);
    }
}

void Container::add(ref<Component> child, const LayoutHint* hint) {
    if (!child) {
        throw NullPointerException();
    }
    // operator[] replaces the hint of a child that is already present, so adding a child twice
    // keeps one entry.
    children[child] = hint ? *hint : getDefaultLayoutHint();
}

FixedSizeContainer::FixedSizeContainer(const tuple<float, 2>& size) { this->size = size; }
FixedSizeContainer::~FixedSizeContainer() {}

void FixedSizeContainer::layout() {
    // placeChild reads each child's size, so children lay out first in case their layout changes
    // it.
    Container::layout();
    for (auto& entry : children) {
        placeChild(entry.first.get(), entry.second);
    }
}

LayoutHint FixedSizeContainer::getDefaultLayoutHint() {
    return LayoutHint{LayoutHint::LEFT, 0.0f, LayoutHint::BOTTOM, 0.0f};
}

void FixedSizeContainer::placeChild(Component* child, const LayoutHint& hint) {
    const float* m = child->margins.v;
    // Outer size with margins: width plus left and right margins, height plus top and bottom
    // margins.
    float w = m[3] + child->size.v[0] + m[2];
    float h = child->size.v[1] + m[0] + m[1];
    float W = size.v[0];
    float H = size.v[1];
    float x;
    switch (hint.horizontal) {
    case LayoutHint::CENTRE_H:
        // Example: W = 10 and w = 4 give x = 3, leaving 3 on each side.
        x = (W - w) * 0.5f;
        break;
    case LayoutHint::GIVEN_X:
        // A given x or y is the corner of the margin box, not of the rectangle itself.
        x = hint.x;
        break;
    case LayoutHint::LEFT:
        x = 0.0f;
        break;
    case LayoutHint::RIGHT:
        x = W - w;
        break;
    default:
        throw InvalidArgumentException("Unhandled horizontal LayoutHint for FixedSizeContainer");
    }
    float y;
    switch (hint.vertical) {
    case LayoutHint::CENTRE_V:
        y = (H - h) * 0.5f;
        break;
    case LayoutHint::GIVEN_Y:
        y = hint.y;
        break;
    case LayoutHint::TOP:
        y = H - h;
        break;
    case LayoutHint::BOTTOM:
        y = 0.0f;
        break;
    default:
        throw InvalidArgumentException("Unhandled vertical LayoutHint for FixedSizeContainer");
    }
    // The margins are added so the rectangle sits inside them. With W = 10, size 2 and margins 1
    // on each side, RIGHT gives w = 4 and x = 6, so the rectangle is [7, 9) and the right margin
    // covers [9, 10).
    child->offset = makeFloat2(x + m[2], y + m[1]);
}

// ---------------------------------------------------------------------------
// GUI root

GuiRoot::GuiRoot() {
    // Far off every rectangle and released: no component is entered or
    // pressed before real events arrive.
    values[POINTER_X] = -std::numeric_limits<float>::infinity();
    values[POINTER_Y] = -std::numeric_limits<float>::infinity();
    values[BUTTON] = -1.0f;
}

GuiRoot::~GuiRoot() {}

void GuiRoot::setListener(unsigned slot, input_multiplexer::Listener* listener) {
    if (slot >= SLOT_COUNT) {
        throw ArrayIndexOutOfBoundsException(formatString("%u", slot));
    }
    listeners[slot] = listener;
}

input_multiplexer::Listener* GuiRoot::getListener(unsigned slot) {
    if (slot >= SLOT_COUNT) {
        throw ArrayIndexOutOfBoundsException(formatString("%u", slot));
    }
    // Returns a plain pointer; this object keeps its own reference in the slot.
    return listeners[slot].get();
}

void GuiRoot::layout(const tuple<float, 2>& origin) {
    if (!root) {
        throw NullPointerException("GuiRoot has no root");
    }
    root->layout();
    root->position = makeFloat2(0.0f, 0.0f);
    // The root ends up at origin plus its own offset, which its own layout never sets.
    root->updatePosition(origin);
}

void GuiRoot::reset(bool relayout) {
    // The listeners stay: only what they hold queued is dropped.
    for (auto& l : listeners) {
        if (l) {
            // A local reference keeps the listener alive during clear even if the slot is
            // reassigned meanwhile.
            ref<input_multiplexer::Listener> held = l;
            held->clear();
        }
    }
    if (relayout && root) {
        // The current position is passed back as the parent position, so the root stays in place
        // only while its offset is zero.
        tuple<float, 2> saved = root->position;
        root->layout();
        root->position = makeFloat2(0.0f, 0.0f);
        root->updatePosition(saved);
    }
}

void GuiRoot::update() {
    // All slots are drained before any dispatch, so events from different slots reach the tree in
    // time order.
    std::multimap<float, GuiEvent> events;
    for (unsigned slot = 0; slot < SLOT_COUNT; ++slot) {
        // The listener may be replaced by an observer later on; hold it.
        ref<input_multiplexer::Listener> listener = listeners[slot];
        if (!listener) {
            continue;
        }
        // getEventCount pumps the multiplexer. The popped event's fields are copied at once
        // because its slot is reused after later pushes.
        while (listener->getEventCount() > 0) {
            input::InputEvent* e = listener->popEvent();
            if (!e) {
                break;
            }
            events.insert(std::make_pair(e->time, GuiEvent{slot, e->time, e->value}));
        }
    }
    for (auto& entry : events) {
        if (root) {
            // Dispatch comes before values is updated: dispatch reads values as the old state and
            // builds the new state from the event.
            dispatch(entry.second, root.get());
        }
        // Stored even without a root, so pointer state keeps up while no tree is set.
        values[entry.second.slot] = entry.second.value;
    }
}

void GuiRoot::dispatch(const GuiEvent& event, Component* component) {
    if (!component) {
        return;
    }
    float current[SLOT_COUNT] = {values[0], values[1], values[2]};
    // A slot of 3 or more is written into the button entry.
    current[event.slot < SLOT_COUNT ? event.slot : unsigned(BUTTON)] = event.value;
    // The button slot, or above. A button event leaves the pointer unchanged, so the inside test
    // uses the stored position, and only components under the pointer receive it.
    if (event.slot > 1) {
        if (isInside(component, values[POINTER_X], values[POINTER_Y])) {
            component->buttonObservers.notify(component, event.slot, static_cast<float*>(current));
        }
    } else {
        float oldX = values[POINTER_X];
        float oldY = values[POINTER_Y];
        tuple<float, 2> now = makeFloat2(current[POINTER_X], current[POINTER_Y]);
        // The x and y axes arrive as separate events, so a diagonal move is two steps. From (2, 2)
        // to (0.5, 0.5) over [0, 1) by [0, 1), the x event leaves (0.5, 2) outside, and the y
        // event enters, so enter and move both fire.
        bool wasInside = isInside(component, oldX, oldY);
        bool inside = isInside(component, now.v[0], now.v[1]);
        if (!wasInside && inside) {
            component->enterObservers.notify(component, now, static_cast<float*>(current));
            component->moveObservers.notify(component, now, static_cast<float*>(current));
        } else if (wasInside && inside) {
            component->moveObservers.notify(component, now, static_cast<float*>(current));
        } else if (wasInside && !inside) {
            component->leaveObservers.notify(component, now, static_cast<float*>(current));
        }
    }
    // Children get every event whether or not the pointer is inside their parent.
    if (Container* container = dynamic_cast<Container*>(component)) {
        // A copy: an observer may change the tree while the event travels.
        std::vector<ref<Component>> children;
        for (auto& entry : container->children) {
            children.push_back(entry.first);
        }
        for (const ref<Component>& child : children) {
            dispatch(event, child.get());
        }
    }
}

// ---------------------------------------------------------------------------
// Button behaviour

ButtonBehavior::ButtonBehavior(Component* component) : pressed(false), hovering(false) {
    attach(component);
    pressed = false;
    hovering = false;
}

// Removes the observers, so no callback is left bound to a destroyed behaviour.
ButtonBehavior::~ButtonBehavior() { attach(nullptr); }

void ButtonBehavior::attach(Component* newComponent) {
    if (component) {
        component->moveObservers.removeObserver(this);
        component->leaveObservers.removeObserver(this);
        component->buttonObservers.removeObserver(this);
    }
    component = newComponent;
    if (component) {
        // Each observer is registered under this behaviour's address, which is how attach removes
        // them again.
        component->moveObservers.addObserver(this, boost::bind(&ButtonBehavior::onMove, this, _1, _2, _3));
        component->leaveObservers.addObserver(this, boost::bind(&ButtonBehavior::onLeave, this, _1, _2, _3));
        component->buttonObservers.addObserver(this, boost::bind(&ButtonBehavior::onButton, this, _1, _2, _3));
    }
}

void ButtonBehavior::reset() {
    pressed = false;
    hovering = false;
}

void ButtonBehavior::onMove(Component* c, const tuple<float, 2>&, float* values) {
    // The enter event is raised here, on the first move while not hovering; enter calls from the
    // component are not observed.
    if (!hovering) {
        enterObservers.notify(c);
    }
    hovering = true;
    // Each move with the button down after a press inside raises press again. A move with the
    // button up clears pressed, so a button that went down outside and is dragged in never counts
    // as pressed.
    if (values[GuiRoot::BUTTON] > 0.0f && pressed) {
        pressObservers.notify(c);
    } else {
        pressed = false;
    }
}

void ButtonBehavior::onLeave(Component* c, const tuple<float, 2>&, float*) {
    leaveObservers.notify(c);
    // pressed is kept after leaving, so re-entering with the button still down resumes the press,
    // and releasing inside then still clicks.
    if (pressed) {
        releaseObservers.notify(c);
    }
    hovering = false;
}

void ButtonBehavior::onButton(Component* c, unsigned, float* values) {
    // Button values above 0 mean down; press sends 1.0 and release sends -1.0.
    if (values[GuiRoot::BUTTON] > 0.0f) {
        pressed = true;
        pressObservers.notify(c);
        return;
    }
    if (pressed) {
        // Order on a release after a press: release, click, then enter.
        releaseObservers.notify(c);
        clickObservers.notify(c);
        enterObservers.notify(c);
    }
    pressed = false;
}

// ---------------------------------------------------------------------------
// Text primitive

namespace {
// The one declaration the text primitives share, with the display it was
// made for: a primitive accepts only declarations of its own display, so a
// text built on another display makes a new one.
struct SharedDeclaration {
    ref<video::IVideoDisplay> display;
    ref<video::IVertexDeclaration> declaration;
};
SharedDeclaration& sharedDeclaration() {
    // Created on first use and never destroyed, so it outlives every text primitive.
    static SharedDeclaration* shared = new SharedDeclaration();
    return *shared;
}

void putVertex(float*& out, float x, float y, float u, float v) {
    out[0] = x;
    out[1] = y;
    out[2] = u;
    out[3] = v;
    // Four floats are 16 bytes, matching VERTEX_STRIDE and the element offsets below.
    out += 4;
}
}  // namespace

video::VertexElementList TextPrimitive::getVertexElements() {
    // Both elements use stream 0: position in bytes 0 to 7 and texture coordinates in bytes 8 to
    // 15.
    return {
        video::VertexElement{0, 0, video::VertexElementType::FLOAT2, video::VertexElementUsage::POSITION, 0},
        video::VertexElement{0, 8, video::VertexElementType::FLOAT2, video::VertexElementUsage::TEXCOORD, 0},
    };
}

TextPrimitive::TextPrimitive(ref<video::IVideoDisplay> display, ref<video::IFont> font,
                             ref<video::IndirectShader> shader, const std::string& text)
    : display(display), width(0.0f), top(0.0f), baselineOffset(0.0f), lineHeight(0.0f) {
    if (!display) {
        throw NullPointerException();
    }
    setFont(font);
    setText(text);
    setShader(shader);
}

TextPrimitive::~TextPrimitive() {}

void TextPrimitive::setFont(ref<video::IFont> newFont) {
    if (!newFont) {
        throw NullPointerException();
    }
    video::FontMetrics* metrics = newFont->getMetrics();
    // The negated comparison also rejects a NaN line height.
    if (!metrics || !(metrics->lineHeight > 0.0f)) {
        throw InvalidArgumentException("font without a line height");
    }
    float newLineHeight = metrics->lineHeight;
    float newBaseline;
    if (video::GlyphMetrics* y = newFont->getGlyph('y')) {
        // The bottom of "y" relative to the baseline, in line units. With bearingY 10, height 14
        // and line height 20 this gives -0.2, and build then puts the top of "y" at 0.5 + 0.2 =
        // 0.7 and its bottom at 0.
        newBaseline = (y->bearingY - y->height) / newLineHeight;
    } else {
        // No "y" to measure: the depth of the font's lowest descender.
        newBaseline = -metrics->descender / newLineHeight;
    }
    // Members change only after every check has passed, so a rejected font leaves this primitive
    // as it was.
    font = newFont;
    lineHeight = newLineHeight;
    baselineOffset = newBaseline;
    std::string current = text;
    // Clearing text stops setText's equality check from skipping the rebuild. In the constructor
    // text is still empty here, so nothing is built until setText.
    text.clear();
    setText(current);
}

void TextPrimitive::setShader(ref<video::IndirectShader> newShader) {
    if (!newShader) {
        throw NullPointerException();
    }
    shader = newShader;
    if (primitive) {
        primitive->setShader(shader);
    }
}

void TextPrimitive::setText(const std::string& newText) {
    TE_PROFILE_SECTION("TextPrimitive::setText");
    if (newText == text) {
        return;
    }
    // Empty text with an existing primitive goes on to build, which leaves zero triangles.
    if (newText.empty() && !primitive) {
        // Nothing to build yet: no buffer, no primitive.
        text = newText;
        return;
    }
    build(newText);
    text = newText;
}

ref<video::IVertexDeclaration> TextPrimitive::getSharedDeclaration() {
    SharedDeclaration& shared = sharedDeclaration();
    // There is only one slot: a primitive on a different display replaces the shared declaration,
    // so alternating displays create a new one each time.
    if (!shared.declaration || shared.display.get() != display.get()) {
        ref<video::IVertexDeclaration> declaration = display->createVertexDeclaration(getVertexElements());
        shared.display = display;
        shared.declaration = declaration;
    }
    return shared.declaration;
}

void TextPrimitive::build(const std::string& newText) {
    ref<video::IVertexDeclaration> declaration = getSharedDeclaration();
    // 96 bytes means six vertices of 16 bytes. Every character reserves this, newlines and blank
    // glyphs included.
    int bytes = BYTES_PER_CHARACTER * int(newText.size());
    // The buffer is reused while it is large enough and otherwise replaced by a larger one.
    if (!vertexBuffer || vertexBuffer->getSize() < bytes) {
        vertexBuffer = display->createVertexBuffer(bytes);
    }
    vertexStreams.clear();
    vertexStreams.push_back(video::VertexStream{vertexBuffer, VERTEX_STRIDE});

    ref<Buffer> vertices(new Buffer(unsigned(bytes)));
    // The slots of characters that emit no vertices stay zero.
    if (bytes > 0) {
        std::memset(vertices->data, 0, size_t(bytes));
    }
    float* out = reinterpret_cast<float*>(vertices->data);
    // Scales font units to line units.
    float s = 1.0f / lineHeight;
    float newTop = 0.0f;
    float penX = 0.0f;
    unsigned char previous = 0;
    float lineY = 0.0f;
    int triangles = 0;
    for (char ch : newText) {
        unsigned char c = static_cast<unsigned char>(ch);
        // A newline returns the pen to x = 0, starts a new kerning pair and moves one line down.
        if (c == '\n') {
            penX = 0.0f;
            previous = 0;
            lineY -= 1.0f;
            continue;
        }
        video::GlyphMetrics* glyph = font->getGlyph(c);
        if (!glyph) {
            TE_LOG(INFO)("unhandled character: 0x%02x", unsigned(c));
            glyph = font->getGlyph(' ');
        }
        // Kerning is looked up with the original character even when the space glyph stands in for
        // it. previous is 0 at the start of each line.
        const float* kerning = font->getKerning(previous, c);
        if (kerning) {
            penX += s * kerning[0];
        }
        previous = c;
        if (!glyph) {
            // Neither the character nor a space: skipped without a trace.
            continue;
        }
        float advance = s * glyph->advance;
        // Blank glyphs such as a space only move the pen.
        if (glyph->width == 0.0f || glyph->height == 0.0f) {
            penX += advance;
            continue;
        }
        float x0 = penX + s * glyph->bearingX;
        float x1 = x0 + s * glyph->width;
        float yTop = lineY + s * glyph->bearingY - baselineOffset;
        float yBottom = yTop - s * glyph->height;
        // newTop starts at 0, so the top is never below 0.
        newTop = std::max(newTop, yTop);
        float uLeft = glyph->u;
        float uRight = glyph->u + glyph->du;
        float vBottom = glyph->v;
        float vTop = glyph->v + glyph->dv;
        // Two triangles per glyph: bottom-left, bottom-right, top-left, then top-left,
        // bottom-right, top-right.
        putVertex(out, x0, yBottom, uLeft, vBottom);
        putVertex(out, x1, yBottom, uRight, vBottom);
        putVertex(out, x0, yTop, uLeft, vTop);
        putVertex(out, x0, yTop, uLeft, vTop);
        putVertex(out, x1, yBottom, uRight, vBottom);
        putVertex(out, x1, yTop, uRight, vTop);
        triangles += 2;
        penX += advance;
    }
    vertexBuffer->writeAll(*vertices);

    if (!primitive) {
        video::IClassObject* classObject = display->getClassObject(video::SIMPLE3D_CLASS_OBJECT_ID);
        video::ISimple3DClassObject* factory = dynamic_cast<video::ISimple3DClassObject*>(classObject);
        if (!factory) {
            throw ClassCastException("ISimple3DClassObject");
        }
        // The shader is null during construction, since setShader runs last and hands the shader
        // to the primitive afterwards.
        ref<video::ISimple3DPrimitive> p = factory->createPrimitive();
        p->setPrimitiveType(video::PrimitiveType::TRIANGLE_LIST);
        if (shader) {
            p->setShader(shader);
        }
        p->setVertexDeclaration(declaration);
        primitive = p;
    }
    // The count covers only drawn triangles; the zeroed slots are never drawn.
    primitive->setPrimitiveCount(triangles);
    primitive->setVertexStreams(vertexStreams);
    // The pen position at the end of the last line, not the widest line: for "abc\nd" it is the
    // width of "d".
    width = penX;
    top = newTop;
}

}  // namespace tovak::engine::simple_gui
