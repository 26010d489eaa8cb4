/*
 * Runs one thread that owns an X connection and every window made or adopted through it. Other
 * threads push closures into a mutex-guarded queue and bump an eventfd. The thread's loop runs
 * those closures, drains X events through the translator (whose messages reach the handler through
 * dispatch), then sleeps in poll on both descriptors. The window map, atoms, blank cursor and clip
 * state are touched only on that thread, which is why each public operation wraps its work in
 * call. Until start succeeds, operations do nothing; stop ends the loop, answers leftover requests
 * as failed and frees the X resources.
 */
#include "platform/window/window_thread.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/window/x_errors.h"

namespace platform::window {

namespace {

// StructureNotifyMask brings the MapNotify, UnmapNotify and DestroyNotify events that handleEvents
// uses to keep mWindows current.
constexpr long EVENT_MASK = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask | StructureNotifyMask | ExposureMask;
// Events taken from windows that others made: no buttons, which only one
// client of a window may select.
constexpr long ADOPTED_MASK = KeyPressMask | KeyReleaseMask | PointerMotionMask | FocusChangeMask |
                              StructureNotifyMask | ExposureMask;
// How often the thread keeps the screen saver from starting.
constexpr int SCREEN_SAVER_RESET_MS = 30000;

// The five fields of the _MOTIF_WM_HINTS property. They are longs because Xlib takes format-32
// property data as an array of C longs.
struct MotifWmHints {
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};

}  // namespace

WindowThread::WindowThread() {}

WindowThread::~WindowThread() { stop(); }

// Everything up to the thread's creation runs on the caller's thread, so the translator and atoms
// exist before the loop reads them. The thread is ready to use only after it has made its hidden
// window.
bool WindowThread::start(MessageHandler handler, input::DirectInput* source, std::string& why,
                         const char* displayName) {
    if (mRunning.load()) {
        why = "the window thread is running already";
        return false;
    }
    installXErrorHandler();
    // Used only for the error text; with no name given, this is the value Xlib would take from
    // $DISPLAY.
    const char* name = displayName ? displayName : XDisplayName(nullptr);
    mDisplay = XOpenDisplay(displayName);
    if (!mDisplay) {
        why = std::string("cannot open the X display '") + (name ? name : "") + "'";
        return false;
    }
    mEventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mEventFd < 0) {
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        why = "cannot make the window thread's eventfd";
        return false;
    }
    mHandler = handler;
    mSource = source;
    mWmProtocols = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    mWmDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    mNetWmIcon = XInternAtom(mDisplay, "_NET_WM_ICON", False);
    mNetWmName = XInternAtom(mDisplay, "_NET_WM_NAME", False);
    mUtf8String = XInternAtom(mDisplay, "UTF8_STRING", False);
    mMotifHints = XInternAtom(mDisplay, "_MOTIF_WM_HINTS", False);
    mNetWmPid = XInternAtom(mDisplay, "_NET_WM_PID", False);
    Bool supported = False;
    // Asks the server to send no KeyRelease between the repeated KeyPress events of a held key; a
    // server that cannot do this leaves supported False, and start goes on anyway.
    XkbSetDetectableAutoRepeat(mDisplay, True, &supported);
    mTranslator.reset(new EventTranslator(
        mWmProtocols, mWmDeleteWindow, &mKeys, source, [this](const Message& m) { dispatch(m); }));
    mStopping = false;
    mRunning = true;
    std::promise<WindowHandle> hidden;
    std::future<WindowHandle> made = hidden.get_future();
    // mThreadId is set first, so that onThread is already true for anything createNow calls. The
    // promise is fulfilled before run starts, which lets start return while the loop keeps going.
    mThread = std::thread([this, &hidden] {
        mThreadId = std::this_thread::get_id();
        WindowParams params;
        params.framed = true;
        WindowHandle h = createNow(params);
        mHidden = h;
        hidden.set_value(h);
        if (h) {
            run();
        }
    });
    // Blocks until the thread has tried to make the hidden window; with no window, the thread has
    // already left its body.
    WindowHandle h = made.get();
    if (!h) {
        why = "the window thread could not make its hidden window";
        // Joins the finished thread and closes the display and eventfd, so a later start begins
        // from scratch.
        stop();
        return false;
    }
    return true;
}

