/*
 * Runs the engine's window thread and routes its messages. windowProc handles every message on
 * that thread: it first passes the message to the registered listeners, then itself handles close,
 * quit, system commands, icons and engine-window creation and destruction. Other threads reach
 * that thread through sendMessage and postMessage, and window creation and destruction are sent to
 * the hidden window so they run there. Listener calls are recorded with their thread in
 * mListenerCalls under mListenerMutex. reset and removeWindowListener wait on mListenerCallEnded
 * until such calls on other threads end. Close requests are queued as delegates and run in update.
 */
#include "engine/cpp/win32/win32_engine.h"

#include <algorithm>

#include "platform/input/direct_input.h"
#include "platform/sys/quit_signals.h"
#include "platform/window/window_thread.h"
#include "platform/window/x_errors.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::delegate {

void DelegateManager::append(const Delegate& delegate) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDelegates.push_back(delegate);
}

// The queue is swapped out before running, so a delegate may append new ones without deadlock. If
// the second of four delegates throws, the third and fourth go back to the front, ahead of
// anything queued meanwhile, and the exception propagates.
void DelegateManager::runAll() {
    std::vector<Delegate> due;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        due.swap(mDelegates);
    }
    for (size_t i = 0; i < due.size(); ++i) {
        try {
            if (due[i].empty()) {
                throw BoostException("call to empty boost::function");
            }
            due[i]();
        } catch (...) {
            // What did not run yet stays queued, ahead of what came since.
            std::lock_guard<std::mutex> lock(mMutex);
            mDelegates.insert(mDelegates.begin(), due.begin() + std::ptrdiff_t(i + 1), due.end());
            throw;
        }
    }
}

size_t DelegateManager::size() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDelegates.size();
}

}  // namespace tovak::delegate

