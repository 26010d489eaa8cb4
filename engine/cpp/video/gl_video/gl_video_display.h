// The OpenGL layer of the display: the back-end operations of the generic
// display on OpenGL 1.1 with the extensions GLEW loads (error checks,
// viewports and clears, draws from vertex and index buffers, render states,
// texture upload, static YUV pictures). It does not own the window or the GL
// context: whoever makes it makes a context current on the calling thread
// before reset and keeps it current for every later call, and hands over a
// swap callback that presents each frame (or presents it itself after
// update). show, getPointer and createFont are the window layer's.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include <boost/function.hpp>

#include "engine/cpp/video/generic_display/generic_display.h"
#include "engine/cpp/video/gl_video/gl_state_cache.h"

namespace tovak::engine::video::gl_video {

using generic_display::Handle;

// One element of a declaration as OpenGL takes it.
struct GLVertexElement {
    uint8_t stream = 0;
    uint16_t offset = 0;
    int32_t type = 0;
    int32_t usage = 0;
    uint8_t usageIndex = 0;
    // 0 position, 2 normal, 3 and 4 colours, 8 to 15 texture coordinates,
    // other values generic attributes.
    uint16_t slot = 0;
    int components = 0;
    // 0 for the types OpenGL has no mapping for.
    int glType = 0;
    bool normalized = false;
};

typedef std::vector<GLVertexElement> GLVertexDeclaration;

// Components, OpenGL type and normalisation of a vertex element type;
// types outside 1 to 15 give glType 0 and no components.
void getGLVertexElementType(int32_t type, int& components, int& glType, bool& normalized);
// The attribute slots of a declaration's elements, in order.
GLVertexDeclaration makeGLVertexDeclaration(const VertexElementList& elements);

class GLVideoDisplay : public generic_display::GenericDisplay {
public:
    typedef boost::function0<void> SwapCallback;

    // No GL call is made here. A null configuration means 800 x 600 with the
    // default clear settings.
    explicit GLVideoDisplay(ref<DisplayConfig> config = ref<DisplayConfig>(), SwapCallback swap = SwapCallback());
    ~GLVideoDisplay() override;

    // GLEW, the default GL state and the capability flags, then the generic
    // reset. The context must be current.
    void reset() override;
    // Clears the whole surface, draws every entry, then calls the swap
    // callback when there is one.
    void update() override;
    void shutdown() override {}

    void setSwapCallback(SwapCallback swap) { mSwap = swap; }

    // Back-end operations.
    void gd_checkError() override;
    Handle gd_createVertexDeclaration(const VertexElementList& elements) override;
    void gd_destroyVertexDeclaration(Handle handle) override;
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
    void gd_setVertexDeclaration(Handle handle) override;
    void gd_drawIndexedPrimitive(uint32_t mode, const Handle* streams, int streamCount, const uint32_t* strides,
                                 Handle indexBuffer, int count, uint32_t indexType) override;
    void gd_drawPrimitive(uint32_t mode, const Handle* streams, int streamCount, const uint32_t* strides, int first,
                          int count) override;
    void gd_setRenderState(shader::RenderStateId::t id, const shader::ShaderValue& value) override;
    void gd_applyVRE(const VideoRootEntry& entry) override;
    void gd_drawStaticImage(ref<Image> image, const geom::matrix& transform) override;
    void gd_loadModelViewMatrix(const geom::matrix& mvp) override;
    void gd_bindTexture(int unit, Handle texture) override;
    void gd_loadTextureMatrix(int unit, const geom::matrix& m) override;

    // Clears as the settings say; a negative colour component is replaced
    // by a fresh random value from 0 to 1 for this clear only.
    void applyClearSettings(const ClearSettings& settings);
    // Reads every pending error and throws SystemException "GL error: %s"
    // with the last one; code is the one already read.
    void checkGLError(uint32_t code);
    // Returns when no error or the tolerated one is pending; otherwise reads
    // on until none or the tolerated one and throws with the last other.
    void checkGLErrorExcept(uint32_t tolerated);

    // The YUV to RGB conversion of the CPU path, rows packed without gaps
    // into out (3 x width x height bytes).
    static void convertYUVToRGB(const Image& image, uint8_t* out);

