/*
 * Records what a renderer asks of it instead of drawing. Every create call takes the next number
 * from one counter that starts at 1, so handles are unique across vertex buffers, index buffers,
 * declarations and textures, and 0 is never given out. Buffers live as zero-filled byte vectors
 * that writes and locks reach through find. Destroy calls erase by handle and count only real
 * removals. Static images pile up until takeStaticImages hands them over.
 */
#include "engine/cpp/video/null/recording_back_end.h"

#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::null_display {

RecordingBackEnd::RecordingBackEnd()
    : mNextHandle(1), mDestroyedVertexBuffers(0), mDestroyedIndexBuffers(0), mDestroyedDeclarations(0) {}

RecordingBackEnd::~RecordingBackEnd() {}

Handle RecordingBackEnd::gd_createVertexDeclaration(const VertexElementList& elements) {
    for (const VertexElement& e : elements) {
        // Every element is checked before a handle is taken, so a rejected list uses up no handle
        // and stores nothing.
        if (e.stream >= MAX_VERTEX_STREAMS) {
            throw InvalidArgumentException(formatString("vertex element stream %d out of range", int(e.stream)));
        }
    }
    Handle h = nextHandle();
    mDeclarations[h] = elements;
    return h;
}

void RecordingBackEnd::gd_destroyVertexDeclaration(Handle handle) {
    // erase returns 1 only for a live handle, so unknown or repeated destroys leave the count
    // alone.
    if (mDeclarations.erase(handle)) {
        ++mDestroyedDeclarations;
    }
}

// Used by every call on a live buffer; an unknown or destroyed handle throws with the handle's
// number.
BufferRecord& RecordingBackEnd::find(std::map<Handle, BufferRecord>& buffers, Handle handle) {
    auto it = buffers.find(handle);
    if (it == buffers.end()) {
        throw InvalidArgumentException(formatString("no buffer %u", handle));
    }
    return it->second;
}

void RecordingBackEnd::write(BufferRecord& buffer, int offset, int size, const void* data) {
    // The sum is taken in 64 bits so that a large offset plus size cannot wrap around an int and
    // slip past the bound check.
    int64_t end = int64_t(offset) + int64_t(size);
    if (offset < 0 || size < 0 || end > int64_t(buffer.bytes.size())) {
        // The message is the bad offset, or else the end reached: 8 bytes at offset 12 in a
        // 16-byte buffer give end 20 and the message "20".
        throw ArrayIndexOutOfBoundsException(formatString("%d", offset < 0 ? offset : int(end)));
    }
    // A zero-size write copies nothing and accepts null data.
    if (size > 0) {
        if (!data) {
            throw NullPointerException("no data to write");
        }
        std::memcpy(buffer.bytes.data() + offset, data, size_t(size));
    }
}

Handle RecordingBackEnd::gd_createVertexBuffer(int size) {
    if (size < 0) {
        throw InvalidArgumentException(formatString("buffer size %d", size));
    }
    Handle h = nextHandle();
    // operator[] creates the record, and assign zero-fills it, so bytes never written read back as
    // 0.
    mVertexBuffers[h].bytes.assign(size_t(size), 0);
    return h;
}

void RecordingBackEnd::gd_destroyVertexBuffer(Handle handle) {
    if (mVertexBuffers.erase(handle)) {
        ++mDestroyedVertexBuffers;
    }
}

int RecordingBackEnd::gd_getVertexBufferSize(Handle handle) { return int(find(mVertexBuffers, handle).bytes.size()); }

void RecordingBackEnd::gd_writeVertexBuffer(Handle handle, int offset, int size, const void* data) {
    write(find(mVertexBuffers, handle), offset, size, data);
}

void* RecordingBackEnd::gd_lockVertexBuffer(Handle handle) {
    BufferRecord& b = find(mVertexBuffers, handle);
    // The returned pointer addresses the record's byte vector; destroying the buffer frees it.
    // locked is only recorded, and writes do not check it.
    b.locked = true;
    return b.bytes.data();
}

void RecordingBackEnd::gd_unlockVertexBuffer(Handle handle) { find(mVertexBuffers, handle).locked = false; }

Handle RecordingBackEnd::gd_createIndexBuffer(int size) {
    if (size < 0) {
        throw InvalidArgumentException(formatString("buffer size %d", size));
    }
    Handle h = nextHandle();
    mIndexBuffers[h].bytes.assign(size_t(size), 0);
    return h;
}

void RecordingBackEnd::gd_destroyIndexBuffer(Handle handle) {
    if (mIndexBuffers.erase(handle)) {
        ++mDestroyedIndexBuffers;
    }
}

int RecordingBackEnd::gd_getIndexBufferSize(Handle handle) { return int(find(mIndexBuffers, handle).bytes.size()); }

void RecordingBackEnd::gd_writeIndexBuffer(Handle handle, int offset, int size, const void* data) {
    write(find(mIndexBuffers, handle), offset, size, data);
}

void* RecordingBackEnd::gd_lockIndexBuffer(Handle handle) {
    BufferRecord& b = find(mIndexBuffers, handle);
    b.locked = true;
    return b.bytes.data();
}

void RecordingBackEnd::gd_unlockIndexBuffer(Handle handle) { find(mIndexBuffers, handle).locked = false; }

Handle RecordingBackEnd::gd_createTexture(const Image& image, int mipLevels) {
    // Only the picture's size and format are kept, not its pixels.
    return createTexture(image.mWidth, image.mHeight, image.format, mipLevels);
}

Handle RecordingBackEnd::createTexture(uint16_t width, uint16_t height, PixelFormat::t format, int mipLevels) {
    Handle h = nextHandle();
    TextureRecord& t = mTextures[h];
    t.width = width;
    t.height = height;
    t.format = format;
    t.mipLevels = mipLevels;
    return h;
}

void RecordingBackEnd::gd_drawStaticImage(ref<Image> image, const geom::matrix& transform) {
    mStaticImages.push_back(StaticImageRecord{image, transform});
}

const std::vector<uint8_t>& RecordingBackEnd::getVertexBufferBytes(Handle handle) const {
    // This searches the map directly because find takes a non-const map.
    auto it = mVertexBuffers.find(handle);
    if (it == mVertexBuffers.end()) {
        throw InvalidArgumentException(formatString("no buffer %u", handle));
    }
    return it->second.bytes;
}

const std::vector<uint8_t>& RecordingBackEnd::getIndexBufferBytes(Handle handle) const {
    auto it = mIndexBuffers.find(handle);
    if (it == mIndexBuffers.end()) {
        throw InvalidArgumentException(formatString("no buffer %u", handle));
    }
    return it->second.bytes;
}

std::vector<StaticImageRecord> RecordingBackEnd::takeStaticImages() {
    std::vector<StaticImageRecord> out;
    // The swap hands over every record drawn since the last take and leaves the list empty for the
    // next one.
    out.swap(mStaticImages);
    return out;
}

}  // namespace tovak::engine::video::null_display
