/*
 * Holds the format tables, the in-memory File, the Image pixel store and the entry points that
 * turn a file's bytes into a picture. openImage drains a File into a growing buffer. decodeImage
 * then picks a decoder by the given or detected format and turns each DecodeError, allocation
 * failure or other std::exception into a null result with a message. openImage converts that
 * result when a pixel format was asked for. checkSize is the limit check that the Image
 * constructor and the decoders call before allocating, and ByteReader's bounds failures throw the
 * same DecodeError, so a short file ends as an error and not as a read past the buffer.
 */
#include "platform/image/image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/image/decoders.h"

namespace platform::image {

using detail::DecodeError;

// Also the stride unit for Image and convert; a result of 0 marks a format with no pixel layout,
// which convert refuses.
int bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PF_R8G8B8A8:
    case PF_B8G8R8A8:
        return 4;
    case PF_R8G8B8:
    case PF_B8G8R8:
        return 3;
    case PF_I8:
        return 1;
    case PF_DONTCARE:
        break;
    }
    // PF_DONTCARE and any value outside the enum land here.
    return 0;
}

const char* formatName(FileFormat format) {
    switch (format) {
    case FF_PNG:
        return "PNG";
    case FF_JPEG:
        return "JPEG";
    case FF_PCX:
        return "PCX";
    case FF_BMP:
        return "BMP";
    case FF_TGA:
        return "TGA";
    case FF_GIF:
        return "GIF";
    case FF_AUTODETECT:
    case FF_UNKNOWN:
        break;
    }
    // Reached for FF_AUTODETECT, FF_UNKNOWN and any value outside the enum.
    return "unknown";
}

// A request past the end is cut to what is left: with 10 bytes at position 7, a read of 8 returns
// 3 and the next read returns 0, which openImage takes as the end.
int MemoryFile::read(void* buffer, int size) {
    if (size <= 0 || mPosition >= mSize) {
        return 0;
    }
    size_t n = std::min(size_t(size), mSize - mPosition);
    std::memcpy(buffer, mData + mPosition, n);
    mPosition += n;
    return int(n);
}

// The target is computed in 64 bits so that a negative result or one past the end is refused
// instead of wrapping; the position may equal mSize but not pass it, and a refused seek leaves the
// position unchanged.
bool MemoryFile::seek(int position, SeekMode mode) {
    int64_t base = mode == BEGIN ? 0 : mode == CURRENT ? int64_t(mPosition) : int64_t(mSize);
    int64_t target = base + position;
    if (target < 0 || target > int64_t(mSize)) {
        return false;
    }
    mPosition = size_t(target);
    return true;
}

// The size check runs before the allocation, so an empty or oversized picture throws DecodeError
// without taking any pixel memory; pixels start as zero.
Image::Image(int width, int height, PixelFormat format) : mWidth(width), mHeight(height), mFormat(format) {
    detail::checkSize("picture", width, height, bytesPerPixel(format));
    mPixels.assign(size_t(width) * size_t(height) * size_t(bytesPerPixel(format)), 0);
}

// Looks only at the alpha byte of each 4-byte entry; an empty palette counts as having no alpha.
bool Image::paletteHasAlpha() const {
    for (size_t i = 3; i < mPalette.size(); i += 4) {
        if (mPalette[i] != 255) {
            return true;
        }
    }
    return false;
}

// Each entry becomes opaque black (red, green and blue 0, alpha 255); decoders then overwrite the
// entries the file gives.
void Image::setPalette256() {
    mPalette.assign(256 * 4, 0);
    for (size_t i = 3; i < mPalette.size(); i += 4) {
        mPalette[i] = 255;
    }
}

