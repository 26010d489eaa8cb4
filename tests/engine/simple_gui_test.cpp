/*
 * Tests the simple GUI's FixedSizeContainer layout and its pointer handling through GuiRoot and
 * ButtonBehavior. The layout tests place a child with margins by each LayoutHint and check the
 * resulting offsets, the exceptions for unknown hints and the absolute positions after a root
 * layout. GuiPointerTest feeds a scripted pointer through one input multiplexer per slot (x axis,
 * y axis, button) into GuiRoot. It records the enter, leave, press, release and click events that
 * ButtonBehavior reports for a single button. Events are queued with times by feed and only take
 * effect when update() is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/bind/bind.hpp>

#include "engine/cpp/engine_util/input_multiplexer.h"
#include "engine/cpp/engine_util/scripted_input.h"
#include "engine/cpp/engine_util/simple_gui.h"

using namespace tovak;
using namespace tovak::engine;
using namespace tovak::engine::simple_gui;
using tovak::geom::tuple;

namespace {

tuple<float, 2> f2(float x, float y) { return tuple<float, 2>{{x, y}}; }

struct PlacementCase {
    LayoutHint hint;
    float x;
    float y;
};

// A child of size (2, 1) with margins top 0.5, bottom 0.25, left 1, right 0
// in a (10, 10) container.
ref<Component> marginChild() {
    ref<Component> c(new Component());
    c->size = f2(2.0f, 1.0f);
    c->margins = tuple<float, 4>{{0.5f, 0.25f, 1.0f, 0.0f}};
    return c;
}

}  // namespace

// The margin box is 3 by 1.75 (2 + 1 + 0 wide, 1 + 0.5 + 0.25 tall), and the offset adds the left
// and bottom margins. Centring gives (10 - 3) / 2 + 1 = 4.5 and (10 - 1.75) / 2 + 0.25 = 4.375.
// RIGHT and TOP give 10 - 3 + 1 = 8 and 10 - 1.75 + 0.25 = 8.5. The given coordinates 3 and 2
// become 4 and 2.25, so y is measured up from the bottom.
TEST(SimpleGuiLayout, HintsPlaceTheMarginBox) {
    const PlacementCase cases[] = {
        {{LayoutHint::CENTRE_H, 0.0f, LayoutHint::CENTRE_V, 0.0f}, 4.5f, 4.375f},
        {{LayoutHint::RIGHT, 0.0f, LayoutHint::TOP, 0.0f}, 8.0f, 8.5f},
        {{LayoutHint::LEFT, 0.0f, LayoutHint::BOTTOM, 0.0f}, 1.0f, 0.25f},
        {{LayoutHint::GIVEN_X, 3.0f, LayoutHint::GIVEN_Y, 2.0f}, 4.0f, 2.25f},
    };
    for (const PlacementCase& c : cases) {
        ref<FixedSizeContainer> box(new FixedSizeContainer(f2(10.0f, 10.0f)));
        ref<Component> child = marginChild();
        box->add(child, &c.hint);
        box->layout();
        EXPECT_FLOAT_EQ(child->offset[0], c.x) << c.hint.horizontal << "/" << c.hint.vertical;
        EXPECT_FLOAT_EQ(child->offset[1], c.y) << c.hint.horizontal << "/" << c.hint.vertical;
    }
}

// The horizontal hint is checked before the vertical one: when both are unknown, the horizontal
// message wins.
TEST(SimpleGuiLayout, UnknownHintsThrowHorizontalFirst) {
    struct Case {
        int horizontal;
        int vertical;
        const char* message;
    } cases[] = {
        {3, LayoutHint::BOTTOM, "Unhandled horizontal LayoutHint for FixedSizeContainer"},
        {3, 9, "Unhandled horizontal LayoutHint for FixedSizeContainer"},
        {LayoutHint::LEFT, 4, "Unhandled vertical LayoutHint for FixedSizeContainer"},
    };
    for (const Case& c : cases) {
        ref<FixedSizeContainer> box(new FixedSizeContainer(f2(10.0f, 10.0f)));
        LayoutHint hint{c.horizontal, 0.0f, c.vertical, 0.0f};
        box->add(marginChild(), &hint);
        try {
            box->layout();
            ADD_FAILURE() << "no exception for " << c.horizontal << "/" << c.vertical;
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
}

// Adding a component that is already present replaces its hint instead of adding a second entry.
// With a null hint the child lands at (1, 0.25), the same place the LEFT/BOTTOM case gives.
TEST(SimpleGuiLayout, DefaultHintAndReaddingReplacesTheHint) {
    ref<FixedSizeContainer> box(new FixedSizeContainer(f2(10.0f, 10.0f)));
    ref<Component> child = marginChild();
    box->add(child, nullptr);
    LayoutHint right{LayoutHint::RIGHT, 0.0f, LayoutHint::TOP, 0.0f};
    box->add(child, &right);
    EXPECT_EQ(box->getChildren().size(), 1u);
    box->layout();
    EXPECT_FLOAT_EQ(child->offset[0], 8.0f);

    ref<FixedSizeContainer> other(new FixedSizeContainer(f2(10.0f, 10.0f)));
    ref<Component> plain = marginChild();
    other->add(plain, nullptr);
    other->layout();
    EXPECT_FLOAT_EQ(plain->offset[0], 1.0f);
    EXPECT_FLOAT_EQ(plain->offset[1], 0.25f);
}

// Positions add up along the tree: root at -2, inner given 1, leaf given 1 gives x = 0. The leaf's
// observer is told once. reset(true) leaves the leaf at 0 and calls the observer a second time,
// although the position did not change.
TEST(SimpleGuiLayout, RootLayoutPlacesEveryComponentAndNotifiesPositions) {
    ref<FixedSizeContainer> root(new FixedSizeContainer(f2(4.0f, 4.0f)));
    ref<FixedSizeContainer> inner(new FixedSizeContainer(f2(2.0f, 2.0f)));
    ref<Component> leaf(new Component());
    LayoutHint given{LayoutHint::GIVEN_X, 1.0f, LayoutHint::GIVEN_Y, 0.5f};
    inner->add(leaf, &given);
    root->add(ref<Component>(inner.get()), &given);
    std::vector<float> seen;
    leaf->positionObservers.addObserver(nullptr, [&](Component*, const tuple<float, 2>& p) { seen.push_back(p[0]); });
    ref<GuiRoot> gui(new GuiRoot());
    gui->setRoot(root.get());
    gui->layout(f2(-2.0f, -1.0f));
    EXPECT_FLOAT_EQ(leaf->position[0], -2.0f + 1.0f + 1.0f);
    EXPECT_FLOAT_EQ(leaf->position[1], -1.0f + 0.5f + 0.5f);
    EXPECT_EQ(seen, std::vector<float>{0.0f});

    gui->reset(true);
    EXPECT_FLOAT_EQ(leaf->position[0], 0.0f);
    EXPECT_EQ(seen.size(), 2u);
}

namespace {

// A GUI over a scripted pointer: a (8/3, 2) root at (-4/3, -1) holding one
// button of (0.5, 0.25) whose lower-left corner is at (-1/3, 0).
class GuiPointerTest : public testing::Test {
protected:
    // Slot 0 reads the x axis, slot 1 the y axis and slot 2 the button. The multiplexers are held
    // in muxes for the fixture's lifetime, because only raw listener pointers are handed to the
    // GUI. The layout puts the root at (-4/3, -1) and the button at given (1, 1), that is from
    // -1/3 to 1/6 across and from 0 to 0.25 up.
    void SetUp() override {
        pointer = input::makeScriptedPointer();
        const char* names[] = {"x-axis", "y-axis", "button 0"};
        gui = new GuiRoot();
        for (unsigned slot = 0; slot < 3; ++slot) {
            ref<input_multiplexer::Multiplexer> mux(
                new input_multiplexer::Multiplexer(ref<input::IInputObject>(pointer->getObject(names[slot]))));
            muxes.push_back(mux);
            gui->setListener(slot, mux->createListener().get());
        }
        root = new FixedSizeContainer(f2(8.0f / 3.0f, 2.0f));
        button = new Component();
        button->size = f2(0.5f, 0.25f);
        LayoutHint given{LayoutHint::GIVEN_X, 1.0f, LayoutHint::GIVEN_Y, 1.0f};
        root->add(button, &given);
        gui->setRoot(root.get());
        gui->layout(f2(-4.0f / 3.0f, -1.0f));
        behavior = new ButtonBehavior(button.get());
        record(behavior->enterObservers, "enter");
        record(behavior->leaveObservers, "leave");
        record(behavior->pressObservers, "press");
        record(behavior->releaseObservers, "release");
        record(behavior->clickObservers, "click");
    }

    // Each observer checks that the event concerns the button and appends its name, so a test
    // compares the whole ordered log.
    void record(observer::ObserverManager<ButtonEventObserver>& list, const std::string& name) {
        list.addObserver(nullptr, [this, name](Component* c) {
            EXPECT_EQ(c, button.get());
            log.push_back(name);
        });
    }
    void x(float t, float v) { pointer->feed("x-axis", t, v); }
    void y(float t, float v) { pointer->feed("y-axis", t, v); }
    void b(float t, float v) { pointer->feed("button 0", t, v); }

    ref<input::ScriptedInputDevice> pointer;
    std::vector<ref<input_multiplexer::Multiplexer>> muxes;
    ref<GuiRoot> gui;
    ref<FixedSizeContainer> root;
    ref<Component> button;
    ref<ButtonBehavior> behavior;
    std::vector<std::string> log;
};

typedef std::vector<std::string> Log;

}  // namespace

// At 0.1 the pointer sits at (-1.2, 0.1), outside the button. Moving to x = -0.2 at 0.2 enters it,
// and press and release follow inside at 0.3 and 0.4. Moving to 0.5 at 0.6 leaves it. values keeps
// the last value per slot.
TEST_F(GuiPointerTest, PathAcrossTheButtonMergedByTime) {
    // Fed object by object; the root merges the three listeners by time.
    x(0.1f, -1.2f);
    x(0.2f, -0.2f);
    x(0.6f, 0.5f);
    y(0.1f, 0.1f);
    b(0.3f, 1.0f);
    b(0.4f, -1.0f);
    gui->update();
    // Releasing inside clicks and enters the button again.
    EXPECT_EQ(log, (Log{"enter", "press", "release", "click", "enter", "leave"}));
    EXPECT_FLOAT_EQ(gui->values[0], 0.5f);
    EXPECT_FLOAT_EQ(gui->values[2], -1.0f);
}

// Moving out while held gives leave before release, and a release outside gives no click.
// Returning at 0.5 enters the button again.
TEST_F(GuiPointerTest, ReleaseOutsideGivesNoClick) {
    x(0.1f, -0.2f);
    y(0.1f, 0.1f);
    b(0.2f, 1.0f);
    x(0.3f, 0.9f);
    b(0.4f, -1.0f);
    x(0.5f, -0.2f);
    gui->update();
    EXPECT_EQ(log, (Log{"enter", "press", "leave", "release", "enter"}));
}

// Button events and an x value alone produce nothing, and the press made before the position was
// known is not replayed once y arrives: only enter follows.
TEST_F(GuiPointerTest, NothingIsEnteredOrPressedBeforeThePointerIsKnown) {
    // The button's corner is not where an unset pointer would be.
    button->position = f2(0.0f, 0.0f);
    b(0.1f, 1.0f);
    b(0.2f, -1.0f);
    x(0.3f, 0.1f);
    gui->update();
    EXPECT_TRUE(log.empty());
    y(0.4f, 0.1f);
    gui->update();
    EXPECT_EQ(log, (Log{"enter"}));
}

// The inside test is half-open: x0 + w is outside while x0 is inside.
TEST_F(GuiPointerTest, EdgesAndDiagonalEntry) {
    // Exactly x0 + w is outside; exactly x0 is inside; the y event completes
    // the inside position.
    float x0 = button->position[0];
    float y0 = button->position[1];
    x(0.1f, x0 + button->size[0]);
    y(0.2f, y0);
    gui->update();
    EXPECT_TRUE(log.empty());
    x(0.3f, x0);
    gui->update();
    EXPECT_EQ(log, (Log{"enter"}));
}

// Both events are at 0.2. The x event, in slot 0, is applied before the button in slot 2, so the
// pointer is already at 0.9, outside, when the press arrives.
TEST_F(GuiPointerTest, EqualTimesKeepSlotOrder) {
    x(0.1f, -0.2f);
    y(0.1f, 0.1f);
    // Same time on x (moving out) and the button: x first, so the press is
    // outside and lost.
    x(0.2f, 0.9f);
    b(0.2f, 1.0f);
    gui->update();
    EXPECT_EQ(log, (Log{"enter", "leave"}));
}

// Dropping the last ref to the behaviour removes its observers from the button, so later pointer
// events log nothing.
TEST_F(GuiPointerTest, DestroyedBehaviourDetaches) {
    behavior = ref<ButtonBehavior>();
    EXPECT_EQ(button->moveObservers.size(), 0u);
    EXPECT_EQ(button->leaveObservers.size(), 0u);
    EXPECT_EQ(button->buttonObservers.size(), 0u);
    x(0.1f, -0.2f);
    y(0.1f, 0.1f);
    b(0.2f, 1.0f);
    gui->update();
    EXPECT_TRUE(log.empty());
}

// attach moves the behaviour's observers from the button to the new component, and attach(nullptr)
// removes them from every component.
TEST_F(GuiPointerTest, AttachMovesTheObservers) {
    ref<Component> other(new Component());
    behavior->attach(other.get());
    EXPECT_EQ(button->moveObservers.size(), 0u);
    EXPECT_EQ(other->moveObservers.size(), 1u);
    EXPECT_EQ(other->buttonObservers.size(), 1u);
    behavior->attach(nullptr);
    EXPECT_EQ(other->leaveObservers.size(), 0u);
}

// reset(false) throws away the queued events but keeps the listeners. Only slots 0 to 2 exist, so
// slot 3 throws.
TEST_F(GuiPointerTest, ResetDropsPendingEvents) {
    x(0.1f, -0.2f);
    y(0.1f, 0.1f);
    gui->reset(false);
    gui->update();
    EXPECT_TRUE(log.empty());
    // The listeners stay and take the next events.
    ASSERT_NE(gui->getListener(0), nullptr);
    x(0.2f, -0.2f);
    y(0.2f, 0.1f);
    gui->update();
    EXPECT_FALSE(log.empty());
    EXPECT_THROW(gui->setListener(3, nullptr), ArrayIndexOutOfBoundsException);
}
