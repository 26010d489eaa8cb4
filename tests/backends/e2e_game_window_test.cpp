// The game's own program under the test command's X server: it opens its
// window "Vantrel" with the icons of its data archive and ends normally
// on the window's close request.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/backends/display_expected.h"
#include "tests/run_program.h"
#include "tests/tlib0/temp_dir.h"

namespace {

Window findWindow(Display* d, const char* name) {
    Window root, parent;
    Window* children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            char* title = nullptr;
            if (XFetchName(d, children[i], &title) && title) {
                if (std::string(title) == name) found = children[i];
                XFree(title);
            }
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

TEST(E2eGameWindow, OpensItsWindowAndEndsOnACloseRequest) {
    const char* name = std::getenv("DISPLAY");
    Display* d = name && *name ? XOpenDisplay(name) : nullptr;
    if (!d) {
        VANTREL_NO_DISPLAY("cannot open DISPLAY");
    }
    // The window goes away while requests may still name it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const std::string archive = std::string(VANTREL_BINARY_DIR) + "/vantrel-data.tdist";
    if (!std::filesystem::exists(archive)) {
        XCloseDisplay(d);
        GTEST_SKIP() << "no data archive: " << archive;
    }
    TempDir dir;
    std::filesystem::copy_file(archive, dir / "vantrel-data.tdist");
    ProgramRun run;
    run.workingDirectory = dir.path();
    run.stderrFile = dir / "stderr.txt";
    const pid_t pid = startProgram({std::string(VANTREL_BINARY_DIR) + "/vantrel"}, run);
    ASSERT_GT(pid, 0);

    // Patient waits (a minute each) that end as soon as the program is
    // there: under a sanitizer on a busy machine it starts slowly.
    Window w = 0;
    for (int i = 0; i < 3000 && !w; ++i) {
        w = findWindow(d, "Vantrel");
        XWindowAttributes a;
        if (w && !(XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)) w = 0;
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(w, 0u) << "no window \"Vantrel\"";
    if (w) {
        XWindowAttributes a;
        XGetWindowAttributes(d, w, &a);
        EXPECT_EQ(a.width, 800);
        EXPECT_EQ(a.height, 600);
        // The icons of "distdata/small.ico" and "distdata/big.ico", set
        // one after the other once the window is there: the property is
        // read until it holds both (the small one alone is 258 items).
        const unsigned long bothIcons = 2u + 16 * 16 + 2u + 32 * 32;
        unsigned long items = 0;
        for (int i = 0; i < 3000 && items != bothIcons; ++i) {
            Atom type;
            int format;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 16, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data);
            if (data) XFree(data);
            if (items != bothIcons) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(items, bothIcons);
    }
    // The close handler is set just after the icons: a request that comes
    // before it is ignored, so it is sent again until the program ends.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 750 && !ended && w; ++i) {
        if (i % 25 == 0) {
                XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
            XSendEvent(d, w, False, NoEventMask, &e);
            XSync(d, False);
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(d);
    ASSERT_TRUE(ended) << "still running after the close request";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream log(dir / "vantrel.0.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("[INFO] normal process termination"), std::string::npos) << text.str();
}