namespace tovak::engine {

using namespace platform::window;

namespace {
// The rate line's bookkeeping.
float gLastRateLogTime = -1.0f;
uint32_t gLastRateLogFrames = 0;
// Icon files larger than this are refused before anything is allocated.
constexpr uint32_t MAX_ICON_IMAGE_BYTES = 16u << 20;
}  // namespace

Win32Engine* Win32Engine::sInstance = nullptr;

// Sets both the class's own instance pointer and gEngineInstance; a second engine throws.
Win32Engine::Win32Engine() : mCloseRequests(new delegate::DelegateManager()) {
    if (sInstance) {
        throw InitializationException("static instance already exists");
    }
    sInstance = this;
    gEngineInstance = this;
}

// The window thread is stopped before the instance pointers are cleared.
Win32Engine::~Win32Engine() {
    // The window thread calls back into this engine: it ends first.
    if (mThread) {
        mThread->stop();
        mThread.reset();
    }
    if (sInstance == this) {
        sInstance = nullptr;
    }
    if (gEngineInstance == this) {
        gEngineInstance = nullptr;
    }
}

// Listeners are cleared, then reset waits until no listener call is running on another thread, so
// no earlier listener is still executing afterwards. A running thread is kept, so a new thread
// starts only on the first reset or after shutdown.
void Win32Engine::reset() {
    mLastUpdateTime = 0.0f;
    mFrameCount = 0;
    mRunning = true;
    {
        std::unique_lock<std::mutex> lock(mListenerMutex);
        mListeners.clear();
        // No listener is called from here on: the calls under way end first.
        mListenerCallEnded.wait(lock, [this] { return !calledElsewhere(nullptr); });
    }
    if (mThread && mThread->isRunning()) {
        return;
    }
    platform::window::setErrorReporter([](const std::string& line) { TE_LOG(WARN)("%s", line.c_str()); });
    platform::window::setConnectionLostReporter([](const std::string& line) { TE_LOG(ERROR)("%s", line.c_str()); });
    mHiddenHwnd = 0;
    mActiveWindow = 0;
    mThread.reset(new WindowThread());
    std::string why;
    // windowProc runs on the new thread. If the start fails, mThread is left null, so sendMessage
    // and postMessage do nothing.
    if (!mThread->start([this](const Message& m) { return windowProc(m); },
                        &platform::input::DirectInput::processSource(), why)) {
        mThread.reset();
        TE_LOG(VERIFY)("hidden_hwnd != 0");
        throw InitializationException(
            formatString("%s: the engine needs an X display for its windows (is DISPLAY set?)", why.c_str()));
    }
    mHiddenHwnd = mThread->hiddenWindow();
}

double Win32Engine::getTime() { return secondsSinceStart(); }

void Win32Engine::setCloseHandler(CloseHandler handler) {
    std::lock_guard<std::mutex> lock(mCloseHandlerMutex);
    mCloseHandler = handler;
}

// Close handlers run here, on the updating thread. Shutdown is signalled by throwing
// NormalComponentShutdown, either after WM_QUIT cleared mRunning or when a quit signal arrived.
void Win32Engine::update() {
    TE_PROFILE_SECTION("engine::update");
    mCloseRequests->runAll();
    updateClock();
    if (!mRunning.load()) {
        throw NormalComponentShutdown("");
    }
    if (const int signal = platform::sys::quitSignal()) {
        throw NormalComponentShutdown(formatString("signal %s", platform::sys::quitSignalName(signal)));
    }
}

// Logs a rate at most once a second, for example 120 frames over 1.5 s gives 80. Because
// gLastRateLogTime starts at -1, the first update with t >= 0 logs at once.
void Win32Engine::updateClock() {
    double t = getTime();
    mLastUpdateTime = float(t);
    ++mFrameCount;
    double d = t - double(gLastRateLogTime);
    if (d >= 1.0) {
        TE_LOG(INFO)("FPS: % 3.2f", double(uint32_t(mFrameCount - gLastRateLogFrames)) / d);
        gLastRateLogTime = float(t);
        gLastRateLogFrames = mFrameCount;
    }
}

// destroyWindow removes each engine-made window from mHwnds, so the loop ends; supplied windows
// are not in mHwnds.
void Win32Engine::shutdown() {
    while (!mHwnds.empty()) {
        destroyWindow(mHwnds.front());
    }
    if (mThread) {
        mThread->stop();
        mThread.reset();
    }
    mHiddenHwnd = 0;
    mActiveWindow = 0;
}

// Without a window thread, nothing is sent and the result is 0.
intptr_t Win32Engine::sendMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!mThread) {
        return 0;
    }
    Message m;
    m.window = toWindow(window);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return mThread->sendMessage(m);
}

void Win32Engine::postMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!mThread) {
        return;
    }
    Message m;
    m.window = toWindow(window);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    mThread->postMessage(m);
}

// The active window is updated before the listeners run, and the low word of wParam decides: any
// state other than WA_INACTIVE is active. Deactivation clears mActiveWindow only if it named this
// window.
intptr_t Win32Engine::windowProc(const Message& m) {
    if (m.message == WM_ACTIVATE) {
        // Before the listeners see it: a listener added meanwhile is told by
        // addWindowListener instead.
        bool active = (m.wParam & 0xFFFF) != WA_INACTIVE;
        if (active) {
            mActiveWindow = m.window;
        } else if (mActiveWindow.load() == m.window) {
            mActiveWindow = 0;
        }
    }
    // The lock is taken only to read each entry and is free during the call, so a listener may add
    // or remove listeners; callListener checks membership again.
    for (size_t i = 0;; ++i) {
        IWindowListener* listener;
        {
            std::lock_guard<std::mutex> lock(mListenerMutex);
            if (i >= mListeners.size()) {
                break;
            }
            listener = mListeners[i];
        }
        callListener(listener, m);
    }
    switch (m.message) {
        case WM_CLOSE: {
            CloseHandler handler;
            {
                std::lock_guard<std::mutex> lock(mCloseHandlerMutex);
                handler = mCloseHandler;
            }
            if (handler.empty()) {
                TE_LOG(INFO)("close request before a close handler was set: ignored");
            } else {
                mCloseRequests->append(handler);
            }
            return 0;
        }
        case WM_QUIT:
            mRunning = false;
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are masked off before comparing. Returning 0 consumes
            // every system command here.
            if ((m.wParam & 0xFFF0) == SC_SCREENSAVE) {
                TE_LOG(INFO)("Preventing screen saver from starting");
            } else if ((m.wParam & 0xFFF0) == SC_MONITORPOWER) {
                TE_LOG(INFO)("Preventing monitor powerdown");
            }
            return 0;
        case WM_SETICON:
            // lParam is the address of an IconHandle, the engine's own icon members; zero means no
            // icon.
            if (mThread && m.lParam) {
                mThread->setIcon(m.window, uint32_t(m.wParam), *reinterpret_cast<const IconHandle*>(m.lParam));
            } else if (mThread) {
                mThread->setIcon(m.window, uint32_t(m.wParam), IconHandle());
            }
            return 0;
        // wParam carries the framed flag and lParam the visual id. The result is the new handle,
        // or 0 on failure.
        case WM_CREATE_ENGINE_WINDOW: {
            if (!mThread) {
                return 0;
            }
            WindowParams params;
            params.framed = m.wParam != 0;
            params.visualId = static_cast<unsigned long>(m.lParam);
            WindowHandle w = mThread->createWindow(params);
            if (w == 0) {
                TE_LOG(ASSERT)("ret != 0");
            }
            return intptr_t(w);
        }
        case WM_DESTROY_ENGINE_WINDOW:
            return mThread && mThread->destroyWindow(static_cast<WindowHandle>(m.lParam)) ? 1 : 0;
        default:
            return 0;
    }
}

