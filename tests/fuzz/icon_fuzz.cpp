// The window icons' picture reader (platform/window/icon): an icon resource,
// a PNG file or a DIB with its AND mask, decoded to ARGB pixels. The seeds
// are DIBs of each depth written here and a PNG of the picture tests.
#include "platform/window/icon.h"
#include "tests/backends/image_fixtures.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void le16(std::string& b, unsigned v) { b += char(v & 0xff), b += char((v >> 8) & 0xff); }
void le32(std::string& b, uint32_t v) { le16(b, v & 0xffff), le16(b, v >> 16); }

// A width x height DIB of the given depth, as an icon resource stores it.
std::string dib(int width, int height, int bits) {
    std::string b;
    le32(b, 40), le32(b, uint32_t(width)), le32(b, uint32_t(height * 2));
    le16(b, 1), le16(b, unsigned(bits)), le32(b, 0), le32(b, 0), le32(b, 0), le32(b, 0);
    le32(b, 0), le32(b, 0);
    if (bits <= 8) {
        for (int i = 0; i < (1 << bits); ++i) {
            b += char(i * 37), b += char(i * 91), b += char(i * 13), b += '\0';
        }
    }
    const size_t colourRow = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    const size_t maskRow = ((size_t(width) + 31) / 32) * 4;
    for (int y = 0; y < height; ++y) {
        for (size_t x = 0; x < colourRow; ++x) {
            b += char((x * 7 + size_t(y) * 3) & 0xff);
        }
    }
    for (int y = 0; y < height; ++y) {
        for (size_t x = 0; x < maskRow; ++x) {
            b += char(y % 3 == 0 ? 0xf0 : 0x00);
        }
    }
    return b;
}

}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    try {
        std::shared_ptr<platform::window::Icon> icon = platform::window::createIconFromResource(data, size);
        if (!icon || icon->argb.size() != size_t(icon->width) * size_t(icon->height)) {
            __builtin_trap();  // a decoded icon holds all its pixels
        }
    } catch (const platform::window::IconFormatError&) {
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    for (int bits : {1, 4, 8, 24, 32}) {
        seeds.add("icon-" + std::to_string(bits) + ".dib", dib(16, 16, bits));
    }
    seeds.add("icon-odd.dib", dib(5, 3, 24));
    seeds.add("icon.png", vantrel_test::writePng(vantrel_test::testPicture(true), true));
}