// Safe to call repeatedly and when never started: each step checks what is still open. The thread
// first runs every request still queued (see run); the swap below catches requests that came in
// after that.
void WindowThread::stop() {
    if (mThread.joinable()) {
        mStopping = true;
        wake();
        mThread.join();
    }
    // Requests that came too late are answered as failed.
    std::deque<Request> left;
    {
        // mRunning is cleared under the same mutex enqueue checks, so from here on no request can
        // be queued.
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mRunning = false;
        left.swap(mQueue);
    }
    // Destroying a request's closure releases its promise unfulfilled, so a thread waiting in call
    // gets future_error and returns false.
    left.clear();
    if (mDisplay) {
        std::vector<WindowHandle> windows;
        // Only windows made here are destroyed; adopted windows belong to another part of the
        // program and are left as they are.
        for (const auto& w : mWindows) {
            if (w.second.own) {
                windows.push_back(w.first);
            }
        }
        for (WindowHandle w : windows) {
            XDestroyWindow(mDisplay, w);
            if (mWindows[w].colormap) {
                XFreeColormap(mDisplay, mWindows[w].colormap);
            }
        }
        if (mBlankCursor) {
            XFreeCursor(mDisplay, mBlankCursor);
            mBlankCursor = 0;
        }
        // Waits until the server has handled the destroy and free requests before the connection
        // goes away.
        XSync(mDisplay, False);
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
    }
    mWindows.clear();
    mTranslator.reset();
    if (mEventFd >= 0) {
        close(mEventFd);
        mEventFd = -1;
    }
    // These resets let start run again on the same object.
    mHidden = 0;
    mClipped = 0;
    mThreadId = std::thread::id();
    mRunning = false;
}

// Adds to the eventfd counter, which makes the fd readable and ends the loop's poll. The write's
// result is not checked.
void WindowThread::wake() {
    if (mEventFd >= 0) {
        uint64_t one = 1;
        ssize_t n = write(mEventFd, &one, sizeof(one));
        (void)n;
    }
}

// The check and the push share one lock with stop's swap, so each request is either refused here
// or later taken by run or stop. wake runs after the lock is released.
bool WindowThread::enqueue(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (!mRunning.load() || mStopping.load()) {
            return false;
        }
        mQueue.push_back(Request{std::move(fn)});
    }
    wake();
    return true;
}

// On the window thread, fn runs inline, because queueing it and waiting would make the thread wait
// on itself.
bool WindowThread::call(const std::function<void()>& fn) {
    if (onThread()) {
        fn();
        return true;
    }
    // The promise is shared with the closure, so it outlives this frame even if the request is
    // destroyed elsewhere.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    if (!enqueue([fn, done] {
            fn();
            done->set_value();
        })) {
        return false;
    }
    // A request dropped by stop breaks the promise: the wait ends either way.
    try {
        finished.get();
    } catch (const std::future_error&) {
        return false;
    }
    return true;
}

// The enqueue result is dropped: when the thread is not running, fn is silently discarded.
void WindowThread::post(const std::function<void()>& fn) { enqueue(fn); }

// Stamps the message with its own time, or the current tick when it has none, and restores the
// previous time afterwards, because on the window thread this can run nested inside another
// message's handler. Example: while handling a message of time 500, sending one with time 0 at
// tick 900 shows 900 to the inner handler and 500 again to the outer one afterwards. When not
// running, result stays 0.
intptr_t WindowThread::sendMessage(const Message& message) {
    intptr_t result = 0;
    call([&] {
        uint32_t before = currentMessageTime();
        setCurrentMessageTime(message.time ? message.time : platform::sys::tickCount());
        result = mHandler ? mHandler(message) : 0;
        setCurrentMessageTime(before);
    });
    return result;
}

