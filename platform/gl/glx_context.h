// Pixel format, GL context and buffer swap on GLX.
//
// The main thread draws through a connection of its own (mainDisplay), not
// the window thread's: the visual is chosen on it before the window is made
// (the window thread makes the window with that visual id), the context is
// made and made current on it, and buffers are swapped through it. X errors
// on it are reported through the handler of x_errors.h, never fatal.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace platform::gl {

// The main thread's connection, opened on first use (displayName null:
// $DISPLAY) and kept for the life of the process (some GL drivers do not
// survive closing the display they were loaded for). Null with the reason
// when it cannot be opened.
Display* mainDisplay(std::string& why);

struct PixelFormat {
    unsigned long visualId = 0;
    int depth = 0;
    int colourBits = 0;
    int depthBits = 0;
};

// An RGBA, double-buffered visual with at least colourDepth / 3 bits a
// colour channel and colourDepth bits of depth buffer (at least 1 each);
// false with the reason when the server has none.
bool choosePixelFormat(Display* display, int colourDepth, PixelFormat& format, std::string& why);

// A direct context when the server allows one; null on failure.
void* createContext(Display* display, const PixelFormat& format);
void destroyContext(Display* display, void* context);
bool makeCurrent(Display* display, unsigned long window, void* context);
void swapBuffers(Display* display, unsigned long window);

enum class SwapControl { NONE, EXT, MESA, SGI };
// Sets the swap interval of the window's buffers through the first of
// GLX_EXT_swap_control, GLX_MESA_swap_control and GLX_SGI_swap_control
// that the server and driver offer (SGI cannot set 0); NONE when none of
// them could.
SwapControl setSwapInterval(Display* display, unsigned long window, int interval);

}  // namespace platform::gl
