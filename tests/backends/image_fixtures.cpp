/*
 * Builds small encoded picture files in memory for decoder tests, from the RGBA pictures that
 * testPicture and palettePicture produce with the top row first. paletteOf lists the distinct
 * colours in the order they first appear, and indicesOf turns each pixel into its index in that
 * list. The palette writers for PNG, GIF, BMP, TGA and PCX all rely on that pair. PNG, JPEG and
 * GIF go through libpng's simplified API, libjpeg and giflib. writePng16, BMP, TGA and PCX are put
 * together byte by byte: the BMP, TGA and PCX fields use the little-endian put16/put32, and the
 * PNG chunks use big-endian fields via putChunk. Only writeSimplePng reports failure, by throwing.
 */
#include "tests/backends/image_fixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>

namespace vantrel_test {

namespace {
// Little-endian, low byte first: 0x1234 becomes 34 12. Bits above 16 are dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first, so the whole value comes out little-endian: 0x11223344 becomes 44 33 22 11.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
}  // namespace

// Red depends only on x and green only on y, so all twelve pixels differ. All channels stay within
// 0..255 at this size, for example pixel (3,2) is r 80, g 210, b 80.
Picture testPicture(bool withAlpha) {
    Picture p;
    p.width = 4;
    p.height = 3;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Alpha runs from 40 at (0,0) to 175 at (3,2), so no pixel is fully opaque or fully
            // transparent.
            uint8_t a = withAlpha ? uint8_t(40 + 60 * y + 5 * x) : 255;
            p.pixels.push_back(Rgba{uint8_t(200 - 40 * x), uint8_t(30 + 90 * y), uint8_t(20 * x + 10 * y), a});
        }
    }
    return p;
}

// Five colours in a 5 x 3 grid. Row 0 shows them in order 0..4, so paletteOf returns them in
// COLOURS order and each pixel's index equals its COLOURS index.
Picture palettePicture() {
    static const Rgba COLOURS[5] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {16, 32, 48, 255}};
    Picture p;
    p.width = 5;
    p.height = 3;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Each row starts two colours further on: row 1 is 2,3,4,0,1 and row 2 is 4,0,1,2,3.
            p.pixels.push_back(COLOURS[(x + 2 * y) % 5]);
        }
    }
    return p;
}

// Scans pixels top row first and keeps each new colour once, in order of first appearance. The
// cost grows with pixels times palette size, which is fine for these few colours.
std::vector<Rgba> paletteOf(const Picture& p) {
    std::vector<Rgba> palette;
    for (const Rgba& c : p.pixels) {
        bool known = false;
        for (const Rgba& e : palette) {
            // Equality includes alpha, so two pixels with the same RGB but different alpha get
            // separate entries.
            known = known || e == c;
        }
        if (!known) {
            palette.push_back(c);
        }
    }
    return palette;
}

// Each pixel gets the first palette index whose colour equals it. A pixel not in the palette adds
// no entry, so callers pass a palette built from the same picture. Indices above 255 would wrap in
// uint8_t.
std::vector<uint8_t> indicesOf(const Picture& p, const std::vector<Rgba>& palette) {
    std::vector<uint8_t> out;
    for (const Rgba& c : p.pixels) {
        for (size_t i = 0; i < palette.size(); ++i) {
            if (palette[i] == c) {
                out.push_back(uint8_t(i));
                break;
            }
        }
    }
    return out;
}

namespace {
// The first write is given no buffer and only reports the size needed. The second write fills a
// buffer of that size. Either failure throws with libpng's message.
Bytes writeSimplePng(png_image& image, const void* pixels, const void* colormap) {
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap)) {
        throw std::runtime_error(image.message);
    }
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap)) {
        throw std::runtime_error(image.message);
    }
    // The second call stores the bytes actually written, which may be fewer than the first
    // estimate.
    out.resize(size);
    return out;
}
}  // namespace

