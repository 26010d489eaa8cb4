// The version question as a real message box on the test's X server: the
// check waits for it, a Return key answers "Yes", and the opener gets the
// download page.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "game/cpp/game/version_check.h"
#include "tests/game/opener_stub.h"
#include "tests/game/version_service.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::vantrel;
using namespace vantrel_test;

namespace {

// A window's title: the UTF-8 _NET_WM_NAME, else WM_NAME.
std::string titleOf(Display* display, Window window) {
    std::string title;
    XTextProperty property{};
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    if ((XGetTextProperty(display, window, &property, netName) || XGetWMName(display, window, &property)) &&
        property.value) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

// The top-level window of that title, or 0.
Window findWindow(Display* display, const char* name) {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            if (titleOf(display, children[i]) == name) {
                found = children[i];
            }
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

void sendKey(Display* display, Window window, KeySym key) {
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, key);
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

}  // namespace

TEST(GlMessageBox, TheVersionQuestionIsAnsweredOnScreen) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        GTEST_SKIP() << "DISPLAY is not set";
    }
    XInitThreads();
    Display* display = XOpenDisplay(name);
    ASSERT_TRUE(display) << "cannot open " << name;
    ::unsetenv("VANTREL_MESSAGE_BOX_ANSWER");

    VersionService service;
    service.setReply("version=1.0.1\n");
    OpenerStub opener;
    VersionCheckSettings settings;
    settings.host = "127.0.0.1";
    settings.port = service.port();
    static const uint8_t hash[16] = {};
    auto result = std::make_shared<std::atomic<int>>(99);
    std::thread check([settings, result] { *result = runVersionCheck(settings, GAME_VERSION, hash); });

    Window box = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (*result == 99 && std::chrono::steady_clock::now() < deadline) {
        box = findWindow(display, NEW_VERSION_TITLE);
        if (box) {
            // Once the box reads its keys; again if the first went unseen.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sendKey(display, box, XK_Return);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (*result == 99) {
        // The box would outlive the test: its connection goes, and with it
        // the box and the wait for it.
        if (box) {
            XKillClient(display, box);
            XFlush(display);
        }
        check.detach();
        XCloseDisplay(display);
        FAIL() << "the message box did not take the answer";
    }
    check.join();
    XCloseDisplay(display);
    EXPECT_NE(box, Window(0)) << "no message box was shown";
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(opener.opened(5000),
              formatString("http://127.0.0.1:%d/ts-service/TSProductServlet?Frm_Request=updategame&game=vantrel\n",
                           int(service.port())));
}
