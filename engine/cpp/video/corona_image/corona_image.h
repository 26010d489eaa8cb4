// Picture files into Images: loadImage decodes PNG, JPEG, GIF, BMP, TGA and
// PCX (recognised by content) through platform/image and returns RGB or
// RGBA pixels, top row first. MyCoronaFile lets the decoder read an IStream.
#pragma once

#include "engine/cpp/video/display.h"
#include "platform/image/image.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak::engine::video {

class MyCoronaFile : public platform::image::File {
public:
    // A stream that cannot seek is read through a caching random-access
    // adapter.
    explicit MyCoronaFile(ref<io::IStream> stream);

    // What the stream's read returns.
    int read(void* buffer, int size) override;
    // Throws NotImplementedException.
    int write(const void* buffer, int size) override;
    // False when the stream reports the end (io::EOFException).
    bool seek(int position, platform::image::SeekMode mode) override;
    int tell() override;

private:
    ref<io::IStream> mStream;
};

// Undecodable bytes throw SystemException "corona::OpenImage() failed" whose
// cause says why; stream exceptions pass through. Palette pictures come
// back as RGB, also when an entry is marked transparent.
ref<Image> loadImage(ref<io::IStream> stream);

}  // namespace tovak::engine::video