// Packs the pixels as 3 or 4 bytes each, top row first, which is the layout the simplified API
// expects with a row stride of 0.
Bytes writePng(const Picture& p, bool alpha) {
    png_image image;
    // The simplified API needs a zeroed png_image with only version and the image fields set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Bytes pixels;
    for (const Rgba& c : p.pixels) {
        pixels.insert(pixels.end(), {c.r, c.g, c.b});
        if (alpha) {
            pixels.push_back(c.a);
        }
    }
    return writeSimplePng(image, pixels.data(), nullptr);
}

// transparentIndex must be below the number of distinct colours, because it indexes the palette
// directly.
Bytes writePalettePng(const Picture& p, int transparentIndex) {
    std::vector<Rgba> palette = paletteOf(p);
    // Only the colormap entry gets alpha 0. The pixels themselves keep their own alpha.
    if (transparentIndex >= 0) {
        palette[size_t(transparentIndex)].a = 0;
    }
    Bytes map;
    for (const Rgba& c : palette) {
        map.insert(map.end(), {c.r, c.g, c.b, c.a});
    }
    // Indices come from an unmodified palette, because the entry with alpha 0 no longer equals its
    // pixels and indicesOf would skip them.
    std::vector<uint8_t> indices = indicesOf(p, paletteOf(p));
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = unsigned(palette.size());
    return writeSimplePng(image, indices.data(), map.data());
}

namespace {
// Writes one PNG chunk: a 4-byte big-endian length of data, the 4-letter type, the data, then a
// CRC-32 of type plus data. An IEND chunk is therefore 12 bytes.
void putChunk(Bytes& out, const char* type, const Bytes& data) {
    Bytes chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uint32_t length = uint32_t(data.size());
    out.insert(out.end(), {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The CRC covers the type and the data but not the length, which is why chunk is assembled
    // separately from out.
    uint32_t crc = uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
    out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}
}  // namespace

// Writes a PNG by hand, with no ancillary chunks, to get 16-bit samples.
Bytes writePng16(const Picture& p) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // IHDR holds width and height as 4-byte big-endian values with only the low byte filled, so
    // both must be below 256. Then come bit depth 16, colour type 2 (RGB), and default
    // compression, filter and no interlace.
    Bytes header = {0, 0, 0, uint8_t(p.width), 0, 0, 0, uint8_t(p.height), 16, 2, 0, 0, 0};
    putChunk(out, "IHDR", header);
    Bytes raw;
    for (int y = 0; y < p.height; ++y) {
        // Each scanline starts with filter type 0 (none), so the raw bytes are the samples
        // unchanged.
        raw.push_back(0);
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            // Repeating a byte gives the 16-bit big-endian value v * 257: 200 becomes 0xC8C8, so
            // the 16-bit sample scales back exactly to the 8-bit one.
            raw.insert(raw.end(), {c.r, c.r, c.g, c.g, c.b, c.b});
        }
    }
    // compressBound is the worst-case size. compress then stores the real size in size, which
    // trims the buffer.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

Bytes writeGreyPng(const Picture& p) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = PNG_FORMAT_GRAY;
    Bytes pixels;
    for (const Rgba& c : p.pixels) {
        pixels.push_back(c.g);
    }
    return writeSimplePng(image, pixels.data(), nullptr);
}

// Encodes at quality 100 into a buffer that libjpeg allocates. grey writes one component taken
// from the green channel.
Bytes writeJpeg(const Picture& p, bool grey) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = p.width;
    info.image_height = p.height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space and input_components, so both are set before it.
    // Quality and sampling are changed after it because it resets them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // No chroma subsampling, so that small pictures keep their colours.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    Bytes row;
    for (int y = 0; y < p.height; ++y) {
        row.clear();
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            if (grey) {
                row.push_back(c.g);
            } else {
                row.insert(row.end(), {c.r, c.g, c.b});
            }
        }
        JSAMPROW r = row.data();
        // One scanline per call. row is reused, and it holds width * components bytes.
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination's buffer is malloc-allocated and size is final after
    // jpeg_finish_compress. It is copied out and then released with free.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

