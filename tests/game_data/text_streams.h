// Streams over text held in memory, for the data-file tests.
#pragma once

#include <cstring>
#include <string>

#include "tlib0/cpp/io/buffer_streams.h"

// Copies text into a Buffer of exactly its size and wraps it as an input stream. For empty text
// the copy is skipped and the buffer has size zero.
inline tovak::ref<tovak::io::IStream> textStream(const std::string& text) {
    tovak::ref<tovak::Buffer> buffer(new tovak::Buffer(unsigned(text.size())));
    if (!text.empty()) {
        memcpy(buffer->data, text.data(), text.size());
    }
    return tovak::ref<tovak::io::IStream>(new tovak::io::BufferInputStream(buffer));
}

// Builds the string from exactly size bytes of the written buffer, so zero bytes inside it are
// kept.
inline std::string bufferText(const tovak::ref<tovak::io::BufferOutputStream>& out) {
    tovak::ref<tovak::Buffer> buffer = out->toBuffer();
    return std::string(reinterpret_cast<const char*>(buffer->data), buffer->size);
}
