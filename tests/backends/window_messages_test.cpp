// X events through the window thread's translator into Win32-numbered
// message records, through the engine's window procedure to its listeners
// (the input driver, the close queue), and on as input events; and the
// engine's icon files. All without an X server: the events are made by
// hand and the keys looked up from a small table.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/cpp/win32/dx5_input/dx5_input.h"
#include "engine/cpp/win32/win32_engine.h"
#include "platform/input/direct_input.h"
#include "platform/sys/quit_signals.h"
#include "platform/window/event_translator.h"
#include "platform/window/icon.h"
#include "tests/backends/image_fixtures.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/win32/win32_time.h"

using namespace tovak;
using namespace tovak::engine;
using namespace platform::window;
using platform::input::DirectInput;

namespace {

const Atom PROTOCOLS = 301;
const Atom DELETE_WINDOW = 302;
const WindowHandle WINDOW = 0x400001;

// Keycodes 10 and up name the keysyms of the table; a key types its
// character when it has one.
class TableKeys : public KeyLookup {
public:
    std::map<unsigned, std::pair<uint32_t, std::string>> keys = {
        {10, {XK_Escape, "\x1b"}}, {11, {XK_Return, "\r"}}, {12, {XK_Control_L, ""}},
        {13, {XK_F5, ""}},         {14, {XK_a, "a"}},       {15, {XK_b, "b"}},
        {16, {XK_BackSpace, "\b"}}, {17, {XK_KP_Home, ""}},
    };
    uint32_t keysym(XKeyEvent& e) override { return keys.count(e.keycode) ? keys[e.keycode].first : 0; }
    std::string text(XKeyEvent& e) override { return keys.count(e.keycode) ? keys[e.keycode].second : ""; }
};

XEvent keyEvent(bool down, unsigned keycode, Time serverTime = 1000) {
    XEvent e;
    std::memset(&e, 0, sizeof(e));
    e.type = down ? KeyPress : KeyRelease;
    e.xkey.window = WINDOW;
    e.xkey.keycode = keycode;
    e.xkey.time = serverTime;
    return e;
}

XEvent buttonEvent(bool down, unsigned button, int x, int y, unsigned state = 0) {
    XEvent e;
    std::memset(&e, 0, sizeof(e));
    e.type = down ? ButtonPress : ButtonRelease;
    e.xbutton.window = WINDOW;
    e.xbutton.button = button;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = x + 10;
    e.xbutton.y_root = y + 10;
    e.xbutton.state = state;
    return e;
}

XEvent motionEvent(int x, int y, unsigned state = 0) {
    XEvent e;
    std::memset(&e, 0, sizeof(e));
    e.type = MotionNotify;
    e.xmotion.window = WINDOW;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.state = state;
    return e;
}

XEvent focusEvent(bool in, int mode = NotifyNormal, int detail = NotifyNonlinear) {
    XEvent e;
    std::memset(&e, 0, sizeof(e));
    e.type = in ? FocusIn : FocusOut;
    e.xfocus.window = WINDOW;
    e.xfocus.mode = mode;
    e.xfocus.detail = detail;
    return e;
}

XEvent deleteWindowEvent() {
    XEvent e;
    std::memset(&e, 0, sizeof(e));
    e.type = ClientMessage;
    e.xclient.window = WINDOW;
    e.xclient.message_type = PROTOCOLS;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(DELETE_WINDOW);
    return e;
}

// The translator with a clock that advances 10 ms an event, from 5 s.
struct Translation {
    Translation(DirectInput* source = nullptr)
        : translator(PROTOCOLS, DELETE_WINDOW, &keys, source, [this](const Message& m) { messages.push_back(m); },
                     [this] { return tick += 10; }) {
        translator.setWindowSize(WINDOW, 800, 600);
    }
    void feed(std::vector<XEvent> events) {
        for (size_t i = 0; i < events.size(); ++i) {
            translator.translate(events[i], i + 1 < events.size() ? &events[i + 1] : nullptr);
        }
    }
    std::vector<uint32_t> numbers() const {
        std::vector<uint32_t> n;
        for (const Message& m : messages) n.push_back(m.message);
        return n;
    }
    TableKeys keys;
    uint32_t tick = g_tickCountStart + 5000;
    std::vector<Message> messages;
    EventTranslator translator;
};

}  // namespace

