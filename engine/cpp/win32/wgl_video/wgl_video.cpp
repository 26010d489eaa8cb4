/*
 * Implements the video driver and its window displays on top of the engine's window thread. The
 * driver's reset first shuts down. Then createWindows makes or adopts one window and one pixel
 * format per configuration, and createDisplays pairs each configuration, by index, with its window
 * and format in a WGLVideoDisplay. A display's reset registers it as a window listener, makes its
 * GL context current and shows and focuses the window. From then on handleMessage runs on the
 * window thread and feeds the pointer shared under mPointerMutex, while update presents frames on
 * the caller's thread.
 */
#include "engine/cpp/win32/wgl_video/wgl_video.h"

#include <GL/glew.h>

#include <cstring>

#include "engine/cpp/video/freetype_font/freetype_font.h"
#include "platform/sys/clock.h"
#include "platform/sys/message_box.h"
#include "platform/window/window_thread.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::gl_video {

using namespace platform::window;

namespace {

// Used where the engine cannot be done without; other paths call getInstance themselves and skip
// their work when it is null.
Win32Engine* requireEngine() {
    Win32Engine* engine = Win32Engine::getInstance();
    if (!engine) {
        throw InitializationException("the video driver needs the engine's window thread: no Win32Engine exists");
    }
    return engine;
}

// A message time of zero is taken as "none", and the clock's current tick count is used so that
// events still get a stamp.
uint32_t messageTick() {
    uint32_t t = currentMessageTime();
    return t ? t : platform::sys::tickCount();
}

}  // namespace

// ---------------------------------------------------------------------------
// Display

WGLVideoDisplay::WGLVideoDisplay(ref<DisplayConfig> config, HWND window, int mode,
                                 const platform::gl::PixelFormat& format)
    : GLVideoDisplay(config), mWindow(window), mMode(mode), mPixelFormat(format) {
    // A supplied window brings its own device and GL contexts in the configuration; mOwnContext
    // stays false, so the destructor never destroys that context.
    if (mConfig->window) {
        mDeviceContext = static_cast<::Display*>(mConfig->deviceContext);
        mGLContext = mConfig->glContext;
    }
}

// removeWindowListener waits until no call into this display is running on another thread, so the
// context is destroyed only once the listener can no longer use it.
WGLVideoDisplay::~WGLVideoDisplay() {
    if (Win32Engine* engine = Win32Engine::getInstance()) {
        engine->removeWindowListener(this);
    }
    if (mOwnContext && mGLContext) {
        platform::gl::destroyContext(mDeviceContext, mGLContext);
    }
}

WindowThread* WGLVideoDisplay::windowThread() const {
    Win32Engine* engine = Win32Engine::getInstance();
    return engine ? engine->getWindowThread() : nullptr;
}

// Order matters: shutdown unregisters the display, the pointer is replaced under the same lock the
// listener copies it under, and the listener is registered before the WM_SETFOCUS at the end is
// posted, so that message reaches this display.
void WGLVideoDisplay::reset() {
    shutdown();
    {
        std::lock_guard<std::mutex> lock(mPointerMutex);
        // Every object of the new pointer starts at its initial value, so the first position and
        // button values after a reset always queue events.
        mPointer = ref<WindowSystemPointer>(new WindowSystemPointer());
    }
    Win32Engine* engine = requireEngine();
    engine->addWindowListener(this);
    initContext();
    // The result is kept for getSwapControl; NONE only logs a warning and reset goes on.
    mSwapControl = platform::gl::setSwapInterval(mDeviceContext, toWindow(mWindow), mConfig->swapInterval);
    if (mSwapControl == platform::gl::SwapControl::NONE) {
        TE_LOG(WARN)("GLX_EXT_swap_control not supported");
    }
    show(1);
    if (WindowThread* thread = windowThread()) {
        thread->setFocus(toWindow(mWindow));
    }
    // The posted WM_SETFOCUS arrives on the window thread through the listener registered above,
    // and handleMessage answers it with clip.
    engine->postMessage(mWindow, WM_SETFOCUS, 0, 0);
}

