// A back end that keeps every resource in main memory and draws nothing:
// buffers are byte arrays, declarations their element lists, textures their
// size and format. It counts what was made and destroyed and keeps the
// pictures that static-image roots handed it, so tests and tools can see
// what a display was given.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/cpp/video/generic/render_back_end.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::null_display {

using generic_display::Handle;

struct TextureRecord {
    uint16_t width = 0;
    uint16_t height = 0;
    PixelFormat::t format = PixelFormat::RGB;
    int mipLevels = 0;
};

struct BufferRecord {
    std::vector<uint8_t> bytes;
    bool locked = false;
};

struct StaticImageRecord {
    ref<Image> image;
    geom::matrix transform;
};

class RecordingBackEnd : public generic_display::RenderBackEnd, public SimpleIObject {
public:
    RecordingBackEnd();
    ~RecordingBackEnd() override;

    Handle gd_createVertexDeclaration(const VertexElementList& elements) override;
    void gd_destroyVertexDeclaration(Handle handle) override;

    // A size below 0 throws InvalidArgumentException; writes outside the
    // buffer throw ArrayIndexOutOfBoundsException; an unknown handle
    // InvalidArgumentException.
    Handle gd_createVertexBuffer(int size) override;
    void gd_destroyVertexBuffer(Handle handle) override;
    int gd_getVertexBufferSize(Handle handle) override;
    void gd_writeVertexBuffer(Handle handle, int offset, int size, const void* data) override;
    void* gd_lockVertexBuffer(Handle handle) override;
    void gd_unlockVertexBuffer(Handle handle) override;

    Handle gd_createIndexBuffer(int size) override;
    void gd_destroyIndexBuffer(Handle handle) override;
    int gd_getIndexBufferSize(Handle handle) override;
    void gd_writeIndexBuffer(Handle handle, int offset, int size, const void* data) override;
    void* gd_lockIndexBuffer(Handle handle) override;
    void gd_unlockIndexBuffer(Handle handle) override;

    Handle gd_createTexture(const Image& image, int mipLevels) override;
    // A texture known only by its size (a picture file's header).
    Handle createTexture(uint16_t width, uint16_t height, PixelFormat::t format, int mipLevels);

    void gd_drawStaticImage(ref<Image> image, const geom::matrix& transform) override;

    // What exists now, by handle.
    const std::map<Handle, BufferRecord>& getVertexBuffers() const { return mVertexBuffers; }
    const std::map<Handle, BufferRecord>& getIndexBuffers() const { return mIndexBuffers; }
    const std::map<Handle, VertexElementList>& getVertexDeclarations() const { return mDeclarations; }
    // Textures are never destroyed.
    const std::map<Handle, TextureRecord>& getTextures() const { return mTextures; }
    // The bytes of a live buffer; InvalidArgumentException for another
    // handle.
    const std::vector<uint8_t>& getVertexBufferBytes(Handle handle) const;
    const std::vector<uint8_t>& getIndexBufferBytes(Handle handle) const;

    // Pictures drawn since the last take, in order.
    std::vector<StaticImageRecord> takeStaticImages();

    uint32_t getDestroyedVertexBufferCount() const { return mDestroyedVertexBuffers; }
    uint32_t getDestroyedIndexBufferCount() const { return mDestroyedIndexBuffers; }
    uint32_t getDestroyedDeclarationCount() const { return mDestroyedDeclarations; }

private:
    Handle nextHandle() { return mNextHandle++; }
    static BufferRecord& find(std::map<Handle, BufferRecord>& buffers, Handle handle);
    static void write(BufferRecord& buffer, int offset, int size, const void* data);

    Handle mNextHandle;
    std::map<Handle, BufferRecord> mVertexBuffers;
    std::map<Handle, BufferRecord> mIndexBuffers;
    std::map<Handle, VertexElementList> mDeclarations;
    std::map<Handle, TextureRecord> mTextures;
    std::vector<StaticImageRecord> mStaticImages;
    uint32_t mDestroyedVertexBuffers;
    uint32_t mDestroyedIndexBuffers;
    uint32_t mDestroyedDeclarations;
};

}  // namespace tovak::engine::video::null_display