TEST(WindowMessages, PointerEventsBecomeMouseMessages) {
    Translation t;
    t.feed({motionEvent(100, 50), buttonEvent(true, 1, 100, 50), motionEvent(120, 60, Button1Mask),
            buttonEvent(false, 1, 120, 60, Button1Mask), buttonEvent(true, 3, 5, 6), buttonEvent(false, 3, 5, 6, Button3Mask),
            buttonEvent(true, 2, 7, 8), buttonEvent(true, 4, 1, 2), buttonEvent(false, 4, 1, 2), buttonEvent(true, 5, 1, 2),
            buttonEvent(true, 8, 1, 2)});
    std::vector<uint32_t> expected = {WM_SETCURSOR, WM_MOUSEMOVE,  WM_SETCURSOR,   WM_LBUTTONDOWN, WM_SETCURSOR,
                                      WM_MOUSEMOVE, WM_LBUTTONUP,  WM_SETCURSOR,   WM_RBUTTONDOWN, WM_RBUTTONUP,
                                      WM_SETCURSOR, WM_MBUTTONDOWN, WM_MOUSEWHEEL, WM_MOUSEWHEEL};
    ASSERT_EQ(t.numbers(), expected);
    const std::vector<Message>& m = t.messages;
    EXPECT_EQ(lowWord(m[1].lParam), 100);
    EXPECT_EQ(highWord(m[1].lParam), 50);
    EXPECT_EQ(m[1].wParam, 0u);
    EXPECT_EQ(m[3].wParam, MK_LBUTTON);  // the state after the press
    EXPECT_EQ(m[5].wParam, MK_LBUTTON);
    EXPECT_EQ(m[6].wParam, 0u);          // and after the release
    EXPECT_EQ(m[8].wParam, MK_RBUTTON);  // X button 3 is the right one
    EXPECT_EQ(m[11].wParam, MK_MBUTTON);
    EXPECT_EQ(highWord(intptr_t(m[12].wParam)), 120);
    EXPECT_EQ(highWord(intptr_t(m[13].wParam)), -120);
    EXPECT_EQ(lowWord(m[12].lParam), 11);  // wheel positions are on the screen
    for (size_t i = 1; i < m.size(); ++i) {
        EXPECT_GE(m[i].time, m[i - 1].time);
        EXPECT_EQ(m[i].window, WINDOW);
    }
    // Negative positions (a drag beyond the left edge) survive the packing.
    t.messages.clear();
    t.feed({motionEvent(-5, -7, Button1Mask)});
    EXPECT_EQ(lowWord(t.messages[1].lParam), -5);
    EXPECT_EQ(highWord(t.messages[1].lParam), -7);
}

TEST(WindowMessages, KeysFocusAndCloseRequests) {
    Translation t;
    t.feed({focusEvent(true), focusEvent(true, NotifyGrab), keyEvent(true, 14), keyEvent(false, 14),
            keyEvent(true, 17), deleteWindowEvent(), focusEvent(false, NotifyNormal, NotifyInferior), focusEvent(false)});
    std::vector<uint32_t> expected = {WM_ACTIVATE, WM_SETFOCUS, WM_KEYDOWN,   WM_CHAR,
                                      WM_KEYUP,    WM_KEYDOWN,  WM_CLOSE,     WM_KILLFOCUS, WM_ACTIVATE};
    ASSERT_EQ(t.numbers(), expected);
    const std::vector<Message>& m = t.messages;
    EXPECT_EQ(m[0].wParam & 0xFFFF, WA_ACTIVE);
    EXPECT_EQ(m[8].wParam & 0xFFFF, WA_INACTIVE);
    EXPECT_EQ(m[2].wParam, uintptr_t(XK_a));
    EXPECT_EQ((m[2].lParam >> 16) & 0xFF, 0x1E);  // the scan code of "a"
    EXPECT_EQ(m[3].wParam, uintptr_t('a'));
    EXPECT_EQ((uintptr_t(m[4].lParam) >> 30) & 3, 3u);
    EXPECT_EQ((m[5].lParam >> 16) & 0xFF, 0x47);  // keypad 7 by its level-0 keysym
    EXPECT_EQ(t.translator.focusedWindow(), 0u);
}

