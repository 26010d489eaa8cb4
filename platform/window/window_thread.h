// The window thread: one thread with an Xlib connection of its own that
// owns the engine's windows, turns their X events into Win32-numbered
// message records for a message handler, and feeds the DirectInput-shaped
// source.
//
// Requests from other threads go through a queue that wakes the thread by
// poll on the X connection plus an eventfd: sendMessage waits for the
// handler's result (as Win32's SendMessage does), postMessage and post do
// not wait. Every window operation below may be called on any thread: off
// the window thread it is sent there and waited for; on it (from the
// handler) it runs at once.
//
// Start and stop: start opens the connection on the caller's thread (so a
// missing display is a result, not a thread that waits for ever), starts
// the thread and waits until it has made its hidden window. stop asks the
// thread to end, joins it, destroys what windows are left and closes the
// connection. The handler is never called after stop returns.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/input/direct_input.h"
#include "platform/window/event_translator.h"
#include "platform/window/icon.h"
#include "platform/window/messages.h"

namespace platform::window {

// What a new window is made with.
struct WindowParams {
    // A caption and a frame from the window manager, or none.
    bool framed = true;
    // The visual of the window (a GLX visual chosen on another connection
    // of the same server); 0: the screen's default visual.
    unsigned long visualId = 0;
    int x = 0;
    int y = 0;
    int width = 100;
    int height = 100;
};

class WindowThread {
public:
    typedef std::function<intptr_t(const Message&)> MessageHandler;

    WindowThread();
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // displayName null: $DISPLAY. source may be null. False with the reason
    // when no connection could be opened or the thread made no hidden
    // window.
    bool start(MessageHandler handler, input::DirectInput* source, std::string& why,
               const char* displayName = nullptr);
    void stop();
    bool isRunning() const { return mRunning.load(); }
    bool onThread() const { return std::this_thread::get_id() == mThreadId.load(); }

    // The thread's own unmapped window, 0 when not running.
    WindowHandle hiddenWindow() const { return mHidden.load(); }

    // The handler's result for the message, run on the window thread; 0
    // when the thread is not running.
    intptr_t sendMessage(const Message& message);
    void postMessage(const Message& message);
    // Runs fn on the window thread and waits; false when not running.
    bool call(const std::function<void()>& fn);
    void post(const std::function<void()>& fn);

    // The window operations. A window made here gets the events the
    // translator needs, WM_DELETE_WINDOW in its protocols and the class
    // "vantrel"; 0 when it could not be made.
    WindowHandle createWindow(const WindowParams& params);
    bool destroyWindow(WindowHandle window);
    // Maps or unmaps.
    void showWindow(WindowHandle window, bool show);
    void setTitle(WindowHandle window, const std::string& title);
    // Places the client area at (x, y) of the screen with that size, and
    // fixes the size: the window cannot be resized.
    void setClientRect(WindowHandle window, int x, int y, int width, int height);
    // Screen coordinates of a client point; false for an unknown window.
    bool clientToScreen(WindowHandle window, int& x, int& y);
    bool getClientSize(WindowHandle window, int& width, int& height);
    // The small or big icon (ICON_SMALL, ICON_BIG) of a window; null
    // removes it. Both go into _NET_WM_ICON.
    void setIcon(WindowHandle window, uint32_t which, std::shared_ptr<Icon> icon);
    // Gives the window the keyboard focus, once it is mapped.
    void setFocus(WindowHandle window);
    WindowHandle getFocus();
    // The arrow (true) or no cursor over the window.
    void setCursorVisible(WindowHandle window, bool visible);
    // Confines the pointer to the window's client area; 0 frees it.
    void clipCursor(WindowHandle window);
    // Takes the events of a window another part of the program made.
    void adoptWindow(WindowHandle window);

    // For tests: the events translated so far.
    uint64_t translatedEvents() const { return mTranslated.load(); }

private:
    struct Request {
        std::function<void()> fn;
    };

    void run();
    void runRequests();
    void handleEvents();
    void dispatch(const Message& message);
    bool enqueue(std::function<void()> fn);
    void wake();
    template <class R, class F>
    R onWindowThread(R failed, F f);

    // On the window thread.
    WindowHandle createNow(const WindowParams& params);
    void destroyNow(WindowHandle window);
    void writeIcons(WindowHandle window);

    Display* mDisplay = nullptr;
    int mEventFd = -1;
    std::thread mThread;
    std::atomic<std::thread::id> mThreadId{};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStopping{false};
    std::atomic<WindowHandle> mHidden{0};
    std::atomic<uint64_t> mTranslated{0};
    MessageHandler mHandler;
    input::DirectInput* mSource = nullptr;

    std::mutex mQueueMutex;
    std::deque<Request> mQueue;

    // Window thread only.
    XKeyLookup mKeys;
    std::unique_ptr<EventTranslator> mTranslator;
    Atom mWmProtocols = 0;
    Atom mWmDeleteWindow = 0;
    Atom mNetWmIcon = 0;
    Atom mNetWmName = 0;
    Atom mUtf8String = 0;
    Atom mMotifHints = 0;
    Atom mNetWmPid = 0;
    struct WindowState {
        unsigned long colormap = 0;
        bool mapped = false;
        bool focusWhenMapped = false;
        bool cursorHidden = false;
        bool own = true;
        std::shared_ptr<Icon> icons[2];
    };
    std::map<WindowHandle, WindowState> mWindows;
    unsigned long mBlankCursor = 0;
    WindowHandle mClipped = 0;
};

}  // namespace platform::window
