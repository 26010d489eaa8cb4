// Texture upload: an Image becomes a two-dimensional texture, flipped so
// that the picture's top row is at t = 1, with the asked mip levels.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::gl_video {

// Both checks run before glGenTextures, so an unsupported format or a short pitch throws without
// creating a texture. The internal format keeps alpha only for formats with alpha, while the pixel
// format passed to the GL follows the image's channel order. For example, an RGB image 100 pixels
// wide has a 300-byte row, so its pitch must be at least 300.
Handle GLVideoDisplay::gd_createTexture(const Image& image, int mipLevels) {
    GLenum internalFormat = hasAlpha(image.format) ? GL_RGBA : GL_RGB;
    GLenum pixelFormat;
    switch (image.format) {
    case PixelFormat::RGB: pixelFormat = GL_RGB; break;
    case PixelFormat::RGBA: pixelFormat = GL_RGBA; break;
    case PixelFormat::BGR: pixelFormat = GL_BGR_EXT; break;
    case PixelFormat::BGRA: pixelFormat = GL_BGRA_EXT; break;
    default: throw UnsupportedOperationException("unsupported image pixelformat");
    }
    const int bpp = getBytesPerPixel(image.format);
    const int width = image.mWidth;
    if (image.pitch < bpp * width) {
        throw InvalidArgumentException(formatString("image pitch %d is below its row of %d bytes", image.pitch,
                                                    bpp * width));
    }

    GLuint name = 0;
    glGenTextures(1, &name);
    checkError();
    try {
        uploadTexture(name, image, mipLevels, internalFormat, pixelFormat);
    } catch (...) {
        // Whatever the upload got to set is not known.
        mGL.forget();
        throw;
    }
    // The GL texture name itself serves as the display's handle.
    return name;
}

// textureMade has to come before bindTexture. It records the GL defaults for the new name, so each
// later texParameter is compared with those defaults. The mag filter, for instance, is already
// LINEAR and needs no GL call.
void GLVideoDisplay::uploadTexture(uint32_t name, const Image& image, int mipLevels, uint32_t internalFormat,
                                   uint32_t pixelFormat) {
    const int bpp = getBytesPerPixel(image.format);
    const int width = image.mWidth;
    const int height = image.mHeight;
    // Bound to the active unit, whichever that is.
    mGL.textureMade(name);
    mGL.bindTexture(name);
    checkError();

    // Rows packed without gaps, bottom row first.
    ref<Image> copy(new Image(image.mWidth, image.mHeight, image.format));
    // Destination row i is taken from source row height-1-i. With height 4, copy row 0 holds
    // source row 3. Any bytes of the pitch beyond bpp*width are dropped, so the rows match the
    // unpack alignment of 1 that reset sets.
    size_t row = size_t(bpp) * size_t(width);
    for (int i = 0; i < height; ++i) {
        std::memcpy(copy->pixels + size_t(i) * row, image.pixels + size_t(height - 1 - i) * size_t(image.pitch), row);
    }

    // A zero width or height takes the single-level branch below rather than the mipmap paths.
    bool powerOfTwo = width > 0 && height > 0 && isPowerOfTwo(unsigned(width)) && isPowerOfTwo(unsigned(height));
    if (powerOfTwo) {
        // mipLevels selects the mipmap handling. 0 uploads one level, -1 lets GLU build the whole
        // chain with a mipmapping min filter, and a positive count uploads that many levels.
        if (mipLevels == 0) {
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, pixelFormat, GL_UNSIGNED_BYTE,
                         copy->pixels);
            mGL.texParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            mGL.texParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        } else if (mipLevels == -1) {
            gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(internalFormat), width, height, pixelFormat, GL_UNSIGNED_BYTE,
                              copy->pixels);
            mGL.texParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            mGL.texParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        } else if (mipLevels > 0) {
            // Each level is scaled from the full copy in the picture's own
            // format; a side never drops below 1.
            ref<Image> scratch(new Image(image.mWidth, image.mHeight, image.format));
            for (int i = 0; i < mipLevels; ++i) {
                // For a 256x64 image, level 6 is 4x1 and level 8 is 1x1. The loop then stops at
                // level 8, even if more levels were asked for.
                int w = std::max(1, width >> i);
                int h = std::max(1, height >> i);
                GLint result = gluScaleImage(pixelFormat, width, height, GL_UNSIGNED_BYTE, copy->pixels, w, h,
                                             GL_UNSIGNED_BYTE, scratch->pixels);
                checkError();
                // gluScaleImage returns 0 on success and a GLU error code otherwise.
                if (result != 0) {
                    throw SystemException("gluScaleImage() failed");
                }
                glTexImage2D(GL_TEXTURE_2D, i, GLint(internalFormat), w, h, 0, pixelFormat, GL_UNSIGNED_BYTE,
                             scratch->pixels);
                // These repeat on every level but reach the GL only once, because after the first
                // level the cache already knows both values.
                mGL.texParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                mGL.texParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                checkError();
                if (w == 1 && h == 1) {
                    break;
                }
            }
        }
    } else {
        // The level is uploaded at its own size.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, pixelFormat, GL_UNSIGNED_BYTE,
                     copy->pixels);
        // An OpenGL without non-power-of-two textures refuses the upload;
        // the texture then stays without an image.
        checkGLErrorExcept(GL_INVALID_VALUE);
        mGL.texParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        mGL.texParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    checkError();
}

}  // namespace tovak::engine::video::gl_video