TEST(WindowMessages, RepeatsTypeCharactersButQueueNoDeviceRecords) {
    DirectInput source;
    ref<input::DX5InputDriver> driver(new input::DX5InputDriver(source));
    driver->reset();
    Translation t(&source);
    // Messages reach the driver as the engine's window procedure hands them on.
    t.translator = EventTranslator(PROTOCOLS, DELETE_WINDOW, &t.keys, &source, [&](const Message& m) {
        t.messages.push_back(m);
        driver->handleMessage(toHwnd(m.window), m.message, m.wParam, m.lParam);
    }, [&] { return t.tick += 10; });
    t.feed({focusEvent(true),
            // Detectable auto-repeat: presses only.
            keyEvent(true, 14, 1000), keyEvent(true, 14, 1030), keyEvent(true, 14, 1060), keyEvent(false, 14, 1090),
            // Without it: release and press at the same server time.
            keyEvent(true, 15, 2000), keyEvent(false, 15, 2030), keyEvent(true, 15, 2030), keyEvent(false, 15, 2100),
            keyEvent(true, 16, 3000), keyEvent(false, 16, 3010), keyEvent(true, 11, 3020), keyEvent(false, 11, 3030)});
    driver->update();
    input::IInputDevice* keyboard = driver->getDevice("keyboard");
    auto drain = [](input::IInputObject* o) {
        std::vector<input::InputEvent> v;
        while (input::InputEvent* e = o->popEvent()) v.push_back(*e);
        return v;
    };
    std::vector<input::InputEvent> a = drain(keyboard->getObject("a"));
    ASSERT_EQ(a.size(), 2u);  // no repeats
    EXPECT_FLOAT_EQ(a[0].value, 1.0f);
    EXPECT_FLOAT_EQ(a[1].value, -1.0f);
    EXPECT_NEAR(a[0].time, 5.02, 1e-3);  // stamped on receipt: the third event
    EXPECT_NEAR(a[1].time, 5.05, 1e-3);
    std::vector<input::InputEvent> b = drain(keyboard->getObject("b"));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_LT(b[0].time, b[1].time);
    EXPECT_EQ(drain(keyboard->getObject("enter")).size(), 2u);
    // Every press typed its character, repeats included: "aaa", "bb",
    // a backspace and a return (ignored).
    EXPECT_EQ(driver->getText(), "aaab");
    int keyDowns = 0, repeats = 0;
    for (const Message& m : t.messages) {
        if (m.message == WM_KEYDOWN) {
            ++keyDowns;
            repeats += (m.lParam >> 30) & 1;
        }
    }
    EXPECT_EQ(keyDowns, 7);
    EXPECT_EQ(repeats, 3);
    driver->shutdown();
}