namespace {
// giflib's output callback: UserData is the Bytes passed to EGifOpen. Returning length reports
// every byte as written.
int writeGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
}  // namespace

// The colour map always has 8 entries, so the picture may have at most 8 distinct colours.
// transparentIndex is written into a graphics control extension.
Bytes writeGif(const Picture& p, int transparentIndex, bool interlaced) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeGifBytes, &error);
    std::vector<Rgba> palette = paletteOf(p);
    // GIF colour tables have power-of-two sizes. Entries past the palette stay black because the
    // vector is value-initialised.
    std::vector<GifColorType> colours(8);
    for (size_t i = 0; i < palette.size(); ++i) {
        colours[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    }
    ColorMapObject* map = GifMakeMapObject(8, colours.data());
    // GIF89a is needed for the graphics control extension that carries transparency.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
    if (transparentIndex >= 0) {
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparentIndex;
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    }
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr);
    std::vector<uint8_t> indices = indicesOf(p, palette);
    // The four interlace passes: rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, 5,
    // .... The image descriptor's interlace flag makes the decoder expect rows in this order.
    static const int START[4] = {0, 4, 2, 1};
    static const int STEP[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        // For height 3 the rows go out as 0, then none in pass two, then 2, then 1.
        for (int y = interlaced ? START[pass] : 0; y < p.height; y += interlaced ? STEP[pass] : 1) {
            EGifPutLine(gif, indices.data() + size_t(y) * p.width, p.width);
        }
    }
    EGifCloseFile(gif, &error);
    // The map is freed only after the file is closed.
    GifFreeMapObject(map);
    return out;
}

namespace {
// Writes a 14-byte file header and a 40-byte info header. Pixel data starts after them and after
// colours 4-byte table entries.
Bytes bmpHeaders(int width, int height, int bits, uint32_t compression, uint32_t colours, size_t pixelBytes) {
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    // With 5 palette colours the pixels start at 14 + 40 + 20 = 74.
    size_t offset = 14 + 40 + colours * 4;
    put32(b, uint32_t(offset + pixelBytes));
    put32(b, 0);
    put32(b, uint32_t(offset));
    put32(b, 40);
    put32(b, uint32_t(width));
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, unsigned(bits));
    put32(b, compression);
    put32(b, uint32_t(pixelBytes));
    // 2835 pixels per metre is about 72 dots per inch, horizontally and vertically.
    put32(b, 2835);
    put32(b, 2835);
    put32(b, colours);
    put32(b, 0);
    return b;
}

// BMP rows are padded to a multiple of 4 bytes: width 4 at 24 bits is 96 bits, which gives 12
// bytes; width 5 at 8 bits is 40 bits, which gives 8 bytes.
size_t strideOf(int width, int bits) { return ((size_t(width) * bits + 31) / 32) * 4; }
}  // namespace

Bytes writeBmp24(const Picture& p, bool topDown) {
    size_t stride = strideOf(p.width, 24);
    // A negative height marks the rows as stored top row first.
    Bytes b = bmpHeaders(p.width, topDown ? -p.height : p.height, 24, 0, 0, stride * p.height);
    for (int i = 0; i < p.height; ++i) {
        // With a positive height the file holds the bottom row first, so i counts file rows and y
        // picks the matching picture row.
        int y = topDown ? i : p.height - 1 - i;
        size_t start = b.size();
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            b.insert(b.end(), {c.b, c.g, c.r});
        }
        // Pads each row with zeros out to its stride.
        b.resize(start + stride, 0);
    }
    return b;
}

Bytes writeBmp32(const Picture& p) {
    // Four bytes a pixel always fill whole 4-byte words, so the rows need no padding.
    Bytes b = bmpHeaders(p.width, p.height, 32, 0, 0, size_t(p.width) * 4 * p.height);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            b.insert(b.end(), {c.b, c.g, c.r, c.a});
        }
    }
    return b;
}