// The time is stamped when the message is posted, not when the thread later dispatches it.
void WindowThread::postMessage(const Message& message) {
    Message m = message;
    if (!m.time) {
        m.time = platform::sys::tickCount();
    }
    post([this, m] { dispatch(m); });
}

// Resets to 0 instead of restoring, since dispatch runs at the loop's top level, where no message
// is being handled.
void WindowThread::dispatch(const Message& message) {
    setCurrentMessageTime(message.time);
    if (mHandler) {
        mHandler(message);
    }
    setCurrentMessageTime(0);
}

// result starts as failed and is returned as is when call cannot run f (not running, or the
// request was dropped by stop).
template <class R, class F>
R WindowThread::onWindowThread(R failed, F f) {
    R result = failed;
    if (!call([&] { result = f(); })) {
        return failed;
    }
    return result;
}

// Each pass runs queued requests, handles X events, then flushes, so replies to requests and the
// handler's X calls reach the server before the thread sleeps.
void WindowThread::run() {
    int xfd = ConnectionNumber(mDisplay);
    auto lastReset = std::chrono::steady_clock::now();
    while (!mStopping.load()) {
        runRequests();
        handleEvents();
        XFlush(mDisplay);
        if (mStopping.load()) {
            break;
        }
        // Events read into Xlib's queue by a request are handled before
        // the thread sleeps.
        if (XPending(mDisplay) > 0) {
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            if (!mQueue.empty()) {
                continue;
            }
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {mEventFd, POLLIN, 0}};
        // The timeout caps the sleep, so the screen saver check below runs at least every
        // SCREEN_SAVER_RESET_MS even when nothing happens.
        int n = poll(fds, 2, SCREEN_SAVER_RESET_MS);
        if (n > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count;
            // Reading resets the eventfd counter to 0, so the next poll blocks again until another
            // wake.
            ssize_t r = read(mEventFd, &count, sizeof(count));
            (void)r;
        }
        if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            break;  // the server went away
        }
        auto now = std::chrono::steady_clock::now();
        if (now - lastReset >= std::chrono::milliseconds(SCREEN_SAVER_RESET_MS)) {
            XResetScreenSaver(mDisplay);
            lastReset = now;
        }
    }
    // Requests still queued run now, so that no caller waits for ever.
    runRequests();
    XFlush(mDisplay);
}

// Pops one request at a time and releases the lock before running it, so other threads can queue
// meanwhile and a request that posts another has it run in this same loop.
void WindowThread::runRequests() {
    for (;;) {
        Request r;
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            if (mQueue.empty()) {
                return;
            }
            r = std::move(mQueue.front());
            mQueue.pop_front();
        }
        r.fn();
    }
}

// Map state is updated before the translator sees an event, and a DestroyNotify window is erased
// only after translation, so the translator still finds the window. Events of windows not in
// mWindows are translated too.
void WindowThread::handleEvents() {
    while (XPending(mDisplay) > 0) {
        XEvent event;
        XNextEvent(mDisplay, &event);
        XEvent next;
        const XEvent* following = nullptr;
        // For a KeyRelease, the next event already queued is peeked without being removed and
        // passed as following; it is null when none has arrived yet.
        if (event.type == KeyRelease && XEventsQueued(mDisplay, QueuedAfterReading) > 0) {
            XPeekEvent(mDisplay, &next);
            following = &next;
        }
        auto it = mWindows.find(event.xany.window);
        if (it != mWindows.end()) {
            if (event.type == MapNotify) {
                it->second.mapped = true;
                // A focus request that setFocus deferred while the window was not viewable is
                // carried out on its first map.
                if (it->second.focusWhenMapped) {
                    it->second.focusWhenMapped = false;
                    XSetInputFocus(mDisplay, event.xmap.window, RevertToParent, CurrentTime);
                }
            } else if (event.type == UnmapNotify) {
                it->second.mapped = false;
            }
        }
        ++mTranslated;
        mTranslator->translate(event, following);
        if (event.type == DestroyNotify) {
            mWindows.erase(event.xdestroywindow.window);
        }
    }
}