// Throws without a thread or when creation returns 0. The current icons are sent at once, so each
// new window carries them.
HWND Win32Engine::createWindow(bool framed, unsigned long visualId) {
    if (!mThread) {
        throw InvalidStateException("HWND ret is NULL");
    }
    intptr_t made = sendMessage(getHiddenWindow(), WM_CREATE_ENGINE_WINDOW, framed ? 1 : 0, intptr_t(visualId));
    if (made == 0) {
        throw InvalidStateException("HWND ret is NULL");
    }
    HWND window = reinterpret_cast<HWND>(made);
    mHwnds.push_back(window);
    sendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<intptr_t>(&mSmallIcon));
    sendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<intptr_t>(&mBigIcon));
    return window;
}

// Engine-made windows are destroyed on the window thread and forgotten; supplied windows are left
// to their owner; any other handle throws.
void Win32Engine::destroyWindow(HWND window) {
    auto own = std::find(mHwnds.begin(), mHwnds.end(), window);
    if (own != mHwnds.end()) {
        sendMessage(getHiddenWindow(), WM_DESTROY_ENGINE_WINDOW, 0, reinterpret_cast<intptr_t>(window));
        mHwnds.erase(std::find(mHwnds.begin(), mHwnds.end(), window));
        return;
    }
    if (std::find(mExternalHwnds.begin(), mExternalHwnds.end(), window) != mExternalHwnds.end()) {
        return;
    }
    throw SystemException(formatString("hwnd is in neither mHwnds nor mExternalHwnds: 0x%08x",
                                       unsigned(reinterpret_cast<uintptr_t>(window))));
}

void Win32Engine::addExternalHwnd(HWND window) {
    mExternalHwnds.push_back(window);
    if (mThread) {
        mThread->adoptWindow(toWindow(window));
    }
}

// A listener that is already registered is ignored. The catch-up WM_ACTIVATE is posted rather than
// called here, so the listener receives it on the window thread, and callListener drops it if the
// listener is removed first.
void Win32Engine::addWindowListener(IWindowListener* listener) {
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) {
            return;
        }
        mListeners.push_back(listener);
    }
    // A window that became active before the listener came: the listener
    // hears of it on the window thread, as it would have then.
    WindowHandle active = mActiveWindow.load();
    if (active != 0 && mThread) {
        mThread->post([this, listener, active] {
            Message m;
            m.window = active;
            m.message = WM_ACTIVATE;
            m.wParam = makeWParam(WA_ACTIVE, 0);
            callListener(listener, m);
        });
    }
}

