// Window icons: the picture of one icon resource (the image an .ico file
// holds: a PNG file, or a DIB with its AND mask as icon resources store
// it) decoded into ARGB pixels, as _NET_WM_ICON takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::window {

struct Icon {
    int width = 0;
    int height = 0;
    // width x height pixels, top row first, 0xAARRGGBB.
    std::vector<uint32_t> argb;
};

// Thrown for image data that is no icon picture, or is shorter than its own
// header says.
class IconFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest side of an icon picture.
constexpr int MAX_ICON_SIDE = 1024;

// Decodes an icon resource: a PNG file, or a BITMAPINFOHEADER DIB of 1, 4,
// 8, 24 or 32 bits a pixel (uncompressed) whose height counts the colour
// bitmap and the AND mask. Set mask bits are transparent; a 32-bit DIB with
// any alpha uses its alpha instead. Never reads outside data.
std::shared_ptr<Icon> createIconFromResource(const uint8_t* data, size_t size);

}  // namespace platform::window
