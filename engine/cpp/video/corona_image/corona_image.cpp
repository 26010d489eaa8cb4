/*
 * Decodes a picture stream into an Image. MyCoronaFile wraps an IStream so that the platform image
 * decoder can read, seek and tell. loadImage opens the picture, converts it to RGB or RGBA byte
 * order and checks that the size fits the Image's 16-bit fields. It then copies the pixels into a
 * new Image.
 */
#include "engine/cpp/video/corona_image/corona_image.h"

#include <string>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video {

namespace img = platform::image;

MyCoronaFile::MyCoronaFile(ref<io::IStream> stream) : mStream(stream) {
    if (!mStream) {
        throw NullPointerException("no stream");
    }
    if (!mStream->isSeekable()) {
        // The decoder seeks while it detects the format, so a stream without seeking is replaced
        // by the adapter.
        mStream = ref<io::IStream>(new io::ReadOnlyRandomAccessStreamAdapter(mStream));
    }
}

int MyCoronaFile::read(void* buffer, int size) { return mStream->read(buffer, size); }

int MyCoronaFile::write(const void*, int) { throw NotImplementedException("MyCoronaFile::write"); }

bool MyCoronaFile::seek(int position, img::SeekMode mode) {
    io::SeekMode::t m;
    switch (mode) {
    case img::BEGIN:
        m = io::SeekMode::BEGIN;
        break;
    case img::CURRENT:
        m = io::SeekMode::CURRENT;
        break;
    case img::END:
        m = io::SeekMode::END;
        break;
    default:
        TE_NOTREACHED("invalid corona seek mode");
    }
    try {
        mStream->seek(position, m);
    } catch (const io::EOFException&) {
        return false;
    }
    return true;
}

int MyCoronaFile::tell() { return mStream->tell(); }

ref<Image> loadImage(ref<io::IStream> stream) {
    MyCoronaFile file(stream);
    std::string why;
    // The format is detected from the content; on failure why receives the decoder's reason, which
    // becomes the cause of the thrown exception.
    std::unique_ptr<img::Image> picture = img::openImage(&file, img::FF_AUTODETECT, img::PF_DONTCARE, &why);
    if (!picture) {
        throw SystemException("corona::OpenImage() failed", SystemException(why));
    }
    img::PixelFormat target;
    PixelFormat::t format;
    switch (picture->getFormat()) {
    case img::PF_R8G8B8A8:
    case img::PF_B8G8R8A8:
        // BGR-ordered pictures are converted below, so format always describes the bytes that
        // reach the Image.
        target = img::PF_R8G8B8A8;
        format = PixelFormat::RGBA;
        break;
    case img::PF_R8G8B8:
    case img::PF_B8G8R8:
        target = img::PF_R8G8B8;
        format = PixelFormat::RGB;
        break;
    case img::PF_I8:
        // Palette pictures come back as RGB, a transparent entry (a GIF's
        // transparent colour) included: its pixels show the entry's colour.
        // (A PNG's transparency reaches here as alpha, not as a palette.)
        target = img::PF_R8G8B8;
        format = PixelFormat::RGB;
        break;
    default:
        TE_NOTREACHED("invalid corona pixelformat");
    }
    // Only mismatched layouts are converted; e.g. B8G8R8A8 becomes R8G8B8A8, while R8G8B8 is used
    // as it is.
    if (picture->getFormat() != target) {
        picture = img::convertImage(*picture, target);
        if (!picture) {
            throw SystemException("corona::ConvertImage() failed");
        }
    }
    int width = picture->getWidth();
    int height = picture->getHeight();
    // Image stores its width and height as uint16_t, so 65535 is the largest size that survives
    // the casts below.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        throw SystemException("corona::OpenImage() failed",
                              SystemException(formatString("unsupported picture size %dx%d", width, height)));
    }
    // The pitch is packed tightly: 4 × 640 = 2560 bytes for a 640-pixel RGBA row. The Image
    // constructor copies pitch × height bytes from getPixels.
    int32_t pitch = getBytesPerPixel(format) * width;
    return ref<Image>(new Image(uint16_t(width), uint16_t(height), format, pitch, picture->getPixels()));
}

}  // namespace tovak::engine::video