// Returns false without calling a listener that is not registered. Otherwise the call is recorded
// with its thread before it runs.
bool Win32Engine::callListener(IWindowListener* listener, const Message& m) {
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        // Looked up under the lock that removal takes: a listener removed
        // before this point is not called.
        if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end()) {
            return false;
        }
        mListenerCalls.push_back(ListenerCall{listener, std::this_thread::get_id()});
    }
    // The call is struck off however it ends.
    struct Struck {
        Win32Engine* engine;
        IWindowListener* listener;
        // Erases only the first record for this listener and thread, so nested calls on one thread
        // each remove their own record. It then wakes reset and removeWindowListener.
        ~Struck() {
            {
                std::lock_guard<std::mutex> lock(engine->mListenerMutex);
                auto& calls = engine->mListenerCalls;
                for (auto it = calls.begin(); it != calls.end(); ++it) {
                    if (it->listener == listener && it->thread == std::this_thread::get_id()) {
                        calls.erase(it);
                        break;
                    }
                }
            }
            engine->mListenerCallEnded.notify_all();
        }
    } struck{this, listener};
    listener->handleMessage(toHwnd(m.window), m.message, m.wParam, m.lParam);
    return true;
}

// Calls on the current thread do not count, so a listener that removes itself inside handleMessage
// does not wait on itself. A null listener matches every listener.
bool Win32Engine::calledElsewhere(IWindowListener* listener) const {
    const std::thread::id self = std::this_thread::get_id();
    for (const ListenerCall& call : mListenerCalls) {
        if ((!listener || call.listener == listener) && call.thread != self) {
            return true;
        }
    }
    return false;
}

// Must not be called while mListenerMutex is held. On return, no call to this listener is running
// on another thread.
void Win32Engine::removeWindowListener(IWindowListener* listener) {
    std::unique_lock<std::mutex> lock(mListenerMutex);
    auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it != mListeners.end()) {
        mListeners.erase(it);
    }
    // A call that began before the removal may still be running on the
    // window thread: the listener is the caller's to free once it ends.
    mListenerCallEnded.wait(lock, [&] { return !calledElsewhere(listener); });
}

// Both files are read before either icon is replaced, so an exception leaves the old icons in
// place.
void Win32Engine::setIcons(io::IStream* smallIcon, io::IStream* bigIcon) {
    IconHandle small = readIconFile(smallIcon);
    IconHandle big = readIconFile(bigIcon);
    mSmallIcon = small;
    mBigIcon = big;
    for (HWND window : mHwnds) {
        sendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<intptr_t>(&mSmallIcon));
        sendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<intptr_t>(&mBigIcon));
    }
}

// Reads an ICO file: a 6-byte header, then the first 16-byte directory entry. Type 1 with exactly
// one image is required; anything else gives an empty handle. The entry's image byte size is at 14
// and its file offset at 18. An offset of 22 means the image follows the entry directly, while 100
// skips 78 bytes.
IconHandle readIconFile(io::IStream* stream) {
    if (!stream) {
        throw NullPointerException("icon stream");
    }
    uint8_t header[22];
    stream->readFully(header, 6);
    // Fields are little-endian: u16 joins two bytes, and u32 joins two u16 values.
    auto u16 = [&](int at) { return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    if (u16(2) != 1 || u16(4) != 1) {
        return IconHandle();
    }
    stream->readFully(header + 6, 16);
    uint32_t size = u32(14);
    uint32_t offset = u32(18);
    if (size == 0 || size > MAX_ICON_IMAGE_BYTES) {
        throw InvalidArgumentException(formatString("icon image size out of range: %u", size));
    }
    if (offset < 22) {
        throw InvalidArgumentException(
            formatString("icon image offset %u lies inside the icon directory", offset));
    }
    std::vector<uint8_t> data(size);
    // Skipped by reading, so that a file that ends early is noticed.
    uint8_t scratch[256];
    for (uint32_t left = offset - 22; left > 0;) {
        uint32_t n = std::min<uint32_t>(left, sizeof(scratch));
        stream->readFully(scratch, int(n));
        left -= n;
    }
    stream->readFully(data.data(), int(size));
    try {
        return createIconFromResource(data.data(), data.size());
    } catch (const IconFormatError& e) {
        throw InvalidArgumentException(e.what());
    }
}

}  // namespace tovak::engine
