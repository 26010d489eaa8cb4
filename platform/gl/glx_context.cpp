/*
 * Wraps GLX for the main thread. It opens one X connection lazily and never closes it, chooses a
 * double-buffered RGBA visual, creates and destroys a context, makes it current, swaps buffers and
 * sets the swap interval through whichever swap-control extension is advertised. choosePixelFormat
 * keeps only the visual id, and createContext looks that id up again. The window also uses that
 * id, so the same display must be passed to each. Failures come back as false, null or
 * SwapControl::NONE, with a reason string where the function takes one.
 */
#include "platform/gl/glx_context.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/window/x_errors.h"

namespace platform::gl {

namespace {

// Matches whole space-separated tokens only. A hit must start the list or follow a space, and must
// end at a space or the terminator, so GLX_EXT_swap_control does not match inside
// GLX_EXT_swap_control_tear. After a partial hit the search resumes n characters later.
bool hasExtension(const char* list, const char* name) {
    if (!list) {
        return false;
    }
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool start = p == list || p[-1] == ' ';
        bool end = p[n] == ' ' || p[n] == '\0';
        if (start && end) {
            return true;
        }
    }
    return false;
}

}  // namespace

Display* mainDisplay(std::string& why) {
    static std::mutex mutex;
    static Display* display = nullptr;
    static bool tried = false;
    // The mutex makes concurrent first calls open a single connection. tried makes a failed open
    // final: later calls rebuild the reason without retrying. The error handler is installed
    // before the open so this connection's errors go through it.
    std::lock_guard<std::mutex> lock(mutex);
    if (!tried) {
        tried = true;
        platform::window::installXErrorHandler();
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        const char* name = XDisplayName(nullptr);
        why = std::string("cannot open the X display '") + (name ? name : "") + "'";
    }
    return display;
}

bool choosePixelFormat(Display* display, int colourDepth, PixelFormat& format, std::string& why) {
    if (!display) {
        why = "no X display";
        return false;
    }
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase)) {
        why = "the X server has no GLX";
        return false;
    }
    // Integer division splits colourDepth over three channels, and the depth buffer gets the full
    // value. So 24 gives 8 bits a channel and 24 depth bits, 16 gives 5 and 16, and 0 gives 1 and
    // 1 through the max.
    int channel = std::max(1, colourDepth / 3);
    int depthBits = std::max(1, colourDepth);
    int attributes[] = {GLX_RGBA,       GLX_DOUBLEBUFFER, GLX_RED_SIZE,   channel, GLX_GREEN_SIZE, channel,
                        GLX_BLUE_SIZE,  channel,          GLX_DEPTH_SIZE, depthBits, None};
    // GLX treats these sizes as minimums, so the visual may have more bits; the fields below
    // record what was granted.
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        why = "no GLX visual with RGBA, double buffering and a depth buffer";
        return false;
    }
    format.visualId = visual->visualid;
    format.depth = visual->depth;
    int value = 0;
    glXGetConfig(display, visual, GLX_BUFFER_SIZE, &value);
    format.colourBits = value;
    glXGetConfig(display, visual, GLX_DEPTH_SIZE, &value);
    format.depthBits = value;
    XFree(visual);
    return true;
}

void* createContext(Display* display, const PixelFormat& format) {
    XVisualInfo wanted{};
    wanted.visualid = format.visualId;
    int count = 0;
    // VisualIDMask makes XGetVisualInfo match on visualid alone and ignore the other fields of
    // wanted.
    XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (!visual || count < 1) {
        if (visual) XFree(visual);
        return nullptr;
    }
    // No share list. True asks for direct rendering, which the server may refuse in favour of an
    // indirect context. The XSync makes creation errors reach the handler now.
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    XSync(display, False);
    return context;
}

void destroyContext(Display* display, void* context) {
    if (!display || !context) {
        return;
    }
    // A context current to a thread is not destroyed by GLX until it is released, so it is
    // released first when it is current here.
    if (glXGetCurrentContext() == static_cast<GLXContext>(context)) {
        glXMakeCurrent(display, None, nullptr);
    }
    glXDestroyContext(display, static_cast<GLXContext>(context));
}

bool makeCurrent(Display* display, unsigned long window, void* context) {
    bool ok = glXMakeCurrent(display, window, static_cast<GLXContext>(context)) == True;
    XSync(display, False);
    return ok;
}

void swapBuffers(Display* display, unsigned long window) { glXSwapBuffers(display, window); }

SwapControl setSwapInterval(Display* display, unsigned long window, int interval) {
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    // EXT's function returns nothing, so finding it counts as success. MESA and SGI must return 0.
    if (hasExtension(extensions, "GLX_EXT_swap_control")) {
        typedef void (*SwapIntervalEXT)(Display*, GLXDrawable, int);
        auto f = reinterpret_cast<SwapIntervalEXT>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (f) {
            f(display, window, interval);
            return SwapControl::EXT;
        }
    }
    if (hasExtension(extensions, "GLX_MESA_swap_control")) {
        typedef int (*SwapIntervalMESA)(unsigned int);
        auto f = reinterpret_cast<SwapIntervalMESA>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (f && f(unsigned(interval)) == 0) {
            return SwapControl::MESA;
        }
    }
    // SGI is tried only for positive intervals because it cannot set 0.
    if (interval > 0 && hasExtension(extensions, "GLX_SGI_swap_control")) {
        typedef int (*SwapIntervalSGI)(int);
        auto f = reinterpret_cast<SwapIntervalSGI>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (f && f(interval) == 0) {
            return SwapControl::SGI;
        }
    }
    return SwapControl::NONE;
}

}  // namespace platform::gl
