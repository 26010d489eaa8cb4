// The picture header sizing (engine/cpp/video/image_header): the size and
// alpha of a PNG or TGA read from its first bytes, as the null display does.
#include "engine/cpp/video/image_header.h"
#include "tests/backends/image_fixtures.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

using namespace vantrel_test;

VANTREL_FUZZ_TARGET(data, size) {
    try {
        tovak::ref<tovak::io::IStream> stream = vantrel_fuzz::streamOf(data, size);
        tovak::engine::video::ImageHeader header = tovak::engine::video::readImageHeader(stream.get());
        if (header.width == 0 || header.height == 0) {
            __builtin_trap();  // a header the reader accepted has pixels
        }
    } catch (const tovak::SystemException&) {
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    seeds.add("rgb.png", writePng(testPicture(false), false));
    seeds.add("rgba.png", writePng(testPicture(true), true));
    seeds.add("palette.png", writePalettePng(palettePicture(), 0));
    seeds.add("32.tga", writeTga(testPicture(true), 32, true, true));
    seeds.add("grey.tga", writeTgaGrey(testPicture(false)));
}
