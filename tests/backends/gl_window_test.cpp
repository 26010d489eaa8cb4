// The engine's window on a real X server: the window thread, the video
// driver's window and display with a GL context, the window's properties
// as another client sees them, and the listeners' activation.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/cpp/win32/dx5_input/dx5_input.h"
#include "engine/cpp/win32/wgl_video/wgl_video.h"
#include "engine/cpp/win32/win32_engine.h"
#include "platform/window/window_thread.h"
#include "tests/backends/display_expected.h"
#include "tlib0/cpp/io/buffer_streams.h"

using namespace tovak;
using namespace tovak::engine;
using namespace tovak::engine::video;

namespace {

// Polls every 10 ms until the condition holds or ms milliseconds pass (5 s by default), then
// checks once more, so a condition that turns true right at the deadline still counts.
template <class F>
bool waitFor(F condition, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A one-image 32-bit icon file of a solid colour.
ref<io::IStream> iconStream(int size) {
    std::vector<uint8_t> f;
    auto p16 = [&](uint32_t v) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); };
    auto p32 = [&](uint32_t v) { p16(v & 0xFFFF); p16(v >> 16); };
    // Each AND-mask row is one bit a pixel, padded to a multiple of 4 bytes: 4 bytes for both 16
    // and 32. For size 16 the image data is 40 + 16 * 16 * 4 + 4 * 16 = 1128 bytes.
    uint32_t maskRow = uint32_t(((size + 31) / 32) * 4);
    uint32_t bytes = 40 + uint32_t(size * size * 4) + maskRow * uint32_t(size);
    // The ICO header is reserved 0, type 1 and one image. The 16-byte directory entry that follows
    // holds the width, height, no palette, reserved, one plane, 32 bits, the data size and the
    // offset 22 (6 + 16).
    p16(0); p16(1); p16(1);
    f.insert(f.end(), {uint8_t(size), uint8_t(size), 0, 0});
    p16(1); p16(32); p32(bytes); p32(22);
    // A 40-byte bitmap info header whose height is doubled to cover the colour rows plus the mask
    // rows, with one plane, 32 bits and the remaining six fields zero.
    p32(40); p32(uint32_t(size)); p32(uint32_t(2 * size)); p16(1); p16(32);
    for (int i = 0; i < 6; ++i) p32(0);
    // Each pixel is stored B, G, R, A, giving opaque red; the all-zero mask shows every pixel.
    for (int i = 0; i < size * size; ++i) f.insert(f.end(), {0, 0, 255, 255});
    f.insert(f.end(), maskRow * uint32_t(size), 0);
    ref<Buffer> b(new Buffer(unsigned(f.size())));
    std::memcpy(b->data, f.data(), f.size());
    return ref<io::IStream>(new io::BufferInputStream(b));
}

// Counts WM_ACTIVATE messages whose low word is not WA_INACTIVE. The count is atomic because the
// test reads it through waitFor from its own thread.
struct ActivationListener : IWindowListener {
    std::atomic<int> activations{0};
    void handleMessage(HWND, uint32_t message, uintptr_t wParam, intptr_t) override {
        if (message == platform::window::WM_ACTIVATE && (wParam & 0xFFFF) != platform::window::WA_INACTIVE) {
            ++activations;
        }
    }
};

class GlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        // A second X connection of the test's own, so the engine's window is checked the way
        // another client sees it.
        observer = name && *name ? XOpenDisplay(name) : nullptr;
        if (!observer) {
            VANTREL_NO_DISPLAY("cannot open DISPLAY");
        }
    }
    void TearDown() override {
        if (observer) XCloseDisplay(observer);
    }
    Display* observer = nullptr;
};

}  // namespace

