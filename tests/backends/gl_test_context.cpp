/*
 * Opens an X11 window with a current GLX context for the fixture, over one X connection shared by
 * the whole process, and provides helpers that read, compare and print pixels. open needs the
 * connection, GLX, and a double-buffered visual with 8 bits per colour channel and 16 depth bits.
 * On each failure it sets why, releases what it made through close, and returns false. close
 * checks and zeroes each member, so it can run on a partly opened or already closed context.
 * Drawing and reading both use the back buffer, so drawn pixels can be read without swap.
 */
#include "tests/backends/gl_test_context.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vantrel_test {

namespace {
// One connection for the whole test process, never closed: some GL
// drivers do not survive closing the display they were loaded for.
Display* sharedDisplay(std::string& why) {
    static Display* display = nullptr;
    // The connection is tried once. Later calls, including those from close and swap, get the same
    // pointer or null.
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) {
            why = "DISPLAY is not set";
            return nullptr;
        }
        // Called before the first other Xlib call, as XInitThreads requires.
        XInitThreads();
        // The server is shared by every test process of a parallel run and
        // has been seen to refuse a connection now and then under load: a
        // few tries before the display counts as missing.
        for (int attempt = 0; attempt < 10 && !display; ++attempt) {
            if (attempt > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            display = XOpenDisplay(name);
        }
    }
    // After an earlier failure, each later call reports "no X display". "DISPLAY is not set" comes
    // only from the first call.
    if (!display) {
        why = "no X display";
    }
    return display;
}
}  // namespace

bool GlTestContext::open(int width, int height, std::string& why) {
    Display* display = sharedDisplay(why);
    if (!display) {
        return false;
    }
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase)) {
        why = "no GLX";
        return false;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 16, None};
    int screen = DefaultScreen(display);
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (!visual) {
        why = "no GLX visual";
        return false;
    }
    Window root = RootWindow(display, screen);
    mColormap = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes wa{};
    wa.colormap = mColormap;
    wa.border_pixel = 0;
    mWindow = XCreateWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, visual->depth, InputOutput,
                            visual->visual, CWColormap | CWBorderPixel, &wa);
    // Asks for direct rendering and shares lists with no other context.
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (!context) {
        why = "no GLX context";
        // The window and colormap are already made; close frees them while mContext is still null.
        close();
        return false;
    }
    mContext = context;
    XMapWindow(display, mWindow);
    // Syncs so the server has processed the window creation and mapping before the context is made
    // current on it.
    XSync(display, False);
    if (!glXMakeCurrent(display, mWindow, context)) {
        why = "context not made current";
        close();
        return false;
    }
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return true;
}

void GlTestContext::close() {
    std::string why;
    Display* display = sharedDisplay(why);
    if (!display) {
        return;
    }
    if (mContext) {
        glXMakeCurrent(display, None, nullptr);
        glXDestroyContext(display, static_cast<GLXContext>(mContext));
        mContext = nullptr;
    }
    if (mWindow) {
        XDestroyWindow(display, mWindow);
        mWindow = 0;
    }
    if (mColormap) {
        XFreeColormap(display, mColormap);
        mColormap = 0;
    }
    XSync(display, False);
}

void GlTestContext::swap() {
    std::string why;
    Display* display = sharedDisplay(why);
    if (display && mWindow) {
        glXSwapBuffers(display, mWindow);
    }
}

Rgba readPixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    // Alignment 1 packs the four bytes with no row padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Coordinates are GL window coordinates, with the origin at the bottom-left.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Ignores alpha. Each colour channel passes when its difference is at most the tolerance,
// inclusive.
bool near(const Rgba& p, int r, int g, int b, int tolerance) {
    return std::abs(int(p.r) - r) <= tolerance && std::abs(int(p.g) - g) <= tolerance &&
           std::abs(int(p.b) - b) <= tolerance;
}

std::string describe(const Rgba& p) {
    char text[64];
    std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", p.r, p.g, p.b, p.a);
    return text;
}

}  // namespace vantrel_test
