// GIF through giflib's record interface: the first picture of the file,
// placed on the logical screen. The screen starts as the background colour,
// or transparent when the picture has a transparent colour; pixels of the
// transparent colour leave the screen as it is. The result is a palette
// picture whose palette has the alpha of each entry.
//
// As for the other formats, sizes are checked against the file before the
// screen is allocated: the picture's pixels must fit what its compressed
// data can give, and the screen what the whole file could paint.
#include <gif_lib.h>

#include <cstring>

#include "platform/image/decoders.h"

namespace platform::image::detail {

namespace {
struct Source {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int readSource(GifFileType* gif, GifByteType* buffer, int length) {
    Source* s = static_cast<Source*>(gif->UserData);
    if (length <= 0) {
        return 0;
    }
    size_t n = std::min(size_t(length), s->size - s->position);
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return int(n);
}

struct GifHandle {
    GifFileType* gif = nullptr;
    ~GifHandle() {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

// The most pixels LZW data of this many bytes can give. A code of w bits
// stands for at most 2^w pixels (the table has no longer strings), and
// 2^w / w is largest for the widest codes, 12 bits: at most 4097 pixels a
// code (the string, and one more for a code not yet in the table), so
// 8 x 4097 / 12 < 2732 pixels a byte, and a code cut short at the end.
uint64_t mostPixelsOf(size_t bytes) { return uint64_t(bytes) * 2732 + 4097; }

[[noreturn]] void fail(int code) {
    const char* text = GifErrorString(code);
    throw DecodeError(std::string("invalid GIF file: ") + (text ? text : "unknown error"));
}
}  // namespace

std::unique_ptr<Image> decodeGif(const uint8_t* data, size_t size) {
    Source source{data, size, 0};
    GifHandle handle;
    int error = 0;
    handle.gif = DGifOpen(&source, readSource, &error);
    if (!handle.gif) {
        fail(error);
    }
    GifFileType* gif = handle.gif;
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            fail(gif->Error);
        }
        if (type == TERMINATE_RECORD_TYPE) {
            throw DecodeError("GIF file holds no picture");
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                fail(gif->Error);
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                    transparent = gcb.TransparentColor;
                }
            }
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    fail(gif->Error);
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) {
            continue;
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            fail(gif->Error);
        }
        const GifImageDesc& desc = gif->Image;
        int screenWidth = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
        int screenHeight = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
        // Sized as the RGBA picture the indices may become, like every other
        // format, so that the conversion cannot fail on it.
        checkSize("GIF screen", screenWidth, screenHeight, 4);
        checkSize("GIF picture", desc.Width, desc.Height, 4);
        const size_t data = size - source.position;
        if (uint64_t(desc.Width) * uint64_t(desc.Height) > mostPixelsOf(data)) {
            throw DecodeError("GIF file too short for its picture (" + std::to_string(data) + " bytes of data for " +
                              std::to_string(desc.Width) + "x" + std::to_string(desc.Height) + ")");
        }
        if (uint64_t(screenWidth) * uint64_t(screenHeight) > mostPixelsOf(size)) {
            throw DecodeError("GIF file too short for its screen (" + std::to_string(size) + " bytes for " +
                              std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + ")");
        }
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount <= 0) {
            throw DecodeError("GIF picture has no colour table");
        }
        auto out = std::make_unique<Image>(screenWidth, screenHeight, PF_I8);
        out->setPalette256();
        uint8_t* palette = out->getPalette();
        for (int i = 0; i < map->ColorCount && i < 256; ++i) {
            palette[i * 4 + 0] = map->Colors[i].Red;
            palette[i * 4 + 1] = map->Colors[i].Green;
            palette[i * 4 + 2] = map->Colors[i].Blue;
        }
        int fillIndex = transparent >= 0 ? transparent : (gif->SBackGroundColor & 0xff);
        if (transparent >= 0 && transparent < 256) {
            palette[transparent * 4 + 3] = 0;
        }
        std::memset(out->getPixels(), fillIndex, out->getPixelBytes());

        std::vector<GifPixelType> line(size_t(desc.Width));
        static const int START[4] = {0, 4, 2, 1};
        static const int STEP[4] = {8, 8, 4, 2};
        int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            int first = desc.Interlace ? START[pass] : 0;
            int step = desc.Interlace ? STEP[pass] : 1;
            for (int row = first; row < desc.Height; row += step) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                    fail(gif->Error);
                }
                int y = desc.Top + row;
                if (y < 0 || y >= screenHeight) {
                    continue;
                }
                uint8_t* target = out->getPixels() + size_t(y) * size_t(screenWidth);
                for (int col = 0; col < desc.Width; ++col) {
                    int x = desc.Left + col;
                    if (x < 0 || x >= screenWidth || line[size_t(col)] == transparent) {
                        continue;
                    }
                    target[x] = line[size_t(col)];
                }
            }
        }
        return out;
    }
}

}  // namespace platform::image::detail