// Runs only on the window thread. Returns 0, leaving nothing behind, when the visual id is unknown
// or the window cannot be made.
WindowHandle WindowThread::createNow(const WindowParams& params) {
    int screen = DefaultScreen(mDisplay);
    Window root = RootWindow(mDisplay, screen);
    Visual* visual = DefaultVisual(mDisplay, screen);
    int depth = DefaultDepth(mDisplay, screen);
    WindowState state;
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBorderPixel | CWBackPixel;
    if (params.visualId) {
        XVisualInfo wanted{};
        wanted.visualid = params.visualId;
        int count = 0;
        XVisualInfo* found = XGetVisualInfo(mDisplay, VisualIDMask, &wanted, &count);
        if (!found || count < 1) {
            if (found) XFree(found);
            return 0;
        }
        visual = found->visual;
        depth = found->depth;
        XFree(found);
        // A window of a non-default visual needs a colormap of that visual, and a border pixel
        // rather than the parent's border, or XCreateWindow fails with BadMatch; both are set
        // here.
        state.colormap = XCreateColormap(mDisplay, root, visual, AllocNone);
        attributes.colormap = state.colormap;
        mask |= CWColormap;
    }
    attributes.event_mask = EVENT_MASK;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    // X rejects zero sizes, so sizes of 0 or less become 1; for example, width -5 becomes 1.
    unsigned width = unsigned(params.width > 0 ? params.width : 1);
    unsigned height = unsigned(params.height > 0 ? params.height : 1);
    Window w = XCreateWindow(mDisplay, root, params.x, params.y, width, height, 0, depth, InputOutput, visual, mask,
                             &attributes);
    if (!w) {
        if (state.colormap) XFreeColormap(mDisplay, state.colormap);
        return 0;
    }
    // With WM_DELETE_WINDOW listed, the window manager's close button sends a ClientMessage that
    // the translator turns into a message, instead of killing the connection.
    XSetWMProtocols(mDisplay, w, &mWmDeleteWindow, 1);
    XClassHint classHint;
    char resName[] = "vantrel";
    char resClass[] = "Vantrel";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    XSetClassHint(mDisplay, w, &classHint);
    XWMHints wmHints{};
    // input True lets the window manager give the window the keyboard focus.
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(mDisplay, w, &wmHints);
    // Copied into an unsigned long because format-32 property data is read as longs.
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(mDisplay, w, mNetWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    if (!params.framed) {
        MotifWmHints hints{};
        // decorations 0 with its flag set asks for no frame and no caption.
        hints.flags = 2;  // decorations
        hints.decorations = 0;
        XChangeProperty(mDisplay, w, mMotifHints, mMotifHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&hints), 5);
    }
    // Waits until the server has made the window, so the handle is valid on every connection once
    // it is returned.
    XSync(mDisplay, False);
    mWindows[w] = state;
    mTranslator->setWindowSize(w, int(width), int(height));
    return w;
}

// Releases the pointer grab if it confines the pointer to this window. Destroys own windows; for
// adopted ones it only stops taking their events.
void WindowThread::destroyNow(WindowHandle window) {
    auto it = mWindows.find(window);
    if (it == mWindows.end()) {
        return;
    }
    if (mClipped == window) {
        XUngrabPointer(mDisplay, CurrentTime);
        mClipped = 0;
    }
    if (it->second.own) {
        XDestroyWindow(mDisplay, window);
        if (it->second.colormap) {
            XFreeColormap(mDisplay, it->second.colormap);
        }
    } else {
        XSelectInput(mDisplay, window, NoEventMask);
    }
    mWindows.erase(it);
    mTranslator->forgetWindow(window);
    XSync(mDisplay, False);
}