    bool hasVertexBufferObjects() const { return mHasVertexBufferObjects; }
    bool hasTexture3D() const { return mHasTexture3D; }
    bool usesColorMatrix() const { return mHasColorMatrix; }
    // Keeps buffers in client memory even where buffer objects exist; only
    // while no buffer exists (InvalidStateException otherwise).
    void setVertexBufferObjectsEnabled(bool enabled);
    // Serves fewer texture units than the GL has (at least 1); samplers of
    // higher stages are then ignored.
    void limitTextureUnits(int units);
    // The declaration table; entry 0 is the empty one.
    const std::vector<GLVertexDeclaration>& getDeclarations() const { return mDeclarations; }
    // The current declaration's handle, or -1 for none.
    int getCurrentDeclaration() const { return mCurrentDeclaration; }
    uint32_t getImageTexture() const { return mImageTexture; }
    // The display skips GL calls whose value it already set (see
    // GLStateCache); whoever changes the GL state behind its back calls
    // this before the display's next call. reset does it itself.
    void forgetGLState() {
        flushDraws();
        mGL.forget();
    }
    // GL state calls made since the display was made.
    uint32_t getGLStateCalls() const { return mGL.getCalls(); }
    // Consecutive triangle-list draws under the same GL state (the current
    // colour aside), of float positions and texture coordinates, are held
    // back and drawn in one call: their vertices transformed here by the
    // model-view and texture matrices as the GL would transform them, each
    // with the colour it was drawn in. On by default.
    void setDrawMergingEnabled(bool enabled);
    // Draws the held-back items now.
    void flushDraws() { mGL.flushDraws(); }
    // GL draw calls made since the display was made.
    uint32_t getGLDrawCalls() const { return mGLDrawCalls; }

protected:
    // Throws when an error is pending.
    void checkError();
    void disableClientArrays(const GLVertexDeclaration& declaration);
    void enableClientArrays(const GLVertexDeclaration& declaration);
    void setClientArrays(const GLVertexDeclaration& declaration, const Handle* streams, const uint32_t* strides);
    // gd_createTexture's upload into the texture object just made.
    void uploadTexture(uint32_t name, const Image& image, int mipLevels, uint32_t internalFormat,
                       uint32_t pixelFormat);
    // What a draw leaves unknown in the state cache.
    void afterDraw();
    // Holds the draw back with the ones before it; false when it cannot be
    // (the caller then draws it after flushDraws).
    bool mergeDraw(uint32_t mode, const Handle* streams, const uint32_t* strides, Handle indexBuffer, int first,
                   int count, uint32_t indexType);
    static void drawMerged(void* display);
    void drawMerged();
    // A buffer's contents as the display last wrote them; null when not
    // known (a buffer object while mapped).
    const uint8_t* bufferContents(bool index, Handle handle, size_t& size);
    void crappyDrawPixels(int width, int height, uint32_t format, const uint8_t* data);
    void drawStaticYUVImage_colormatrix(const Image& image);
    void drawStaticYUVImage_manual(const Image& image);

    struct ClientBuffer {
        int size = 0;
        uint8_t* memory = nullptr;
    };
    Handle createBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle& next, int size);
    void destroyBuffer(std::map<Handle, ClientBuffer>& buffers, Handle handle);
    int getBufferSize(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle);
    void writeBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle, int offset, int size,
                     const void* data);
    void* lockBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle);
    void unlockBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle);
    static ClientBuffer& findBuffer(std::map<Handle, ClientBuffer>& buffers, Handle handle);

    std::vector<GLVertexDeclaration> mDeclarations;
    // Index into mDeclarations, -1 for none.
    int mCurrentDeclaration;
    ref<RenderStateSet> mStaticImageStates;
    bool mHasVertexBufferObjects;
    bool mHasTexture3D;
    bool mHasColorMatrix;
    bool mHasTransposeMatrix;
    bool mBufferObjectsAllowed;
    int mTextureUnitLimit;
    uint32_t mImageTexture;
    std::map<Handle, ClientBuffer> mVertexBuffers;
    Handle mNextVertexBuffer;
    std::map<Handle, ClientBuffer> mIndexBuffers;
    Handle mNextIndexBuffer;
    // Buffer objects that exist, of both kinds.
    int mBufferObjectCount;
    SwapCallback mSwap;
    GLStateCache mGL;
    struct MergedVertex {
        float position[4];
        float texcoord[4];
        float colour[4];
    };
    bool mDrawMerging;
    std::vector<MergedVertex> mMerged;
    // One draw's transformed vertices, by vertex number from the lowest.
    std::vector<MergedVertex> mMergeScratch;
    bool mMergedTextured;
    uint32_t mGLDrawCalls;
    // The contents of the buffer objects, kept for merged draws.
    struct BufferCopy {
        std::vector<uint8_t> bytes;
        bool known = true;
    };
    std::unordered_map<Handle, BufferCopy> mBufferCopies;
};

}  // namespace tovak::engine::video::gl_video