// For an engine-made window, each missing piece is obtained in turn (display connection, pixel
// format, context), and a context created here is marked as owned. For a supplied window, the
// constructor must already have set both handles. Either way the context is made current before
// GLVideoDisplay::reset, so GL calls that follow have a context.
void WGLVideoDisplay::initContext() {
    if (!mConfig->window) {
        if (mMode == IVideoDriver::FULLSCREEN) {
            TE_LOG(INFO)("full-screen mode: the X server's display mode is left as it is");
        }
        if (!mDeviceContext) {
            std::string why;
            mDeviceContext = platform::gl::mainDisplay(why);
            if (!mDeviceContext) {
                TE_LOG(ERROR)("%s", why.c_str());
                throw InitializationException("GetDC() failed");
            }
        }
        // A visualId of zero means no format was chosen yet. The driver passes in the format it
        // built the window with, so the window's visual and the context's format match.
        if (mPixelFormat.visualId == 0) {
            std::string why;
            if (!platform::gl::choosePixelFormat(mDeviceContext, mConfig->colourDepth, mPixelFormat, why)) {
                TE_LOG(ERROR)("%s", why.c_str());
                throw InitializationException("ChoosePixelFormat() failed");
            }
        }
        if (!mGLContext) {
            mGLContext = platform::gl::createContext(mDeviceContext, mPixelFormat);
            if (!mGLContext) {
                throw InitializationException("wglCreateContext() failed");
            }
            mOwnContext = true;
        }
    }
    // This also rejects a supplied window whose configuration carried a null device or GL context.
    if (!mDeviceContext || !mGLContext ||
        !platform::gl::makeCurrent(mDeviceContext, toWindow(mWindow), mGLContext)) {
        throw InitializationException("wglMakeCurrent() failed");
    }
    GLVideoDisplay::reset();
    // glGetString can return null, so the result is checked before strcmp.
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (renderer && std::strcmp(reinterpret_cast<const char*>(renderer), "GDI Generic") == 0) {
        // The software renderer that a Windows machine without a graphics
        // driver falls back to; Mesa's renderers have other names.
        TE_LOG(WARN)("You are running in OpenGL software mode.");
        platform::sys::showMessageBox(
            "Performance Issue",
            "You are running in OpenGL software mode.\nTo get the best experience from Vantrel, you should run it "
            "with hardware acceleration.\nPlease visit your computer manufacturer's website for information on "
            "enabling hardware OpenGL support.",
            platform::sys::MessageBoxKind::OK);
    }
}

// For a supplied window, the configuration's size follows the client area every frame, and
// mapPointerPosition scales positions by it; both dimensions are truncated to 16 bits. glFinish
// lets the two profile sections time GPU completion and the swap separately.
void WGLVideoDisplay::update() {
    TE_PROFILE_SECTION("WGLVideoDisplay::update");
    if (mConfig->window) {
        int width = 0, height = 0;
        WindowThread* thread = windowThread();
        if (thread && thread->getClientSize(toWindow(mWindow), width, height)) {
            mConfig->width = uint16_t(width);
            mConfig->height = uint16_t(height);
        }
    }
    GLVideoDisplay::update();
    {
        TE_PROFILE_SECTION("glFinish()");
        glFinish();
    }
    {
        TE_PROFILE_SECTION("SwapBuffers()");
        platform::gl::swapBuffers(mDeviceContext, toWindow(mWindow));
    }
}

void WGLVideoDisplay::shutdown() {
    if (Win32Engine* engine = Win32Engine::getInstance()) {
        engine->removeWindowListener(this);
    }
    GLVideoDisplay::shutdown();
}

// Only mode 1 shows the window; any other value hides it.
void WGLVideoDisplay::show(int mode) {
    if (WindowThread* thread = windowThread()) {
        thread->showWindow(toWindow(mWindow), mode == 1);
    }
}

// A null offset becomes (0, 0). Any exception while the font is built becomes a null reference, so
// callers must check the result.
ref<IFont> WGLVideoDisplay::createFont(ref<io::IStream> fontFile, int size, bool antialiased, const float* offset) {
    try {
        float zero[2] = {0.0f, 0.0f};
        return ref<IFont>(new freetype_font::FreeTypeFont(this, fontFile, size, antialiased, offset ? offset : zero));
    } catch (...) {
        return ref<IFont>();
    }
}