TEST(WindowMessages, EngineQueuesCloseRequestsAndAcquiresThroughItsListeners) {
    ref<Win32Engine> engine(new Win32Engine());
    EXPECT_THROW(Win32Engine(), InitializationException);
    DirectInput source;
    ref<input::DX5InputDriver> driver(new input::DX5InputDriver(source));
    driver->reset();  // registers itself with the engine
    Translation t(&source);
    t.translator = EventTranslator(PROTOCOLS, DELETE_WINDOW, &t.keys, &source,
                                   [&](const Message& m) { engine->windowProc(m); }, [&] { return t.tick += 10; });
    // A close request before any handler: ignored, nothing queued.
    t.feed({deleteWindowEvent()});
    EXPECT_EQ(engine->getQueuedCloseRequests(), 0u);
    EXPECT_NO_THROW(engine->update());
    int closes = 0;
    engine->setCloseHandler([&] { ++closes; });
    t.feed({deleteWindowEvent(), deleteWindowEvent()});
    EXPECT_EQ(closes, 0);  // run on the main thread's update only
    engine->update();
    EXPECT_EQ(closes, 2);
    engine->update();
    EXPECT_EQ(closes, 2);
    // Activation acquires the devices: keys pressed then are queued.
    t.feed({keyEvent(true, 10), keyEvent(false, 10)});
    driver->update();
    EXPECT_EQ(driver->getDevice("keyboard")->getObject("esc")->getEventCount(), 0u);
    t.feed({focusEvent(true), keyEvent(true, 10), keyEvent(false, 10)});
    driver->update();
    EXPECT_EQ(driver->getDevice("keyboard")->getObject("escape")->getEventCount(), 2u);
    // A listener registered twice hears every message once.
    struct Counter : IWindowListener {
        int n = 0;
        void handleMessage(HWND, uint32_t, uintptr_t, intptr_t) override { ++n; }
    } counter;
    engine->addWindowListener(&counter);
    engine->addWindowListener(&counter);
    t.feed({motionEvent(1, 1)});
    EXPECT_EQ(counter.n, 2);  // WM_SETCURSOR and WM_MOUSEMOVE
    engine->removeWindowListener(&counter);
    t.feed({motionEvent(2, 2)});
    EXPECT_EQ(counter.n, 2);
    // WM_QUIT ends the loop after the update's other work.
    engine->setCloseHandler([&] { ++closes; });
    t.feed({deleteWindowEvent()});
    Message quit;
    quit.message = WM_QUIT;
    engine->windowProc(quit);
    uint32_t frames = engine->getFrameCount();
    EXPECT_THROW(engine->update(), NormalComponentShutdown);
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(engine->getFrameCount(), frames + 1);
    EXPECT_THROW(engine->destroyWindow(reinterpret_cast<HWND>(uintptr_t(0x1234))), SystemException);
    driver->shutdown();
}