namespace detail {

// Takes 64-bit sizes so callers can pass raw header values before narrowing them to int; a
// bytesPerPixel below 1 counts as 1, so a picture with no layout still has its pixel count
// limited.
void checkSize(const char* what, int64_t width, int64_t height, int bytesPerPixel) {
    if (width <= 0 || height <= 0) {
        throw DecodeError(std::string(what) + " has no pixels (" + std::to_string(width) + "x" +
                          std::to_string(height) + ")");
    }
    // Example: 8192x8192 at 4 bytes is exactly MAX_PIXEL_BYTES in a normal build and is accepted;
    // one more row is refused. The sides are capped first, so the 64-bit product cannot overflow.
    if (width > MAX_SIDE || height > MAX_SIDE ||
        uint64_t(width) * uint64_t(height) * uint64_t(std::max(bytesPerPixel, 1)) > MAX_PIXEL_BYTES) {
        throw DecodeError(std::string(what) + " too large (" + std::to_string(width) + "x" +
                          std::to_string(height) + ")");
    }
}

// May land exactly on the end; anything further throws through truncated.
void ByteReader::seek(size_t position) {
    if (position > mSize) {
        truncated();
    }
    mPosition = position;
}

void ByteReader::skip(size_t count) {
    if (count > remaining()) {
        truncated();
    }
    mPosition += count;
}

// The pointer is into the caller's buffer and stays valid as long as that buffer; the count bytes
// are known to lie inside it.
const uint8_t* ByteReader::take(size_t count) {
    if (count > remaining()) {
        truncated();
    }
    const uint8_t* p = mData + mPosition;
    mPosition += count;
    return p;
}

// Each bounds failure of the reader becomes a DecodeError naming the reader's format, which
// decodeImage passes on as the error text.
void ByteReader::truncated() const { throw DecodeError(std::string("truncated ") + mWhat + " file"); }

}  // namespace detail

// The formats with fixed signature bytes are tested first; PCX and TGA rely on plausible header
// fields, so they come last.
FileFormat detectFileFormat(const uint8_t* data, size_t size) {
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(data, PNG_SIGNATURE, 8) == 0) {
        return FF_PNG;
    }
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        return FF_JPEG;
    }
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        return FF_GIF;
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return FF_BMP;
    }
    // A header that passes both the PCX and the TGA test is taken as PCX because this test comes
    // first.
    if (detail::looksLikePcx(data, size)) {
        return FF_PCX;
    }
    if (detail::looksLikeTga(data, size)) {
        return FF_TGA;
    }
    return FF_UNKNOWN;
}

// Failures inside, including a fileFormat that names no decoder, end in the catch clauses, so the
// function returns null with error set; only exceptions not derived from std::exception leave it.
std::unique_ptr<Image> decodeImage(const uint8_t* data, size_t size, FileFormat fileFormat, std::string* error) {
    try {
        FileFormat format = fileFormat == FF_AUTODETECT ? detectFileFormat(data, size) : fileFormat;
        switch (format) {
        case FF_PNG:
            return detail::decodePng(data, size);
        case FF_JPEG:
            return detail::decodeJpeg(data, size);
        case FF_GIF:
            return detail::decodeGif(data, size);
        case FF_BMP:
            return detail::decodeBmp(data, size);
        case FF_TGA:
            return detail::decodeTga(data, size);
        case FF_PCX:
            return detail::decodePcx(data, size);
        case FF_AUTODETECT:
        case FF_UNKNOWN:
            break;
        }
        // Reached when detection finds nothing or the given format names no decoder.
        throw DecodeError("not a picture file of a known format");
    } catch (const DecodeError& e) {
        // DecodeError messages are already worded for the user, so they pass through unchanged.
        if (error) {
            *error = e.what();
        }
    } catch (const std::bad_alloc&) {
        if (error) {
            *error = "out of memory while decoding";
        }
    } catch (const std::exception& e) {
        if (error) {
            *error = std::string("cannot decode the picture: ") + e.what();
        }
    }
    return nullptr;
}

// Reads until the File returns 0 or less, so the picture must run to the file's end; the File's
// own exceptions are not caught here.
std::unique_ptr<Image> openImage(File* file, FileFormat fileFormat, PixelFormat pixelFormat, std::string* error) {
    std::vector<uint8_t> bytes;
    size_t used = 0;
    for (;;) {
        // Keeps at least 4096 free bytes before each read: the buffer starts at 64 KiB and doubles
        // (128 KiB, 256 KiB, ...) up to MAX_FILE_BYTES.
        if (bytes.size() - used < 4096) {
            // Once the buffer is at the cap with fewer than 4096 bytes free, the file counts as
            // too large, even if it would have ended within those bytes.
            if (bytes.size() >= MAX_FILE_BYTES) {
                if (error) {
                    *error = "picture file too large";
                }
                return nullptr;
            }
            bytes.resize(std::min(MAX_FILE_BYTES, std::max<size_t>(bytes.size() * 2, 65536)));
        }
        // Each read asks for at most 1 MiB, which keeps the int argument in range.
        int want = int(std::min<size_t>(bytes.size() - used, 1 << 20));
        int n = file->read(bytes.data() + used, want);
        if (n <= 0) {
            break;
        }
        // A File that reports more than was asked is counted as want, so used never passes the
        // buffer size.
        used += size_t(std::min(n, want));
    }
    std::unique_ptr<Image> image = decodeImage(bytes.data(), used, fileFormat, error);
    // No conversion when the decoder already produced the asked format.
    if (image && pixelFormat != PF_DONTCARE && pixelFormat != image->getFormat()) {
        image = convertImage(*image, pixelFormat);
        // convertImage gives no reason for failing, so the message is set here.
        if (!image && error) {
            *error = "cannot convert the picture to the asked pixel format";
        }
    }
    return image;
}

