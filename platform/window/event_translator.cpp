/*
 * Turns each X event into Win32-numbered messages for the sink and into records for the input
 * source. translate() stamps the event with the clock's time and dispatches on its type to helpers
 * that share the translator's state. That state is the focused window (mFocused), the last known
 * window sizes (mSizes), the keycodes held (mKeysDown) and one keycode marked as an auto-repeat
 * (mRepeatKeycode). focusIn and focusOut keep at most one window focused, and key() builds the
 * keyboard lParam bits.
 */
#include "platform/window/event_translator.h"

#include <X11/Xutil.h>

#include "platform/sys/clock.h"

namespace platform::window {

namespace {
// The hit-test code carried in the low word of WM_SETCURSOR's lParam.
constexpr int HTCLIENT = 1;
}  // namespace

// Index 0 ignores the modifiers: Shift+a still gives the keysym of a.
uint32_t XKeyLookup::keysym(XKeyEvent& event) { return uint32_t(XLookupKeysym(&event, 0)); }

std::string XKeyLookup::text(XKeyEvent& event) {
    char buffer[32];
    KeySym symbol = 0;
    // The byte count from XLookupString can be zero or negative, which gives an empty string; at
    // most 32 bytes are kept.
    int n = XLookupString(&event, buffer, int(sizeof(buffer)), &symbol, nullptr);
    return std::string(buffer, size_t(n > 0 ? n : 0));
}

EventTranslator::EventTranslator(Atom wmProtocols, Atom wmDeleteWindow, KeyLookup* keys, input::DirectInput* source,
                                 Sink sink, Clock clock)
    : mWmProtocols(wmProtocols),
      mWmDeleteWindow(wmDeleteWindow),
      mKeys(keys),
      mSource(source),
      mSink(sink),
      mClock(clock) {}

// The stored size supplies the width and height of pointer records and is what ConfigureNotify
// compares against.
void EventTranslator::setWindowSize(WindowHandle window, int width, int height) {
    mSizes[window] = std::make_pair(width, height);
}

// Drops focus silently: no WM_KILLFOCUS and no focusChanged for the source.
void EventTranslator::forgetWindow(WindowHandle window) {
    mSizes.erase(window);
    if (mFocused == window) {
        mFocused = 0;
    }
}

void EventTranslator::send(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t time) {
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    // With an empty sink, messages are dropped.
    if (mSink) {
        mSink(m);
    }
}

// X button 3 is the right button and 2 the middle; e.g. Button1Mask|ShiftMask gives
// MK_LBUTTON|MK_SHIFT.
uint32_t EventTranslator::mouseFlags(unsigned int state) {
    uint32_t flags = 0;
    if (state & Button1Mask) flags |= MK_LBUTTON;
    if (state & Button3Mask) flags |= MK_RBUTTON;
    if (state & Button2Mask) flags |= MK_MBUTTON;
    if (state & ShiftMask) flags |= MK_SHIFT;
    if (state & ControlMask) flags |= MK_CONTROL;
    return flags;
}

// Bit 0 is left, bit 1 right, bit 2 middle, matching the button index that pointer records use.
uint32_t EventTranslator::heldButtons(unsigned int state) {
    uint32_t held = 0;
    if (state & Button1Mask) held |= 1;
    if (state & Button3Mask) held |= 2;
    if (state & Button2Mask) held |= 4;
    return held;
}

// A move from A to B first runs A's focus-out (its messages and focusChanged(false)), then B's; a
// second FocusIn for the focused window does nothing.
void EventTranslator::focusIn(WindowHandle window, uint32_t time) {
    if (mFocused == window) {
        return;
    }
    if (mFocused != 0) {
        focusOut(mFocused, time);
    }
    mFocused = window;
    if (mSource) {
        mSource->focusChanged(true, time);
    }
    send(window, WM_ACTIVATE, makeWParam(WA_ACTIVE, 0), 0, time);
    send(window, WM_SETFOCUS, 0, 0, time);
}

// Clearing mKeysDown keeps a key released while unfocused from turning its next press into a
// repeat.
void EventTranslator::focusOut(WindowHandle window, uint32_t time) {
    if (mFocused != window) {
        return;
    }
    mFocused = 0;
    mKeysDown.clear();
    if (mSource) {
        mSource->focusChanged(false, time);
    }
    send(window, WM_KILLFOCUS, 0, 0, time);
    send(window, WM_ACTIVATE, makeWParam(WA_INACTIVE, 0), 0, time);
}

// A window with no known size gives width and height 0.
void EventTranslator::pointer(input::PointerEvent::Kind kind, WindowHandle window, int x, int y, int button,
                              int wheel, uint32_t buttons, uint32_t time) {
    if (!mSource) {
        return;
    }
    input::PointerEvent e{};
    e.kind = kind;
    e.x = x;
    e.y = y;
    auto it = mSizes.find(window);
    e.width = it == mSizes.end() ? 0 : it->second.first;
    e.height = it == mSizes.end() ? 0 : it->second.second;
    e.button = button;
    e.wheelDelta = wheel;
    e.tick = time;
    e.buttons = buttons;
    mSource->pointerEvent(e);
}

// Example: scan code 0x9C gives lParam 1 | 0x1C << 16 | 1 << 24 = 0x011C0001; a code of 0 or less
// adds no scan-code bits, and without a lookup the keysym is 0.
void EventTranslator::key(XKeyEvent& event, bool down, bool repeat, uint32_t time) {
    uint32_t keysym = mKeys ? mKeys->keysym(event) : 0;
    int code = input::DirectInput::scanCodeOfKeysym(keysym);
    intptr_t lParam = 1;
    if (code > 0) {
        lParam |= intptr_t((code & 0x7F) << 16);
        if (code & 0x80) {
            lParam |= intptr_t(1) << 24;
        }
    }
    WindowHandle window = event.window;
    if (!down) {
        // A release sets bits 30 and 31, e.g. code 0x1E gives 0xC01E0001.
        lParam |= intptr_t(3) << 30;
        if (mSource) {
            mSource->keyEvent(input::KeyEvent{keysym, false, time});
        }
        send(window, WM_KEYUP, keysym, lParam, time);
        return;
    }
    // A repeat sets bit 30 and sends no key record to the source.
    if (repeat) {
        lParam |= intptr_t(1) << 30;
    } else if (mSource) {
        mSource->keyEvent(input::KeyEvent{keysym, true, time});
    }
    send(window, WM_KEYDOWN, keysym, lParam, time);
    if (mKeys) {
        // One WM_CHAR per byte; the cast to uint8_t keeps codes above 127 from turning negative.
        for (char c : mKeys->text(event)) {
            uint32_t code8 = uint8_t(c);
            send(window, WM_CHAR, code8, lParam, time);
        }
    }
}

void EventTranslator::translate(XEvent& event, const XEvent* next) {
    // The time is taken when the event is translated, never from the X event.
    uint32_t time = mClock ? mClock() : platform::sys::tickCount();
    WindowHandle window = event.xany.window;
    switch (event.type) {
        case ClientMessage:
            // Checking format 32 ensures data.l holds an atom before it is compared.
            if (event.xclient.message_type == mWmProtocols && event.xclient.format == 32 &&
                Atom(event.xclient.data.l[0]) == mWmDeleteWindow) {
                send(window, WM_CLOSE, 0, 0, time);
            }
            break;
        case FocusIn:
            // Grab and ungrab notifications, and focus moves involving the pointer or an inferior
            // window, leave the focus unchanged.
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
                event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) {
                break;
            }
            focusIn(window, time);
            break;
        case FocusOut:
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
                event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) {
                break;
            }
            focusOut(window, time);
            break;
        case MapNotify:
            send(event.xmap.window, WM_SHOWWINDOW, 1, 0, time);
            break;
        case UnmapNotify:
            send(event.xunmap.window, WM_SHOWWINDOW, 0, 0, time);
            break;
        case ConfigureNotify: {
            WindowHandle w = event.xconfigure.window;
            auto it = mSizes.find(w);
            std::pair<int, int> size(event.xconfigure.width, event.xconfigure.height);
            // A configure that only moves the window sends nothing; the first one for an unknown
            // window always sends WM_SIZE.
            if (it == mSizes.end() || it->second != size) {
                mSizes[w] = size;
                send(w, WM_SIZE, 0, makeLParam(size.first, size.second), time);
            }
            break;
        }
        case Expose:
            // count is how many Expose events still follow, so one WM_PAINT is sent per series.
            if (event.xexpose.count == 0) {
                send(window, WM_PAINT, 0, 0, time);
            }
            break;
        case DestroyNotify:
            // WM_DESTROY goes out before the window is forgotten; forgetting it clears the focus
            // without WM_KILLFOCUS.
            send(event.xdestroywindow.window, WM_DESTROY, 0, 0, time);
            forgetWindow(event.xdestroywindow.window);
            break;
        case MotionNotify: {
            const XMotionEvent& m = event.xmotion;
            send(window, WM_SETCURSOR, window, makeLParam(HTCLIENT, int(WM_MOUSEMOVE)), time);
            send(window, WM_MOUSEMOVE, mouseFlags(m.state), makeLParam(m.x, m.y), time);
            pointer(input::PointerEvent::MOTION, window, m.x, m.y, 0, 0, heldButtons(m.state), time);
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = event.xbutton;
            bool down = event.type == ButtonPress;
            // Wheel releases are ignored. The message carries root coordinates, while the pointer
            // record carries window coordinates.
            if (b.button == 4 || b.button == 5) {
                if (down) {
                    int delta = b.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
                    send(window, WM_MOUSEWHEEL, makeWParam(mouseFlags(b.state), uint32_t(delta)),
                         makeLParam(b.x_root, b.y_root), time);
                    pointer(input::PointerEvent::WHEEL, window, b.x, b.y, 0, delta, heldButtons(b.state), time);
                }
                break;
            }
            unsigned int mask;
            uint32_t downMessage;
            int index;
            if (b.button == 1) {
                mask = Button1Mask;
                downMessage = WM_LBUTTONDOWN;
                index = 0;
            } else if (b.button == 3) {
                mask = Button3Mask;
                downMessage = WM_RBUTTONDOWN;
                index = 1;
            } else if (b.button == 2) {
                mask = Button2Mask;
                downMessage = WM_MBUTTONDOWN;
                index = 2;
            } else {
                break;
            }
            // X reports the state before the event; the message carries the
            // state after it, as Win32 does.
            unsigned int state = down ? (b.state | mask) : (b.state & ~mask);
            if (down) {
                send(window, WM_SETCURSOR, window, makeLParam(HTCLIENT, int(downMessage)), time);
            }
            // Each Win32 button-up message follows its down message, so WM_LBUTTONDOWN + 1 is
            // WM_LBUTTONUP.
            send(window, down ? downMessage : downMessage + 1, mouseFlags(state), makeLParam(b.x, b.y), time);
            pointer(down ? input::PointerEvent::BUTTON_DOWN : input::PointerEvent::BUTTON_UP, window, b.x, b.y,
                    index, 0, heldButtons(state), time);
            break;
        }
        case KeyPress: {
            unsigned int keycode = event.xkey.keycode;
            // A press is a repeat when the key is already held (detectable auto-repeat) or when
            // the release just before it was dropped; that mark serves one press only.
            bool repeat = mKeysDown.count(keycode) != 0 || mRepeatKeycode == keycode;
            mRepeatKeycode = 0;
            mKeysDown.insert(keycode);
            key(event.xkey, true, repeat, time);
            break;
        }
        case KeyRelease: {
            unsigned int keycode = event.xkey.keycode;
            // A release followed by a press of the same keycode, with the same X time and window,
            // is an auto-repeat: it is dropped and the key stays in mKeysDown.
            if (next && next->type == KeyPress && next->xkey.keycode == keycode && next->xkey.time == event.xkey.time &&
                next->xkey.window == event.xkey.window) {
                mRepeatKeycode = keycode;  // an auto-repeat: the key stays down
                break;
            }
            mKeysDown.erase(keycode);
            key(event.xkey, false, false, time);
            break;
        }
        default:
            break;
    }
}

}  // namespace platform::window
