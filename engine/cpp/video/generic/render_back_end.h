// The back-end operations a display's resources and render queue stand on,
// and the resource handles that wrap them. A back end numbers its resources
// with 32-bit handles; 0 never names one. A display over OpenGL and the
// recording back end of the null display implement the same operations.
#pragma once

#include <cstdint>

#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/shader.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::generic_display {

typedef uint32_t Handle;

class RenderBackEnd : public virtual IObject {
public:
    virtual Handle gd_createVertexDeclaration(const VertexElementList& elements) = 0;
    virtual void gd_destroyVertexDeclaration(Handle handle) = 0;

    virtual Handle gd_createVertexBuffer(int size) = 0;
    virtual void gd_destroyVertexBuffer(Handle handle) = 0;
    virtual int gd_getVertexBufferSize(Handle handle) = 0;
    virtual void gd_writeVertexBuffer(Handle handle, int offset, int size, const void* data) = 0;
    virtual void* gd_lockVertexBuffer(Handle handle) = 0;
    virtual void gd_unlockVertexBuffer(Handle handle) = 0;

    virtual Handle gd_createIndexBuffer(int size) = 0;
    virtual void gd_destroyIndexBuffer(Handle handle) = 0;
    virtual int gd_getIndexBufferSize(Handle handle) = 0;
    virtual void gd_writeIndexBuffer(Handle handle, int offset, int size, const void* data) = 0;
    virtual void* gd_lockIndexBuffer(Handle handle) = 0;
    virtual void gd_unlockIndexBuffer(Handle handle) = 0;

    virtual Handle gd_createTexture(const Image& image, int mipLevels) = 0;

    // Draws the picture into the current viewport.
    virtual void gd_drawStaticImage(ref<Image> image, const geom::matrix& transform) = 0;
};

// What a back end that really draws adds: the error check, viewports and
// clears, render states, vertex declarations and draw calls, and the
// per-item matrices and texture bindings of the render queue's draw loop.
// Modes are OpenGL primitive codes, index types OpenGL type codes; the
// stream arrays hold one handle and one stride per stream, at most 8.
class DrawingBackEnd : public RenderBackEnd {
public:
    // Throws SystemException when an error is pending; none stays pending.
    virtual void gd_checkError() = 0;
    // The declaration for the following draws; 0 none.
    virtual void gd_setVertexDeclaration(Handle declaration) = 0;
    // count indices of the index buffer; an index buffer of 0 draws count
    // vertices from vertex 0 instead.
    virtual void gd_drawIndexedPrimitive(uint32_t mode, const Handle* streams, int streamCount, const uint32_t* strides,
                                         Handle indexBuffer, int count, uint32_t indexType) = 0;
    virtual void gd_drawPrimitive(uint32_t mode, const Handle* streams, int streamCount, const uint32_t* strides,
                                  int first, int count) = 0;
    virtual void gd_setRenderState(shader::RenderStateId::t id, const shader::ShaderValue& value) = 0;
    // Viewport and scissor of the entry (a width or height of 0: the
    // display's), then its clears.
    virtual void gd_applyVRE(const VideoRootEntry& entry) = 0;

    // The model-view-projection matrix of the next draws (row-major, as the
    // queue's items hold it); the projection stays the identity.
    virtual void gd_loadModelViewMatrix(const geom::matrix& mvp) = 0;
    // Binds a texture to a unit and turns two-dimensional texturing on, or
    // turns it off for 0.
    virtual void gd_bindTexture(int unit, Handle texture) = 0;
    virtual void gd_loadTextureMatrix(int unit, const geom::matrix& m) = 0;
};

// A texture of a back end. Releasing it releases nothing in the back end.
class GenericTexture : public ITexture, public SimpleIObject {
public:
    GenericTexture(RenderBackEnd* backEnd, Handle handle, uint16_t width, uint16_t height)
        : mBackEnd(backEnd), mHandle(handle), mSize{width, height} {}

    TextureSize getSize() override { return mSize; }
    Handle getHandle() const { return mHandle; }
    RenderBackEnd* getBackEnd() const { return mBackEnd; }

private:
    // Not counted.
    RenderBackEnd* mBackEnd;
    Handle mHandle;
    TextureSize mSize;
};

// Destruction frees the back-end buffer; the buffer keeps its back end
// alive.
class GenericVertexBuffer : public IVertexBuffer, public SimpleIObject {
public:
    GenericVertexBuffer(const ref<RenderBackEnd>& backEnd, Handle handle) : mBackEnd(backEnd), mHandle(handle) {}
    ~GenericVertexBuffer() override { mBackEnd->gd_destroyVertexBuffer(mHandle); }

    using IVertexBuffer::write;
    int getSize() override { return mBackEnd->gd_getVertexBufferSize(mHandle); }
    void write(int offset, int size, const void* data) override {
        mBackEnd->gd_writeVertexBuffer(mHandle, offset, size, data);
    }
    void* lock() override { return mBackEnd->gd_lockVertexBuffer(mHandle); }
    void unlock() override { mBackEnd->gd_unlockVertexBuffer(mHandle); }

    Handle getHandle() const { return mHandle; }
    RenderBackEnd* getBackEnd() const { return mBackEnd.get(); }

private:
    ref<RenderBackEnd> mBackEnd;
    Handle mHandle;
};

class GenericIndexBuffer : public IIndexBuffer, public SimpleIObject {
public:
    GenericIndexBuffer(const ref<RenderBackEnd>& backEnd, Handle handle) : mBackEnd(backEnd), mHandle(handle) {}
    ~GenericIndexBuffer() override { mBackEnd->gd_destroyIndexBuffer(mHandle); }

    using IIndexBuffer::write;
    int getSize() override { return mBackEnd->gd_getIndexBufferSize(mHandle); }
    void write(int offset, int size, const void* data) override {
        mBackEnd->gd_writeIndexBuffer(mHandle, offset, size, data);
    }
    void* lock() override { return mBackEnd->gd_lockIndexBuffer(mHandle); }
    void unlock() override { mBackEnd->gd_unlockIndexBuffer(mHandle); }

    Handle getHandle() const { return mHandle; }
    RenderBackEnd* getBackEnd() const { return mBackEnd.get(); }

private:
    ref<RenderBackEnd> mBackEnd;
    Handle mHandle;
};

class GenericVertexDeclaration : public IVertexDeclaration, public SimpleIObject {
public:
    GenericVertexDeclaration(const ref<RenderBackEnd>& backEnd, Handle handle) : mBackEnd(backEnd), mHandle(handle) {}
    ~GenericVertexDeclaration() override { mBackEnd->gd_destroyVertexDeclaration(mHandle); }

    Handle getHandle() const { return mHandle; }
    RenderBackEnd* getBackEnd() const { return mBackEnd.get(); }

private:
    ref<RenderBackEnd> mBackEnd;
    Handle mHandle;
};

}  // namespace tovak::engine::video::generic_display
