// The video driver on the engine's windows and GLX: one window and one
// window display for every display configuration. The display is the
// OpenGL display with a window: its visual and GL context (made current on
// the main thread's own X connection), the presentation of every frame,
// the window's pointer device fed from the window messages, cursor
// visibility and confinement, and fonts through FreeType.
//
// Modes: 2 windowed: a framed, non-resizable window whose client area
// starts at the screen point that was the client point (10, 10) of the
// fresh window. 1 full screen: the client area at the screen's origin; the
// X server's display mode is never changed, so none is left behind,
// whatever ends the program. Any other mode leaves the window where it was
// made.
#pragma once

#include <mutex>
#include <vector>

#include "engine/cpp/video/display.h"
#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "engine/cpp/win32/wgl_video/window_system_pointer.h"
#include "engine/cpp/win32/win32_engine.h"
#include "platform/gl/glx_context.h"

namespace tovak::engine::video::gl_video {

class WGLVideoDisplay : public GLVideoDisplay, public IWindowListener {
public:
    WGLVideoDisplay(ref<DisplayConfig> config, HWND window, int mode,
                    const platform::gl::PixelFormat& format = platform::gl::PixelFormat());
    ~WGLVideoDisplay() override;

    // Listener registered, context current, swap interval set, window shown
    // and focused; a new pointer device.
    void reset() override;
    // Draws the frame, finishes it and swaps the buffers.
    void update() override;
    void shutdown() override;

    void show(int mode) override;
    input::IInputDevice* getPointer() override { return mPointer.get(); }
    // A FreeType font of this display; any failure gives a null reference.
    ref<IFont> createFont(ref<io::IStream> fontFile, int size, bool antialiased, const float* offset) override;

    // The window listener, on the window thread.
    void handleMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // Sets axes 0 and 1 of the pointer from a message's lParam.
    void mapPointerPosition(intptr_t lParam, uint32_t tick);

    HWND getWindow() const { return mWindow; }
    WindowSystemPointer* getSystemPointer() { return mPointer.get(); }
    platform::gl::SwapControl getSwapControl() const { return mSwapControl; }

private:
    void initContext();
    // Confines the cursor when the configuration says so.
    void clip();
    platform::window::WindowThread* windowThread() const;

    HWND mWindow;
    int mMode;
    ::Display* mDeviceContext = nullptr;
    void* mGLContext = nullptr;
    bool mOwnContext = false;
    platform::gl::PixelFormat mPixelFormat;
    platform::gl::SwapControl mSwapControl = platform::gl::SwapControl::NONE;
    // Replaced by reset on the main thread, read by the listener.
    std::mutex mPointerMutex;
    ref<WindowSystemPointer> mPointer;
};

class WGLVideoDriver : public IVideoDriver, public SimpleIObject {
public:
    // InitializationException "static instance already exists" while
    // another driver exists.
    WGLVideoDriver();
    ~WGLVideoDriver() override;

    static WGLVideoDriver* getInstance() { return sInstance; }

    // shutdown, the windows, the displays (not reset: their owner resets
    // them).
    void reset() override;
    void update() override {}
    void shutdown() override;

    void setMode(int mode) override { mMode = mode; }
    int getMode() const { return mMode; }
    void setDisplayConfigs(const DisplayConfigList& configs) override;
    // ConfigurationException "Display configs have not been set".
    const DisplayConfigList& getDisplayConfigs();
    const VideoDisplayList& getDisplays() override;
    void setDisplayConfig(ref<DisplayConfig> config) override;
    // ConfigurationException "Displays have not been initialized".
    IVideoDisplay* getDisplay() override;
    const std::vector<HWND>& getWindows() const { return mWindows; }

    void createWindows();
    void createDisplays();

private:
    static WGLVideoDriver* sInstance;

    int mMode = -1;
    bool mConfigsSet = false;
    DisplayConfigList mConfigs;
    std::vector<HWND> mWindows;
    std::vector<platform::gl::PixelFormat> mFormats;
    VideoDisplayList mDisplays;
};

}  // namespace tovak::engine::video::gl_video
