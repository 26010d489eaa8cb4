// The hook through which a display turns a picture file into an Image.
// The image-decoding component installs its decoder here; until one is
// installed, PNG files are read with libpng and every other kind of file is
// refused.
#pragma once

#include <boost/function.hpp>

#include "engine/cpp/video/display.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak::engine::video::generic_display {

// Reads a whole picture from the stream; data it cannot decode throws
// SystemException.
typedef boost::function1<ref<Image>, io::IStream*> ImageDecoder;

// An empty function goes back to the built-in PNG reader.
void setImageDecoder(const ImageDecoder& decoder);
const ImageDecoder& getImageDecoder();

// The installed decoder, or the built-in PNG reader. Never returns null: a
// decoder that gives nothing throws SystemException "image not decoded".
ref<Image> decodeImage(io::IStream* stream);

// The built-in reader: PNG only, to RGB or (with an alpha channel) RGBA,
// top row first. Anything else throws SystemException.
ref<Image> decodePng(io::IStream* stream);

}  // namespace tovak::engine::video::generic_display
