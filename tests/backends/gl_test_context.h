// A GLX context on a small window of the X display named by DISPLAY (an
// Xvfb server in the test runs), made current on the calling thread, and a
// concrete OpenGL display over it for tests. Tests whose context cannot be
// made are skipped, or fail when the test command says a display is
// expected (display_expected.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/cpp/video/gl_video/gl_video_display.h"

namespace vantrel_test {

class GlTestContext {
public:
    GlTestContext() = default;
    ~GlTestContext() { close(); }
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // false with the reason when there is no display or no GLX visual.
    bool open(int width, int height, std::string& why);
    void close();
    void swap();
    bool isOpen() const { return mContext != nullptr; }

private:
    unsigned long mWindow = 0;
    unsigned long mColormap = 0;
    void* mContext = nullptr;
};

struct Rgba {
    uint8_t r, g, b, a;
};

// One pixel of the back buffer, window coordinates from the lower left.
Rgba readPixel(int x, int y);
// Within tolerance per channel (alpha not compared).
bool near(const Rgba& p, int r, int g, int b, int tolerance = 3);
std::string describe(const Rgba& p);

// The window layer's part, as little as the tests need: no window to
// show, no pointer, no fonts.
class TestGLDisplay : public tovak::engine::video::gl_video::GLVideoDisplay {
public:
    using GLVideoDisplay::GLVideoDisplay;
    void show(int) override {}
    tovak::engine::input::IInputDevice* getPointer() override { return nullptr; }
    tovak::ref<tovak::engine::video::IFont> createFont(tovak::ref<tovak::io::IStream>, int, bool,
                                                       const float*) override {
        return tovak::ref<tovak::engine::video::IFont>();
    }
};

}  // namespace vantrel_test