WindowHandle WindowThread::createWindow(const WindowParams& params) {
    return onWindowThread<WindowHandle>(0, [&] { return createNow(params); });
}

bool WindowThread::destroyWindow(WindowHandle window) {
    return onWindowThread<bool>(false, [&] {
        // Checked before destroyNow erases the entry, so the result tells whether the window was
        // known.
        bool known = mWindows.count(window) != 0;
        destroyNow(window);
        return known;
    });
}

void WindowThread::showWindow(WindowHandle window, bool show) {
    call([&] {
        if (!mWindows.count(window)) {
            return;
        }
        if (show) {
            // Maps the window and raises it to the top of its siblings.
            XMapRaised(mDisplay, window);
        } else {
            XUnmapWindow(mDisplay, window);
        }
        XFlush(mDisplay);
    });
}

void WindowThread::setTitle(WindowHandle window, const std::string& title) {
    call([&] {
        if (!mWindows.count(window)) {
            return;
        }
        // Sets the title twice: the legacy WM_NAME, and _NET_WM_NAME with the string's bytes taken
        // as UTF-8.
        XStoreName(mDisplay, window, title.c_str());
        XChangeProperty(mDisplay, window, mNetWmName, mUtf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XFlush(mDisplay);
    });
}

void WindowThread::setClientRect(WindowHandle window, int x, int y, int width, int height) {
    call([&] {
        if (!mWindows.count(window)) {
            return;
        }
        // The clamped values are also what the translator gets below.
        width = width > 0 ? width : 1;
        height = height > 0 ? height : 1;
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
        hints->x = x;
        hints->y = y;
        // Equal minimum and maximum sizes ask the window manager to allow no resizing.
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        // The position is that of the client area, not of the frame.
        hints->win_gravity = StaticGravity;
        XSetWMNormalHints(mDisplay, window, hints);
        XFree(hints);
        XMoveResizeWindow(mDisplay, window, x, y, unsigned(width), unsigned(height));
        // The translator gets the new size at once instead of waiting for the server's
        // ConfigureNotify.
        mTranslator->setWindowSize(window, width, height);
        XSync(mDisplay, False);
    });
}

bool WindowThread::clientToScreen(WindowHandle window, int& x, int& y) {
    return onWindowThread<bool>(false, [&] {
        if (!mWindows.count(window)) {
            return false;
        }
        Window child;
        int sx = 0, sy = 0;
        // x and y are overwritten only when the translation succeeds; on failure they keep the
        // caller's values.
        if (!XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &sx, &sy, &child)) {
            return false;
        }
        x = sx;
        y = sy;
        return true;
    });
}

bool WindowThread::getClientSize(WindowHandle window, int& width, int& height) {
    return onWindowThread<bool>(false, [&] {
        if (!mWindows.count(window)) {
            return false;
        }
        XWindowAttributes a;
        if (!XGetWindowAttributes(mDisplay, window, &a)) {
            return false;
        }
        width = a.width;
        height = a.height;
        return true;
    });
}