void WGLVideoDisplay::clip() {
    if (!mConfig->clipCursor) {
        return;
    }
    if (WindowThread* thread = windowThread()) {
        thread->clipCursor(toWindow(mWindow));
    }
}

// The low word of lParam is the client x and the high word the client y, scaled by the
// configuration's current width and height.
void WGLVideoDisplay::mapPointerPosition(intptr_t lParam, uint32_t tick) {
    ref<WindowSystemPointer> pointer;
    {
        std::lock_guard<std::mutex> lock(mPointerMutex);
        pointer = mPointer;
    }
    if (pointer) {
        pointer->setPosition(lowWord(lParam), highWord(lParam), mConfig->width, mConfig->height, tick);
    }
}

// Runs on the window thread for every engine message and ignores those for other windows. The tick
// is read once, so the position and button events of one message carry the same stamp.
void WGLVideoDisplay::handleMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (window != mWindow) {
        return;
    }
    WindowThread* thread = windowThread();
    if (!thread) {
        return;
    }
    WindowHandle w = toWindow(mWindow);
    uint32_t tick = messageTick();
    ref<WindowSystemPointer> pointer;
    {
        std::lock_guard<std::mutex> lock(mPointerMutex);
        pointer = mPointer;
    }
    // The button's object sits at index + 3, after the three axes. It is set forced, so repeated
    // downs each queue an event. Afterwards the cursor is confined again if this window holds
    // focus.
    auto button = [&](int index, bool down) {
        mapPointerPosition(lParam, tick);
        if (pointer) {
            pointer->getWindowObject(index + 3)->setValue(down ? 1.0f : -1.0f, true, tick);
        }
        if (thread->getFocus() == w) {
            clip();
        }
    };
    switch (message) {
        case WM_SETFOCUS:
            clip();
            break;
        // Clipping to window 0 releases any confinement.
        case WM_KILLFOCUS:
            thread->clipCursor(0);
            break;
        case WM_SHOWWINDOW:
            if (wParam) {
                clip();
            } else {
                thread->clipCursor(0);
            }
            break;
        case WM_SETCURSOR:
            if (!mConfig->showCursor) {
                thread->setCursorVisible(w, false);
            }
            break;
        // The cursor is hidden only while this window has focus and the configuration hides it.
        // The button values come from the MK_ mask and are not forced, so holding the left button
        // while moving queues 1.0 only once.
        case WM_MOUSEMOVE: {
            bool focused = thread->getFocus() == w;
            thread->setCursorVisible(w, mConfig->showCursor || !focused);
            mapPointerPosition(lParam, tick);
            if (pointer) {
                const uint32_t flags[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
                for (int b = 0; b < 3; ++b) {
                    pointer->getWindowObject(b + 3)->setValue((wParam & flags[b]) ? 1.0f : -1.0f, false, tick);
                }
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            button(0, message == WM_LBUTTONDOWN);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            button(1, message == WM_RBUTTONDOWN);
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            button(2, message == WM_MBUTTONDOWN);
            break;
        case WM_MOUSEWHEEL:
            // The wheel delta is in the high word of wParam, for example 120 for one notch up. It
            // is forced, so two equal notches both queue.
            if (pointer) {
                pointer->getWindowObject(2)->setValue(float(highWord(intptr_t(wParam))), true, tick);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Driver

WGLVideoDriver* WGLVideoDriver::sInstance = nullptr;

// Only one driver may exist at a time; getInstance returns it.
WGLVideoDriver::WGLVideoDriver() {
    if (sInstance) {
        throw InitializationException("static instance already exists");
    }
    sInstance = this;
}

WGLVideoDriver::~WGLVideoDriver() {
    if (sInstance == this) {
        sInstance = nullptr;
    }
}

// Windows are created before displays because createDisplays reads mWindows and mFormats at the
// same index as mConfigs.
void WGLVideoDriver::reset() {
    shutdown();
    createWindows();
    createDisplays();
}

// Displays shut down before their windows go, so each display has left the listener list by then.
// The engine only forgets a supplied window and does not destroy it. Clearing mFormats keeps the
// three lists aligned.
void WGLVideoDriver::shutdown() {
    for (const ref<IVideoDisplay>& d : mDisplays) {
        d->shutdown();
    }
    mDisplays.clear();
    Win32Engine* engine = Win32Engine::getInstance();
    for (HWND w : mWindows) {
        if (engine) {
            engine->destroyWindow(w);
        }
    }
    mWindows.clear();
    mFormats.clear();
}

// Configurations can be set only once per driver, and neither reset nor shutdown clears
// mConfigsSet.
void WGLVideoDriver::setDisplayConfigs(const DisplayConfigList& configs) {
    if (mConfigsSet) {
        throw InitializationException("Display configs have already been set");
    }
    if (configs.empty()) {
        throw InvalidArgumentException("displayConfigs array is empty");
    }
    mConfigs = configs;
    mConfigsSet = true;
}

const DisplayConfigList& WGLVideoDriver::getDisplayConfigs() {
    if (!mConfigsSet) {
        throw ConfigurationException("Display configs have not been set");
    }
    return mConfigs;
}

const VideoDisplayList& WGLVideoDriver::getDisplays() {
    if (!mConfigsSet) {
        throw ConfigurationException("Display configs have not been set");
    }
    return mDisplays;
}

// Wraps one configuration in a list, so the set-once rule applies here as well.
void WGLVideoDriver::setDisplayConfig(ref<DisplayConfig> config) { setDisplayConfigs(DisplayConfigList{config}); }

IVideoDisplay* WGLVideoDriver::getDisplay() {
    if (mDisplays.empty()) {
        throw ConfigurationException("Displays have not been initialized");
    }
    return mDisplays.front().get();
}

// Each configuration adds exactly one entry to mWindows and one to mFormats, in order. A supplied
// window gets a default format, which initContext does not consult for such a window.
void WGLVideoDriver::createWindows() {
    Win32Engine* engine = requireEngine();
    WindowThread* thread = engine->getWindowThread();
    for (const ref<DisplayConfig>& config : getDisplayConfigs()) {
        if (config->window) {
            mWindows.push_back(config->window);
            mFormats.push_back(platform::gl::PixelFormat());
            engine->addExternalHwnd(config->window);
            continue;
        }
        // The visual is chosen on the main thread's connection before the
        // window is made with it.
        std::string why;
        ::Display* display = platform::gl::mainDisplay(why);
        if (!display) {
            TE_LOG(ERROR)("%s", why.c_str());
            throw InitializationException("GetDC() failed");
        }
        platform::gl::PixelFormat format;
        if (!platform::gl::choosePixelFormat(display, config->colourDepth, format, why)) {
            TE_LOG(ERROR)("%s", why.c_str());
            throw InitializationException("ChoosePixelFormat() failed");
        }
        // The chosen visual id is passed on, so the window is made with the visual the display
        // later uses for its context.
        HWND window = engine->createWindow(true, format.visualId);
        mWindows.push_back(window);
        mFormats.push_back(format);
        WindowHandle w = toWindow(window);
        // Windowed example: the client point (10, 10) is converted to screen coordinates, and the
        // client area is placed there at the configuration's width and height. Full screen puts
        // the client area at (0, 0).
        if (thread && (mMode == FULLSCREEN || mMode == WINDOWED)) {
            int x = 0, y = 0;
            if (mMode == WINDOWED) {
                x = 10;
                y = 10;
                thread->clientToScreen(w, x, y);
            }
            thread->setClientRect(w, x, y, config->width, config->height);
        }
        if (thread) {
            thread->setTitle(w, config->title);
            thread->showWindow(w, true);
        }
    }
}

// Relies on createWindows having filled mWindows and mFormats for every configuration.
void WGLVideoDriver::createDisplays() {
    for (size_t i = 0; i < mConfigs.size(); ++i) {
        mDisplays.push_back(ref<IVideoDisplay>(new WGLVideoDisplay(mConfigs[i], mWindows[i], mMode, mFormats[i])));
    }
}

}  // namespace tovak::engine::video::gl_video
