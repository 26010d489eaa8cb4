// The engine of the process: the clock of the main loop, the window thread
// that owns a hidden window and every engine window, the window listeners
// that see every message of those windows, the queue through which a
// window's close request reaches the close handler on the main thread, and
// the window icons.
//
// On X the window thread is platform/window's: its own connection, its
// requests and the X events turned into Win32-numbered messages. Window
// handles are X window ids carried in a pointer, as Win32 carries HWNDs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/function.hpp>

#include "engine/cpp/engine.h"
#include "platform/window/icon.h"
#include "platform/window/messages.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/iobject.h"

namespace platform::window {
class WindowThread;
}  // namespace platform::window

namespace tovak::delegate {

// One-shot callbacks: appended, then run once each in order and removed.
// Guarded, so that one thread may append while another runs the list.
class DelegateManager : public SimpleIObject {
public:
    typedef boost::function0<void> Delegate;

    void append(const Delegate& delegate);
    // Calls every entry queued when the run begins, in order, then they are
    // gone (also when one throws: the rest stay queued). An empty entry
    // throws BoostException.
    void runAll();
    size_t size();

private:
    std::mutex mMutex;
    std::vector<Delegate> mDelegates;
};

}  // namespace tovak::delegate

namespace tovak::engine {

typedef void* HWND;

inline HWND toHwnd(platform::window::WindowHandle window) { return reinterpret_cast<HWND>(window); }
inline platform::window::WindowHandle toWindow(HWND hwnd) {
    return static_cast<platform::window::WindowHandle>(reinterpret_cast<uintptr_t>(hwnd));
}

// Sees every message of every engine window, on the window thread, before
// the engine's own handling.
class IWindowListener {
public:
    virtual ~IWindowListener() = default;
    virtual void handleMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

typedef std::shared_ptr<platform::window::Icon> IconHandle;

class Win32Engine : public IEngine, public SimpleIObject {
public:
    // Private messages to the hidden window.
    static constexpr uint32_t WM_CREATE_ENGINE_WINDOW = platform::window::WM_USER + 1;
    static constexpr uint32_t WM_DESTROY_ENGINE_WINDOW = platform::window::WM_USER + 2;

    // InitializationException "static instance already exists" while
    // another engine exists.
    Win32Engine();
    ~Win32Engine() override;

    static Win32Engine* getInstance() { return sInstance; }

    // Clock and counters to 0, listeners emptied, the window thread started
    // (kept when it runs already). No X display: InitializationException.
    void reset() override;
    // The close requests, the clock, the rate line; NormalComponentShutdown
    // once the window thread got WM_QUIT, or once a quit signal came
    // (platform/sys/quit_signals; the message is "signal SIGTERM" and so
    // on).
    void update() override;
    // Destroys the engine's windows, then stops and joins the window
    // thread.
    void shutdown() override;

    double getTime() override;
    float getLastUpdateTime() override { return mLastUpdateTime; }
    uint32_t getFrameCount() override { return mFrameCount; }
    void unusedHook(int32_t) override {}
    void setCloseHandler(CloseHandler handler) override;

    // A hidden window made on the window thread (framed or borderless),
    // given the icons set so far. visualId: the GLX visual the window is
    // made with (0 the default one).
    HWND createWindow(bool framed, unsigned long visualId = 0);
    // SystemException "hwnd is in neither mHwnds nor mExternalHwnds:
    // 0x%08x" for a window the engine neither made nor adopted.
    void destroyWindow(HWND window);
    void addExternalHwnd(HWND window);
    void addWindowListener(IWindowListener* listener);
    // Once it returns, the listener is not called again and no call of it is
    // under way on another thread: the caller may free it. On the thread
    // that is calling it (a listener that removes itself or another from
    // its call) it does not wait for that call.
    void removeWindowListener(IWindowListener* listener);
    // Reads both icon files and gives them to every engine window (and to
    // those made later). The caller keeps and closes the streams.
    void setIcons(io::IStream* smallIcon, io::IStream* bigIcon);

    HWND getHiddenWindow() const { return toHwnd(mHiddenHwnd.load()); }
    const std::vector<HWND>& getWindows() const { return mHwnds; }
    // The window thread, for the window layers of the drivers.
    platform::window::WindowThread* getWindowThread() { return mThread.get(); }
    bool isRunning() const { return mRunning.load(); }
    IconHandle getSmallIcon() const { return mSmallIcon; }
    IconHandle getBigIcon() const { return mBigIcon; }

    // The engine's window procedure (window thread): every listener, then
    // the engine's own handling. Public so that tests can feed records.
    intptr_t windowProc(const platform::window::Message& message);
    // Sends a message to a window through the window thread and waits.
    intptr_t sendMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void postMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    size_t getQueuedCloseRequests() { return mCloseRequests->size(); }

private:
    void updateClock();
    // Calls the listener unless it was removed, and counts the call as under
    // way meanwhile; false when it was not called.
    bool callListener(IWindowListener* listener, const platform::window::Message& message);
    // Whether a call of the listener (of any, when null) is under way on
    // another thread than this one; mListenerMutex held.
    bool calledElsewhere(IWindowListener* listener) const;

    static Win32Engine* sInstance;

    std::unique_ptr<platform::window::WindowThread> mThread;
    std::atomic<platform::window::WindowHandle> mHiddenHwnd{0};
    IconHandle mSmallIcon;
    IconHandle mBigIcon;
    float mLastUpdateTime = 0.0f;
    uint32_t mFrameCount = 0;
    std::atomic<bool> mRunning{true};
    // Read on the window thread for every message. A listener is called
    // outside the lock, with its call listed meanwhile; removal waits for
    // the calls of the listener on other threads to end.
    struct ListenerCall {
        IWindowListener* listener;
        std::thread::id thread;
    };
    std::mutex mListenerMutex;
    std::vector<IWindowListener*> mListeners;
    std::vector<ListenerCall> mListenerCalls;
    std::condition_variable mListenerCallEnded;
    std::vector<HWND> mHwnds;
    std::vector<HWND> mExternalHwnds;
    ref<delegate::DelegateManager> mCloseRequests;
    std::mutex mCloseHandlerMutex;
    // The window that is active (focused), as the window thread last saw it.
    std::atomic<platform::window::WindowHandle> mActiveWindow{0};
};

// The picture of a single-image .ico file: the directory (reserved, type 1,
// one image), its entry and the image it points at. Another type or image
// count gives null; a file whose entry points before its own end, past a
// size limit, or beyond the stream, and an image that is no icon picture,
// throw (io::EOFException for a stream that ends early, InvalidArgument-
// Exception otherwise).
IconHandle readIconFile(io::IStream* stream);

}  // namespace tovak::engine
