// X events as Win32-numbered window messages, and as the key and pointer
// records of the DirectInput-shaped source.
//
// The window thread hands every X event of its connection to translate();
// the translator sends the message records to the sink and feeds the source
// (keys and pointer, focus). It holds no X connection of its own: the keys'
// symbols and characters come from a KeyLookup, so that tests can feed
// synthetic events without a server. Times are the clock's tick count when
// the event is translated (the window thread's receipt), never X times.
//
// Messages, per X event:
// - ClientMessage WM_PROTOCOLS / WM_DELETE_WINDOW: WM_CLOSE.
// - FocusIn (not for a grab, an inferior or the pointer): WM_ACTIVATE
//   (WA_ACTIVE), then WM_SETFOCUS; the source hears focusChanged(true).
//   FocusOut of the focused window: WM_KILLFOCUS, then WM_ACTIVATE
//   (WA_INACTIVE); the source hears focusChanged(false) first.
// - MapNotify, UnmapNotify: WM_SHOWWINDOW with 1 or 0.
// - ConfigureNotify with a new size: WM_SIZE (lParam width, height).
// - Expose (the last of a series): WM_PAINT. DestroyNotify: WM_DESTROY.
// - MotionNotify: WM_SETCURSOR (HTCLIENT, WM_MOUSEMOVE), then WM_MOUSEMOVE
//   with the held buttons and keys as MK_* flags and the position in lParam.
// - ButtonPress / ButtonRelease of X buttons 1, 2, 3: WM_LBUTTONDOWN/UP,
//   WM_MBUTTONDOWN/UP, WM_RBUTTONDOWN/UP (the flags after the change; a
//   press is preceded by WM_SETCURSOR). Buttons 4 and 5 (pressed):
//   WM_MOUSEWHEEL with +120 or -120 in the high word of wParam and the
//   screen position in lParam. Other buttons: nothing.
// - KeyPress: WM_KEYDOWN (wParam the level-0 keysym, lParam the repeat
//   count 1, the scan code in bits 16 to 23, the extended flag in bit 24
//   and, for a repeat, bit 30), then one WM_CHAR for every character the key
//   types (Latin-1 codes; backspace 8, return 13, escape 27). KeyRelease:
//   WM_KEYUP (bits 30 and 31 set).
// Key repeats: with detectable auto-repeat, a press of a key already down
// is a repeat. Without it, X sends a release and a press with the same
// time; translate() is given the event that follows, drops such a release
// and marks the press as a repeat. Repeats give WM_KEYDOWN and WM_CHAR,
// never a device record (the source ignores presses of held keys).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/input/direct_input.h"
#include "platform/window/messages.h"

namespace platform::window {

class KeyLookup {
public:
    virtual ~KeyLookup() = default;
    // The level-0 keysym of the key (XLookupKeysym(event, 0)).
    virtual uint32_t keysym(XKeyEvent& event) = 0;
    // The characters the key types with the event's modifiers, Latin-1.
    virtual std::string text(XKeyEvent& event) = 0;
};

// The lookup of a live connection: XLookupKeysym and XLookupString.
class XKeyLookup : public KeyLookup {
public:
    uint32_t keysym(XKeyEvent& event) override;
    std::string text(XKeyEvent& event) override;
};

class EventTranslator {
public:
    typedef std::function<void(const Message&)> Sink;
    typedef std::function<uint32_t()> Clock;

    // source may be null (no device records). An empty clock is the
    // platform tick count.
    EventTranslator(Atom wmProtocols, Atom wmDeleteWindow, KeyLookup* keys, input::DirectInput* source, Sink sink,
                    Clock clock = Clock());

    // next: the event that follows in the queue, or null; it is only
    // looked at, never consumed.
    void translate(XEvent& event, const XEvent* next);

    // The size of a window's client area as the last ConfigureNotify (or
    // setWindowSize) gave it.
    void setWindowSize(WindowHandle window, int width, int height);
    void forgetWindow(WindowHandle window);
    // The window that has the keyboard focus; 0 for none.
    WindowHandle focusedWindow() const { return mFocused; }
    // The window most recently activated and not deactivated since; the
    // same as focusedWindow.
    bool isActive(WindowHandle window) const { return window != 0 && window == mFocused; }

private:
    void send(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t time);
    void focusIn(WindowHandle window, uint32_t time);
    void focusOut(WindowHandle window, uint32_t time);
    void pointer(input::PointerEvent::Kind kind, WindowHandle window, int x, int y, int button, int wheel,
                 uint32_t buttons, uint32_t time);
    void key(XKeyEvent& event, bool down, bool repeat, uint32_t time);
    static uint32_t mouseFlags(unsigned int state);
    static uint32_t heldButtons(unsigned int state);

    Atom mWmProtocols;
    Atom mWmDeleteWindow;
    KeyLookup* mKeys;
    input::DirectInput* mSource;
    Sink mSink;
    Clock mClock;
    WindowHandle mFocused = 0;
    std::map<WindowHandle, std::pair<int, int>> mSizes;
    std::set<unsigned int> mKeysDown;
    // A press X sent right after a release of the same key at the same time
    // (an auto-repeat without detectable repeats).
    unsigned int mRepeatKeycode = 0;
};

}  // namespace platform::window
