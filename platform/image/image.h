// Picture files decoded into memory, shaped like the Corona image library
// that the image decoding component was written against: a file interface
// the caller implements, format detection by content, decoders for PNG
// (libpng), JPEG (libjpeg), GIF (giflib, first frame), BMP, TGA and PCX, and
// conversion between the pixel formats. Rows are packed without gaps, top
// row first.
//
// The whole file is read into memory before anything is decoded, so the
// caller's read may throw: its exceptions pass through openImage and never
// cross the C libraries. Damaged, truncated or oversized files make
// openImage return null with a reason; sizes are checked before any pixel
// memory is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::image {

enum PixelFormat {
    PF_DONTCARE = 0,
    PF_R8G8B8A8 = 1,
    PF_R8G8B8 = 2,
    // One byte a pixel indexing the palette.
    PF_I8 = 3,
    PF_B8G8R8A8 = 4,
    PF_B8G8R8 = 5,
};

enum FileFormat {
    FF_AUTODETECT = 0,
    FF_PNG = 1,
    FF_JPEG = 2,
    FF_PCX = 3,
    FF_BMP = 4,
    FF_TGA = 5,
    FF_GIF = 6,
    FF_UNKNOWN = 7,
};

enum SeekMode { BEGIN = 0, CURRENT = 1, END = 2 };

// Bytes a pixel of a format (0 for PF_DONTCARE).
int bytesPerPixel(PixelFormat format);
const char* formatName(FileFormat format);

// Where the picture's bytes come from.
class File {
public:
    virtual ~File() = default;
    // Up to size bytes; 0 or less at the end.
    virtual int read(void* buffer, int size) = 0;
    virtual int write(const void* buffer, int size) = 0;
    virtual bool seek(int position, SeekMode mode) = 0;
    virtual int tell() = 0;
};

// A File over bytes in memory (not owned).
class MemoryFile : public File {
public:
    MemoryFile(const void* data, size_t size) : mData(static_cast<const uint8_t*>(data)), mSize(size) {}
    int read(void* buffer, int size) override;
    int write(const void*, int) override { return 0; }
    bool seek(int position, SeekMode mode) override;
    int tell() override { return int(mPosition); }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

class Image {
public:
    Image(int width, int height, PixelFormat format);

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    PixelFormat getFormat() const { return mFormat; }
    uint8_t* getPixels() { return mPixels.data(); }
    const uint8_t* getPixels() const { return mPixels.data(); }
    size_t getPixelBytes() const { return mPixels.size(); }
    // Palette of a PF_I8 picture: 256 entries in PF_R8G8B8A8; entries the
    // file does not give are opaque black.
    const uint8_t* getPalette() const { return mPalette.data(); }
    uint8_t* getPalette() { return mPalette.data(); }
    int getPaletteSize() const { return int(mPalette.size() / 4); }
    PixelFormat getPaletteFormat() const { return mPalette.empty() ? PF_DONTCARE : PF_R8G8B8A8; }
    // Some palette entry is not fully opaque.
    bool paletteHasAlpha() const;

    void setPalette256();

private:
    int mWidth;
    int mHeight;
    PixelFormat mFormat;
    std::vector<uint8_t> mPixels;
    std::vector<uint8_t> mPalette;
};

// The largest side and the largest decoded picture openImage accepts.
constexpr int MAX_SIDE = 65535;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds take pictures of at most 4 MB, so that no input costs
// much; the checks are the same.
constexpr size_t MAX_PIXEL_BYTES = size_t(4) << 20;
#else
constexpr size_t MAX_PIXEL_BYTES = size_t(256) << 20;
#endif
// The largest file openImage reads.
constexpr size_t MAX_FILE_BYTES = size_t(256) << 20;

// The format of a file by its first bytes; FF_UNKNOWN when none fits.
FileFormat detectFileFormat(const uint8_t* data, size_t size);

// Reads the file from its current position to its end and decodes it as
// fileFormat (FF_AUTODETECT: by content). With PF_DONTCARE the picture
// keeps the decoder's format, otherwise it is converted. Null when the
// bytes are no picture of that format or cannot be decoded; error (when
// given) then holds why.
std::unique_ptr<Image> openImage(File* file, FileFormat fileFormat = FF_AUTODETECT,
                                 PixelFormat pixelFormat = PF_DONTCARE, std::string* error = nullptr);

// The same from bytes in memory.
std::unique_ptr<Image> decodeImage(const uint8_t* data, size_t size, FileFormat fileFormat = FF_AUTODETECT,
                                   std::string* error = nullptr);

// A copy of image in format: any of the five formats converts to PF_R8G8B8A8,
// PF_R8G8B8, PF_B8G8R8A8 and PF_B8G8R8 (alpha dropped or made opaque);
// PF_I8 only from PF_I8. Null for a conversion that cannot be made.
std::unique_ptr<Image> convertImage(const Image& image, PixelFormat format);

}  // namespace platform::image