namespace {
// Red, green, blue, alpha of pixel i of a picture.
inline void pixelRgba(const Image& image, const uint8_t* p, uint8_t out[4]) {
    // p is the pixel's first byte; the result is always in RGBA order.
    switch (image.getFormat()) {
    case PF_R8G8B8A8:
        std::memcpy(out, p, 4);
        break;
    case PF_R8G8B8:
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
        break;
    case PF_B8G8R8A8:
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
        break;
    case PF_B8G8R8:
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
        break;
    case PF_I8:
        // With a full palette the index is looked up; otherwise it is taken as a grey level, so
        // index 128 gives 128,128,128,255.
        if (image.getPaletteSize() == 256) {
            std::memcpy(out, image.getPalette() + size_t(*p) * 4, 4);
        } else {
            out[0] = out[1] = out[2] = *p, out[3] = 255;
        }
        break;
    // out is left unset; convert refuses formats with 0 bytes per pixel before it ever calls this.
    case PF_DONTCARE:
        break;
    }
}
}  // namespace

namespace {
std::unique_ptr<Image> convert(const Image& image, PixelFormat format);
}  // namespace

std::unique_ptr<Image> convertImage(const Image& image, PixelFormat format) {
    // A picture the limits refuse in the new format, or memory that cannot
    // be had, is a conversion that cannot be made.
    try {
        // Building the new Image can throw DecodeError from checkSize or bad_alloc; both become a
        // null result.
        return convert(image, format);
    } catch (const DecodeError&) {
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

namespace {

// Output to PF_I8 is a plain copy of indices and palette; every other target goes pixel by pixel
// through pixelRgba, dropping alpha for the three-byte formats.
std::unique_ptr<Image> convert(const Image& image, PixelFormat format) {
    int inBytes = bytesPerPixel(image.getFormat());
    int outBytes = bytesPerPixel(format);
    if (inBytes == 0 || outBytes == 0) {
        return nullptr;
    }
    if (format == PF_I8) {
        if (image.getFormat() != PF_I8) {
            return nullptr;
        }
        auto copy = std::make_unique<Image>(image.getWidth(), image.getHeight(), PF_I8);
        std::memcpy(copy->getPixels(), image.getPixels(), image.getPixelBytes());
        // The palette is copied only when the source has all 256 entries; otherwise the copy stays
        // without a palette, like the source.
        if (image.getPaletteSize() == 256) {
            copy->setPalette256();
            std::memcpy(copy->getPalette(), image.getPalette(), 256 * 4);
        }
        return copy;
    }
    auto out = std::make_unique<Image>(image.getWidth(), image.getHeight(), format);
    // Rows are packed without gaps, so the pixels are walked as one run of width*height items,
    // each pointer stepping by its own format's size.
    size_t count = size_t(image.getWidth()) * size_t(image.getHeight());
    const uint8_t* in = image.getPixels();
    uint8_t* o = out->getPixels();
    for (size_t i = 0; i < count; ++i, in += inBytes, o += outBytes) {
        uint8_t rgba[4];
        pixelRgba(image, in, rgba);
        switch (format) {
        case PF_R8G8B8A8:
            std::memcpy(o, rgba, 4);
            break;
        case PF_R8G8B8:
            std::memcpy(o, rgba, 3);
            break;
        case PF_B8G8R8A8:
            o[0] = rgba[2], o[1] = rgba[1], o[2] = rgba[0], o[3] = rgba[3];
            break;
        case PF_B8G8R8:
            o[0] = rgba[2], o[1] = rgba[1], o[2] = rgba[0];
            break;
        // PF_I8 and PF_DONTCARE never get here because of the checks above.
        default:
            break;
        }
    }
    return out;
}

}  // namespace

}  // namespace platform::image