// The display and the input driver remove themselves at shut-down and are
// freed then: a message the window thread is handing them at that moment
// must be over when the removal returns. Here a thread of the test plays
// the window thread and feeds the window procedure without pause; each
// listener's call lingers, so that the removal comes while it runs.
TEST(WindowMessages, ARemovedListenerIsNeitherCalledNorStillInACall) {
    ref<Win32Engine> engine(new Win32Engine());
    struct Lingering : IWindowListener {
        std::atomic<bool> entered{false};
        std::atomic<bool> removed{false};
        std::atomic<int>* lateCalls = nullptr;
        int calls = 0;  // the listener's own state, written in its calls
        void handleMessage(HWND, uint32_t, uintptr_t, intptr_t) override {
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++calls;
            if (removed) ++*lateCalls;
        }
    };
    std::atomic<int> lateCalls{0};
    std::atomic<bool> stop{false};
    std::thread windowThread([&] {
        Message m;
        m.message = WM_MOUSEMOVE;
        while (!stop) {
            engine->windowProc(m);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 5; ++round) {
        Lingering* listener = new Lingering;
        listener->lateCalls = &lateCalls;
        engine->addWindowListener(listener);
        while (!listener->entered) {
            std::this_thread::yield();
        }
        engine->removeWindowListener(listener);
        listener->removed = true;
        EXPECT_GE(listener->calls, 1);  // no call under way: its state is the caller's
        delete listener;
    }
    stop = true;
    windowThread.join();
    EXPECT_EQ(lateCalls.load(), 0) << "a call went on after its listener's removal returned";
}

// A listener may remove itself, and others, from its own call: the call
// that is under way on this thread is not waited for, and a listener
// removed there is not called again.
TEST(WindowMessages, AListenerRemovesItselfAndAnotherFromItsCall) {
    ref<Win32Engine> engine(new Win32Engine());
    struct Counter : IWindowListener {
        int n = 0;
        void handleMessage(HWND, uint32_t, uintptr_t, intptr_t) override { ++n; }
    };
    struct Remover : IWindowListener {
        Win32Engine* engine = nullptr;
        IWindowListener* other = nullptr;
        int n = 0;
        void handleMessage(HWND, uint32_t, uintptr_t, intptr_t) override {
            ++n;
            engine->removeWindowListener(other);
            engine->removeWindowListener(this);
        }
    };
    Counter before, after;
    Remover remover;
    remover.engine = engine.get();
    remover.other = &after;
    engine->addWindowListener(&before);
    engine->addWindowListener(&remover);
    engine->addWindowListener(&after);
    std::thread windowThread([&] {
        Message m;
        m.message = WM_MOUSEMOVE;
        engine->windowProc(m);
        engine->windowProc(m);
    });
    windowThread.join();
    EXPECT_EQ(before.n, 2);
    EXPECT_EQ(remover.n, 1);
    EXPECT_EQ(after.n, 0);
}

// A quit signal ends the main loop at the engine's next update, the way
// the window system's quit does, and says which signal it was.
TEST(WindowMessages, AQuitSignalEndsTheEnginesUpdate) {
    ref<Win32Engine> engine(new Win32Engine());
    platform::sys::installQuitSignalHandlers();
    platform::sys::clearQuitSignal();
    EXPECT_NO_THROW(engine->update());
    raise(SIGINT);
    try {
        engine->update();
        ADD_FAILURE() << "no shut-down after SIGINT";
    } catch (const NormalComponentShutdown& e) {
        EXPECT_EQ(e.getMessage(), "signal SIGINT");
    }
    platform::sys::clearQuitSignal();
    EXPECT_NO_THROW(engine->update());
}

TEST(WindowMessages, NoDisplayIsAClearInitializationError) {
    const char* saved = std::getenv("DISPLAY");
    std::string keep = saved ? saved : "";
    setenv("DISPLAY", ":4093", 1);  // no server listens there
    ref<Win32Engine> engine(new Win32Engine());
    try {
        engine->reset();
        FAIL() << "reset without a display";
    } catch (const InitializationException& e) {
        EXPECT_NE(e.getMessage().find("cannot open the X display ':4093'"), std::string::npos) << e.getMessage();
        EXPECT_NE(e.getMessage().find("DISPLAY"), std::string::npos);
    }
    if (saved) {
        setenv("DISPLAY", keep.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

// --- icon files ---

namespace {

typedef std::vector<uint8_t> Bytes;

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

Bytes iconFile(const Bytes& image, uint16_t type = 1, uint16_t count = 1, uint32_t offset = 22, int sizeDelta = 0) {
    Bytes f;
    put16(f, 0);
    put16(f, type);
    put16(f, count);
    f.insert(f.end(), {2, 2, 0, 0});
    put16(f, 1);
    put16(f, 32);
    put32(f, uint32_t(int(image.size()) + sizeDelta));
    put32(f, offset);
    f.resize(offset, 0);
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

// A 2 x 2 DIB: top row red, green; bottom row blue, white; with mask.
Bytes dib(int bits, bool mask) {
    Bytes d;
    put32(d, 40);
    put32(d, 2);
    put32(d, 4);
    put16(d, 1);
    put16(d, uint16_t(bits));
    for (int i = 0; i < 6; ++i) put32(d, 0);
    const uint8_t bgr[4][3] = {{255, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}};  // bottom row first
    if (bits == 1) {
        d.insert(d.end(), {0, 0, 0, 0, 255, 255, 255, 0});  // black, white
        d.insert(d.end(), {0x40, 0, 0, 0, 0x80, 0, 0, 0});  // bottom: black white; top: white black
    } else {
        for (int row = 0; row < 2; ++row) {
            Bytes r;
            for (int x = 0; x < 2; ++x) {
                const uint8_t* p = bgr[2 * row + x];
                r.insert(r.end(), p, p + 3);
                if (bits == 32) r.push_back(0);
            }
            while (r.size() % 4) r.push_back(0);
            d.insert(d.end(), r.begin(), r.end());
        }
    }
    // AND mask: the bottom-left pixel transparent.
    d.insert(d.end(), {uint8_t(mask ? 0x80 : 0), 0, 0, 0, 0, 0, 0, 0});
    return d;
}

ref<io::IStream> streamOf(const Bytes& bytes) {
    ref<Buffer> buffer(new Buffer(unsigned(bytes.size())));
    if (!bytes.empty()) std::memcpy(buffer->data, bytes.data(), bytes.size());
    return ref<io::IStream>(new io::BufferInputStream(buffer));
}

}  // namespace

TEST(IconFiles, DibAndPngPictures) {
    struct Case {
        int bits;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {32, 0xFFFF0000u, 0xFF00FF00u, 0x00000000u, 0xFFFFFFFFu},
        {24, 0xFFFF0000u, 0xFF00FF00u, 0x00000000u, 0xFFFFFFFFu},
        {1, 0xFFFFFFFFu, 0xFF000000u, 0x00000000u, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        IconHandle icon = readIconFile(streamOf(iconFile(dib(c.bits, true))).get());
        ASSERT_TRUE(icon) << c.bits;
        ASSERT_EQ(icon->width, 2);
        ASSERT_EQ(icon->height, 2);
        EXPECT_EQ(icon->argb[0], c.topLeft) << c.bits;
        EXPECT_EQ(icon->argb[1], c.topRight) << c.bits;
        EXPECT_EQ(icon->argb[2], c.bottomLeft) << c.bits;
        EXPECT_EQ(icon->argb[3], c.bottomRight) << c.bits;
    }
    vantrel_test::Picture picture = vantrel_test::testPicture(true);
    IconHandle png = readIconFile(streamOf(iconFile(vantrel_test::writePng(picture, true))).get());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, picture.width);
    EXPECT_EQ(png->height, picture.height);
    vantrel_test::Rgba p = picture.at(1, 2);
    EXPECT_EQ(png->argb[2 * size_t(picture.width) + 1],
              uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
    // The image may start after a gap.
    EXPECT_TRUE(readIconFile(streamOf(iconFile(dib(24, false), 1, 1, 40)).get()));
}

TEST(IconFiles, OtherKindsGiveNoIconAndDamagedFilesThrow) {
    EXPECT_FALSE(readIconFile(streamOf(iconFile(dib(32, true), 2)).get()));     // a cursor file
    EXPECT_FALSE(readIconFile(streamOf(iconFile(dib(32, true), 1, 2)).get()));  // two images
    Bytes whole = iconFile(dib(32, true));
    EXPECT_THROW(readIconFile(streamOf(Bytes(whole.begin(), whole.begin() + 4)).get()), io::EOFException);
    EXPECT_THROW(readIconFile(streamOf(Bytes(whole.begin(), whole.begin() + 30)).get()), io::EOFException);
    // The entry claims more bytes than the file has, or a huge image.
    EXPECT_THROW(readIconFile(streamOf(iconFile(dib(32, true), 1, 1, 22, 100)).get()), io::EOFException);
    EXPECT_THROW(readIconFile(streamOf(iconFile(dib(32, true), 1, 1, 22, 0x7FFFFFF)).get()), InvalidArgumentException);
    // The image offset points into the directory.
    Bytes inside = whole;
    inside[18] = 6;
    EXPECT_THROW(readIconFile(streamOf(inside).get()), InvalidArgumentException);
    // The image is shorter than its own header says, or no picture at all.
    Bytes shortDib = dib(32, true);
    shortDib.resize(shortDib.size() - 6);
    EXPECT_THROW(readIconFile(streamOf(iconFile(shortDib)).get()), InvalidArgumentException);
    Bytes wrongBits = dib(32, true);
    wrongBits[14] = 16;
    EXPECT_THROW(readIconFile(streamOf(iconFile(wrongBits)).get()), InvalidArgumentException);
    Bytes brokenPng = vantrel_test::writePng(vantrel_test::testPicture(false), false);
    brokenPng.resize(40);
    EXPECT_THROW(readIconFile(streamOf(iconFile(brokenPng)).get()), InvalidArgumentException);
    EXPECT_THROW(readIconFile(streamOf(iconFile(Bytes{1, 2, 3})).get()), InvalidArgumentException);
}

TEST(IconFiles, TheGameIcons) {
    for (auto c : {std::make_pair("small.ico", 16), std::make_pair("big.ico", 32)}) {
        std::string path = std::string(VANTREL_BINARY_DIR) + "/distdata/" + c.first;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            GTEST_SKIP() << "no generated data: " << path;
        }
        Bytes bytes;
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(ch));
        std::fclose(f);
        IconHandle icon = readIconFile(streamOf(bytes).get());
        ASSERT_TRUE(icon) << c.first;
        EXPECT_EQ(icon->width, c.second);
        EXPECT_EQ(icon->height, c.second);
        EXPECT_LT(icon->argb[0] >> 24, 128u) << "the corners are transparent";
        EXPECT_EQ(icon->argb[size_t(c.second) * size_t(c.second / 2) + size_t(c.second / 2)] >> 24, 0xFFu);
    }
}