Bytes writeBmp16(const Picture& p) {
    size_t stride = strideOf(p.width, 16);
    Bytes b = bmpHeaders(p.width, p.height, 16, 0, 0, stride * p.height);
    for (int y = p.height - 1; y >= 0; --y) {
        size_t start = b.size();
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            // Packs 5-5-5 with the top bit clear. r 200, g 30, b 0 become 25, 3, 0, which gives
            // (25 << 10) | (3 << 5) = 25696.
            put16(b, unsigned((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)));
        }
        b.resize(start + stride, 0);
    }
    return b;
}

namespace {
// BMP colour table entries are blue, green, red and a reserved zero byte, so alpha is not stored.
void putPalette(Bytes& b, const std::vector<Rgba>& palette) {
    for (const Rgba& c : palette) {
        b.insert(b.end(), {c.b, c.g, c.r, 0});
    }
}
}  // namespace

Bytes writeBmp8(const Picture& p, bool rle) {
    std::vector<Rgba> palette = paletteOf(p);
    std::vector<uint8_t> indices = indicesOf(p, palette);
    Bytes pixels;
    for (int y = p.height - 1; y >= 0; --y) {
        const uint8_t* row = indices.data() + size_t(y) * p.width;
        if (rle) {
            // One run of the first two pixels, the rest as a literal run.
            pixels.insert(pixels.end(), {1, row[0], 1, row[1]});
            // An absolute run of fewer than 3 bytes would read as an escape code, so rest must be
            // at least 3, which means the width is at least 5. For palettePicture, rest is 3.
            int rest = p.width - 2;
            pixels.insert(pixels.end(), {0, uint8_t(rest)});
            pixels.insert(pixels.end(), row + 2, row + p.width);
            // Absolute runs must end on a 2-byte boundary, so an odd count gets one pad byte:
            // width 5 has 3 literal bytes plus the pad.
            if (rest & 1) {
                pixels.push_back(0);
            }
            // The pair 0,0 ends the line.
            pixels.insert(pixels.end(), {0, 0});
        } else {
            size_t start = pixels.size();
            pixels.insert(pixels.end(), row, row + p.width);
            pixels.resize(start + strideOf(p.width, 8), 0);
        }
    }
    if (rle) {
        // The pair 0,1 ends the bitmap.
        pixels.insert(pixels.end(), {0, 1});
    }
    // Headers come last because the image size and the colour count depend on the encoded pixels.
    // Compression 1 is 8-bit RLE.
    Bytes b = bmpHeaders(p.width, p.height, 8, rle ? 1 : 0, uint32_t(palette.size()), pixels.size());
    putPalette(b, palette);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes writeBmp4(const Picture& p) {
    std::vector<Rgba> palette = paletteOf(p);
    std::vector<uint8_t> indices = indicesOf(p, palette);
    size_t stride = strideOf(p.width, 4);
    Bytes pixels;
    for (int y = p.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            // Two pixels per byte, the even x in the high nibble: indices 2 then 3 give 0x23. The
            // palette must have at most 16 colours.
            row[x / 2] |= uint8_t(indices[size_t(y) * p.width + x] << ((x & 1) ? 0 : 4));
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bytes b = bmpHeaders(p.width, p.height, 4, 0, uint32_t(palette.size()), pixels.size());
    putPalette(b, palette);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

namespace {
// Builds the 18-byte TGA header: ID length 0, colour map type, image type, map start 0, map length
// and entry bits, origin 0,0, width, height, pixel bits and descriptor. All 16-bit fields are
// little-endian.
Bytes tgaHeader(int type, int mapLength, int mapDepth, int width, int height, int depth, uint8_t descriptor) {
    Bytes b;
    b.push_back(0);
    b.push_back(mapLength ? 1 : 0);
    b.push_back(uint8_t(type));
    put16(b, 0);
    put16(b, unsigned(mapLength));
    b.push_back(uint8_t(mapDepth));
    put16(b, 0);
    put16(b, 0);
    put16(b, unsigned(width));
    put16(b, unsigned(height));
    b.push_back(uint8_t(depth));
    b.push_back(descriptor);
    return b;
}
}  // namespace

Bytes writeTga(const Picture& p, int depth, bool topDown, bool rle) {
    // Bit 0x20 puts the origin at the top left. The low bits give 8 alpha bits for depth 32.
    uint8_t descriptor = uint8_t((topDown ? 0x20 : 0) | (depth == 32 ? 8 : 0));
    // Type 2 is uncompressed true colour and type 10 is its run-length form.
    Bytes b = tgaHeader(rle ? 10 : 2, 0, 0, p.width, p.height, depth, descriptor);
    for (int i = 0; i < p.height; ++i) {
        int y = topDown ? i : p.height - 1 - i;
        std::vector<Bytes> pixels;
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            Bytes px = {c.b, c.g, c.r};
            if (depth == 16) {
                // 5-5-5 packed, stored little-endian with the top bit clear.
                unsigned v = unsigned((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
                px = {uint8_t(v), uint8_t(v >> 8)};
            }
            if (depth == 32) {
                px.push_back(c.a);
            }
            pixels.push_back(px);
        }
        if (rle) {
            // The first pixel as a repeat packet of one, the rest raw.
            b.push_back(0x80);
            b.insert(b.end(), pixels[0].begin(), pixels[0].end());
            // A raw packet header stores its pixel count minus one. The rest of the row is width -
            // 1 pixels, so the header is width - 2: 0x02 for width 4. Width must be at least 2,
            // and packets never span rows.
            b.push_back(uint8_t(p.width - 2));
            for (int x = 1; x < p.width; ++x) {
                b.insert(b.end(), pixels[x].begin(), pixels[x].end());
            }
        } else {
            for (const Bytes& px : pixels) {
                b.insert(b.end(), px.begin(), px.end());
            }
        }
    }
    return b;
}

Bytes writeTgaGrey(const Picture& p) {
    // Type 3 is greyscale: 8 bits, top row first, so the picture's pixel order is written
    // unchanged, using green as the grey level.
    Bytes b = tgaHeader(3, 0, 0, p.width, p.height, 8, 0x20);
    for (const Rgba& c : p.pixels) {
        b.push_back(c.g);
    }
    return b;
}

Bytes writeTgaMapped(const Picture& p) {
    std::vector<Rgba> palette = paletteOf(p);
    // Type 1 is colour-mapped, with 24-bit BGR map entries and 8-bit indices stored top row first.
    Bytes b = tgaHeader(1, int(palette.size()), 24, p.width, p.height, 8, 0x20);
    for (const Rgba& c : palette) {
        b.insert(b.end(), {c.b, c.g, c.r});
    }
    std::vector<uint8_t> indices = indicesOf(p, palette);
    b.insert(b.end(), indices.begin(), indices.end());
    return b;
}

namespace {
// Builds the 128-byte PCX header: maker 0x0a, version 5, run-length encoding, bits per plane, an
// inclusive window (width - 1, height - 1), 72 dpi, the 48-byte 16-colour palette at offset 16,
// then planes, bytes per line and palette type 1.
Bytes pcxHeader(const Picture& p, int planes, int bytesPerLine, int bits = 8) {
    Bytes b = {0x0a, 5, 1, uint8_t(bits)};
    put16(b, 0);
    put16(b, 0);
    put16(b, unsigned(p.width - 1));
    put16(b, unsigned(p.height - 1));
    put16(b, 72);
    put16(b, 72);
    // The 16-colour palette area at offsets 16..63 is left zero here. writePcx16Colours fills it.
    b.resize(b.size() + 48, 0);
    b.push_back(0);
    b.push_back(uint8_t(planes));
    put16(b, unsigned(bytesPerLine));
    put16(b, 1);
    // Pads the header out to its fixed size of 128 bytes.
    b.resize(128, 0);
    return b;
}

// Run-length codes one scan line: runs of equal bytes, and single bytes
// that look like a run marker written as a run of one.
void putPcxLine(Bytes& b, const Bytes& line) {
    size_t i = 0;
    while (i < line.size()) {
        size_t n = 1;
        // A run count lives in the low 6 bits of its marker byte, so runs stop at 63.
        while (i + n < line.size() && line[i + n] == line[i] && n < 63) {
            ++n;
        }
        // Bytes with both top bits set (0xC0 and above) would be read as run markers, so even a
        // single one is written as 0xC1 followed by the byte. For example, 5 5 5 0xC8 encodes as
        // C3 05 C1 C8.
        if (n > 1 || (line[i] & 0xc0) == 0xc0) {
            b.push_back(uint8_t(0xc0 | n));
        }
        b.push_back(line[i]);
        i += n;
    }
}
}  // namespace

Bytes writePcx8(const Picture& p) {
    // Bytes per line must be even: width 5 gives 6, and the extra byte is padded with index 0.
    int bytesPerLine = (p.width + 1) & ~1;
    Bytes b = pcxHeader(p, 1, bytesPerLine);
    std::vector<Rgba> palette = paletteOf(p);
    std::vector<uint8_t> indices = indicesOf(p, palette);
    for (int y = 0; y < p.height; ++y) {
        Bytes line(indices.begin() + y * p.width, indices.begin() + (y + 1) * p.width);
        line.resize(size_t(bytesPerLine), 0);
        putPcxLine(b, line);
    }
    // After the image, 0x0C introduces the 256-entry RGB palette. Entries past the picture's
    // colours are black.
    b.push_back(0x0c);
    for (int i = 0; i < 256; ++i) {
        Rgba c = i < int(palette.size()) ? palette[size_t(i)] : Rgba{0, 0, 0, 255};
        b.insert(b.end(), {c.r, c.g, c.b});
    }
    return b;
}

Bytes writePcx24(const Picture& p) {
    int bytesPerLine = (p.width + 1) & ~1;
    Bytes b = pcxHeader(p, 3, bytesPerLine);
    for (int y = 0; y < p.height; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            Bytes line;
            for (int x = 0; x < p.width; ++x) {
                Rgba c = p.at(x, y);
                line.push_back(plane == 0 ? c.r : plane == 1 ? c.g : c.b);
            }
            line.resize(size_t(bytesPerLine), 0);
            putPcxLine(b, line);
        }
    }
    return b;
}

Bytes writePcx16Colours(const Picture& p) {
    // One bit per pixel, rounded up to whole bytes and then to an even count: width 5 gives 1
    // byte, which becomes 2.
    int bytesPerLine = ((p.width + 7) / 8 + 1) & ~1;
    Bytes b = pcxHeader(p, 4, bytesPerLine, 1);
    std::vector<Rgba> palette = paletteOf(p);
    for (size_t i = 0; i < palette.size(); ++i) {
        // Palette entry i lands at header offset 16 + 3i. More than 16 colours would run past the
        // 48-byte area.
        b[16 + i * 3 + 0] = palette[i].r;
        b[16 + i * 3 + 1] = palette[i].g;
        b[16 + i * 3 + 2] = palette[i].b;
    }
    std::vector<uint8_t> indices = indicesOf(p, palette);
    for (int y = 0; y < p.height; ++y) {
        for (int plane = 0; plane < 4; ++plane) {
            Bytes line(size_t(bytesPerLine), 0);
            for (int x = 0; x < p.width; ++x) {
                // Bit `plane` of the index goes into that plane, with the leftmost pixel in the
                // byte's top bit. Index 3 sets a pixel in planes 0 and 1.
                if ((indices[size_t(y) * p.width + x] >> plane) & 1) {
                    line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                }
            }
            putPcxLine(b, line);
        }
    }
    return b;
}

}  // namespace vantrel_test
