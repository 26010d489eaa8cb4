// The video side of the engine core: textures as shader values hold them,
// video roots, the entries that hang roots into a display, and the display
// configuration.
#pragma once

#include <cstdint>
#include <string>

#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video {

// Width and height of a texture in pixels.
struct TextureSize {
    uint16_t width = 0;
    uint16_t height = 0;
};

// A texture that a display has created.
class ITexture : public virtual IObject {
public:
    virtual TextureSize getSize() = 0;
};

// Something a display draws: a 3D scene, a static image, ... The display does
// not draw a disabled root.
class IVideoRoot : public virtual IObject {
public:
    IVideoRoot() : enabled(true) {}
    virtual void setEnabled(bool e) { enabled = e; }
    virtual bool isEnabled() { return enabled; }

    bool enabled;
};

// What is cleared before a root (or, in the display configuration, the whole
// window) is drawn. A negative colour component is replaced by a fresh random
// value from 0 to 1 at every clear.
struct ClearSettings {
    bool clearColour = true;
    bool clearDepth = true;
    float colour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float depth = 1.0f;
};

// One root in a display's list, with its viewport (pixels, y counted from the
// bottom of the window; a width or height of 0 means the display's).
struct VideoRootEntry : public SimpleIObject {
    ref<IVideoRoot> root;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    ClearSettings clear;
};

// The window and mode the video driver opens.
struct DisplayConfig : public SimpleIObject {
    std::string title;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t colourDepth = 0;
    uint8_t swapInterval = 0;
    bool showCursor = false;
    bool clipCursor = false;
    ClearSettings clear;
    // Platform handles; null window: the driver creates its own.
    void* window = nullptr;
    void* deviceContext = nullptr;
    void* glContext = nullptr;
};

}  // namespace tovak::engine::video