TEST_F(GlWindow, DriverOpensTheWindowAndTheDisplayDraws) {
    ref<Win32Engine> engine(new Win32Engine());
    ref<input::DX5InputDriver> inputDriver(new input::DX5InputDriver());
    ref<gl_video::WGLVideoDriver> driver(new gl_video::WGLVideoDriver());
    // A second WGLVideoDriver, made while one already exists, must throw InitializationException.
    EXPECT_THROW(gl_video::WGLVideoDriver(), InitializationException);
    engine->reset();
    ASSERT_NE(engine->getHiddenWindow(), nullptr);
    // Before any display config is set, getDisplay throws, and an empty config list is refused.
    EXPECT_THROW(driver->getDisplay(), ConfigurationException);
    EXPECT_THROW(driver->setDisplayConfigs(DisplayConfigList()), InvalidArgumentException);
    driver->setMode(IVideoDriver::FULLSCREEN);
    driver->setMode(IVideoDriver::WINDOWED);
    ref<DisplayConfig> config(new DisplayConfig());
    config->title = "Vantrel";
    config->width = 800;
    config->height = 600;
    config->colourDepth = 16;
    config->showCursor = true;
    config->clear.colour[0] = 1.0f;
    config->clear.colour[1] = 0.0f;
    config->clear.colour[2] = 1.0f;
    config->clear.colour[3] = 1.0f;
    driver->setDisplayConfig(config);
    // A config can be set only once; the second call throws.
    EXPECT_THROW(driver->setDisplayConfig(config), InitializationException);
    // The 16- and 32-pixel icons are given before the driver's reset, after which the driver has
    // exactly one window.
    engine->setIcons(iconStream(16).get(), iconStream(32).get());
    driver->reset();
    IVideoDisplay* display = driver->getDisplay();
    display->reset();
    inputDriver->reset();
    ASSERT_EQ(driver->getWindows().size(), 1u);
    Window w = Window(toWindow(driver->getWindows()[0]));

    // As another client sees it.
    ASSERT_TRUE(waitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(observer, w, &a) && a.map_state == IsViewable;
    }));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(observer, w, &a));
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 600);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(observer, w, DefaultRootWindow(observer), 0, 0, &x, &y, &child);
    EXPECT_GE(x, 10);  // (10, 10), or below a window manager's frame
    EXPECT_GE(y, 10);
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(observer, w, &title));
    EXPECT_STREQ(title, "Vantrel");
    XFree(title);
    XSizeHints hints;
    long supplied = 0;
    // Equal minimum and maximum sizes in the normal hints keep the window at 800 x 600.
    ASSERT_TRUE(XGetWMNormalHints(observer, w, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 800);
    EXPECT_EQ(hints.max_width, 800);
    EXPECT_EQ(hints.min_height, 600);
    EXPECT_EQ(hints.max_height, 600);
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // _NET_WM_ICON is a CARDINAL list holding width, height and then ARGB pixels for each icon: 2
    // + 256 + 2 + 1024 = 1284 items. Xlib returns format-32 items as longs, hence the unsigned
    // long view and the 32-bit mask; 0xFFFF0000 is the opaque red of iconStream.
    XGetWindowProperty(observer, w, XInternAtom(observer, "_NET_WM_ICON", False), 0, 1 << 16, False, XA_CARDINAL,
                       &type, &format, &items, &after, &data);
    ASSERT_TRUE(data);
    unsigned long* icon = reinterpret_cast<unsigned long*>(data);
    EXPECT_EQ(items, 2u + 16 * 16 + 2u + 32 * 32);
    EXPECT_EQ(icon[0], 16u);
    EXPECT_EQ(icon[2] & 0xFFFFFFFFu, 0xFFFF0000u);
    XFree(data);

    // The display's frame reaches the window, as another client reads it.
    unsigned long pixel = 0;
    // Keeps calling update until the pixel at the window's centre (400, 300) reads 0xFF00FF, the
    // clear colour (1, 0, 1). The mask drops any bits above 24.
    EXPECT_TRUE(waitFor([&] {
        display->update();
        XImage* image = XGetImage(observer, w, 400, 300, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return (pixel & 0xFFFFFF) == 0xFF00FF;
    })) << std::hex << pixel;
    ASSERT_NE(display->getPointer(), nullptr);
    EXPECT_EQ(display->getPointer()->getName(), "System Pointer");

    // The display focused its window; a listener that comes afterwards is
    // told that it is active.
    platform::window::WindowThread* thread = engine->getWindowThread();
    // The check waits until the window thread's focus is the driver's window, so the listener
    // added afterwards has an active window to be told about.
    ASSERT_TRUE(waitFor([&] { return thread->getFocus() == toWindow(driver->getWindows()[0]); }));
    ActivationListener late;
    engine->addWindowListener(&late);
    EXPECT_TRUE(waitFor([&] { return late.activations.load() >= 1; }));
    engine->removeWindowListener(&late);

    // Shutdown in reverse order: the window goes, the thread is joined.
    inputDriver->shutdown();
    display->shutdown();
    driver->shutdown();
    engine->shutdown();
    // Engine shutdown ends the window thread and clears the engine's pointer to it.
    EXPECT_EQ(engine->getWindowThread(), nullptr);
    XSync(observer, False);
    // Polls the root's children until w is no longer among them; the XSync first flushes the
    // observer's connection.
    EXPECT_TRUE(waitFor([&] {
        Window root, parent;
        Window* children = nullptr;
        unsigned n = 0;
        XQueryTree(observer, DefaultRootWindow(observer), &root, &parent, &children, &n);
        bool found = false;
        for (unsigned i = 0; i < n; ++i) found = found || children[i] == w;
        if (children) XFree(children);
        return !found;
    }));
}

// A standalone WindowThread whose handler returns the message plus one (0x1234 gives 0x1235) and
// records the thread it ran on. A window is destroyed only once. After stop, sendMessage returns 0
// and createWindow returns 0.
TEST_F(GlWindow, WindowThreadRunsRequestsOnItsOwnThread) {
    platform::window::WindowThread thread;
    std::thread::id handlerThread;
    std::string why;
    ASSERT_TRUE(thread.start(
        [&](const platform::window::Message& m) -> intptr_t {
            handlerThread = std::this_thread::get_id();
            return intptr_t(m.message) + 1;
        },
        nullptr, why))
        << why;
    EXPECT_NE(thread.hiddenWindow(), 0u);
    platform::window::Message m;
    m.message = 0x1234;
    EXPECT_EQ(thread.sendMessage(m), 0x1235);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    platform::window::WindowParams params;
    params.framed = false;
    platform::window::WindowHandle w = thread.createWindow(params);
    ASSERT_NE(w, 0u);
    int cw = 0, ch = 0;
    EXPECT_TRUE(thread.getClientSize(w, cw, ch));
    // 100 is the client width the default WindowParams give.
    EXPECT_EQ(cw, 100);
    EXPECT_TRUE(thread.destroyWindow(w));
    EXPECT_FALSE(thread.destroyWindow(w));
    thread.stop();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.sendMessage(m), 0);  // nothing runs after stop
    EXPECT_EQ(thread.createWindow(params), 0u);
}