// Builds _NET_WM_ICON: for each icon, its width, its height, then width times height pixels, small
// icon first. Example: 16x16 and 32x32 icons give 2+256+2+1024 = 1284 values. Missing or empty
// icons are skipped; with none left, the property is deleted.
void WindowThread::writeIcons(WindowHandle window) {
    WindowState& state = mWindows[window];
    std::vector<unsigned long> data;
    for (const std::shared_ptr<Icon>& icon : state.icons) {
        if (!icon || icon->width < 1 || icon->height < 1) {
            continue;
        }
        data.push_back(static_cast<unsigned long>(icon->width));
        data.push_back(static_cast<unsigned long>(icon->height));
        for (uint32_t p : icon->argb) {
            data.push_back(p);
        }
    }
    if (data.empty()) {
        XDeleteProperty(mDisplay, window, mNetWmIcon);
    } else {
        XChangeProperty(mDisplay, window, mNetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
    }
    XFlush(mDisplay);
}

void WindowThread::setIcon(WindowHandle window, uint32_t which, std::shared_ptr<Icon> icon) {
    call([&] {
        // which must be ICON_SMALL (0) or ICON_BIG (1), the two indexes of icons. Any other value
        // changes nothing.
        if (!mWindows.count(window) || which > ICON_BIG) {
            return;
        }
        mWindows[window].icons[which] = icon;
        // The whole property is rewritten, so the other icon is written again along with this one.
        writeIcons(window);
    });
}

void WindowThread::setFocus(WindowHandle window) {
    call([&] {
        auto it = mWindows.find(window);
        if (it == mWindows.end()) {
            return;
        }
        XWindowAttributes a;
        // XSetInputFocus on a window that is not viewable fails with BadMatch, so the request is
        // kept in focusWhenMapped and carried out on MapNotify.
        bool viewable = XGetWindowAttributes(mDisplay, window, &a) && a.map_state == IsViewable;
        if (viewable) {
            XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
            XFlush(mDisplay);
        } else {
            it->second.focusWhenMapped = true;
        }
    });
}

WindowHandle WindowThread::getFocus() {
    // Answers from the translator's record of focus, without asking the server.
    return onWindowThread<WindowHandle>(0, [&] { return mTranslator ? mTranslator->focusedWindow() : 0; });
}

void WindowThread::setCursorVisible(WindowHandle window, bool visible) {
    call([&] {
        auto it = mWindows.find(window);
        // Returns early when the window is already in the wanted state.
        if (it == mWindows.end() || it->second.cursorHidden == !visible) {
            return;
        }
        it->second.cursorHidden = !visible;
        if (visible) {
            XUndefineCursor(mDisplay, window);
        } else {
            if (!mBlankCursor) {
                // An all-zero 8x8 bitmap serves as both source and mask, so every pixel is masked
                // out and the colours never show. It is made once, shared by all windows, and
                // freed in stop.
                static const char empty[8] = {};
                Pixmap pixmap = XCreateBitmapFromData(mDisplay, window, empty, 8, 8);
                XColor black{};
                mBlankCursor = XCreatePixmapCursor(mDisplay, pixmap, pixmap, &black, &black, 0, 0);
                XFreePixmap(mDisplay, pixmap);
            }
            XDefineCursor(mDisplay, window, mBlankCursor);
        }
        XFlush(mDisplay);
    });
}

void WindowThread::clipCursor(WindowHandle window) {
    call([&] {
        // An unknown window or 0 releases any confinement.
        if (window == 0 || !mWindows.count(window)) {
            if (mClipped) {
                XUngrabPointer(mDisplay, CurrentTime);
                mClipped = 0;
                XFlush(mDisplay);
            }
            return;
        }
        if (mClipped == window) {
            return;
        }
        // confine_to keeps the pointer inside the window. The grab can fail, for example when the
        // window is not viewable, and mClipped then becomes 0.
        int rc = XGrabPointer(mDisplay, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, window, None, CurrentTime);
        mClipped = rc == GrabSuccess ? window : 0;
        XFlush(mDisplay);
    });
}

// Registers the window as not own, so destroyNow and stop never destroy it. When its attributes
// cannot be read, the translator gets a size of 0 by 0 and the window counts as unmapped.
void WindowThread::adoptWindow(WindowHandle window) {
    call([&] {
        if (mWindows.count(window)) {
            return;
        }
        WindowState state;
        state.own = false;
        mWindows[window] = state;
        XSelectInput(mDisplay, window, ADOPTED_MASK);
        int w = 0, h = 0;
        XWindowAttributes a;
        if (XGetWindowAttributes(mDisplay, window, &a)) {
            w = a.width;
            h = a.height;
            mWindows[window].mapped = a.map_state == IsViewable;
        }
        mTranslator->setWindowSize(window, w, h);
        XFlush(mDisplay);
    });
}

}  // namespace platform::window
