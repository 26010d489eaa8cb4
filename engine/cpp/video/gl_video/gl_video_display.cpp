/*
 * Draws the engine's render queue through fixed-function OpenGL on top of GenericDisplay. reset
 * initialises GLEW, puts the context into a known state and probes extensions. update clears, runs
 * the generic queue, flushes held-back draws, records state-call and draw-call counts and swaps.
 * Every draw first offers itself to mergeDraw; a draw that is not held back flushes the earlier
 * ones so order is kept. State changes go through the GLStateCache, which calls drawMerged before
 * any change while draws are pending. Static YUV pictures are drawn as a textured quad, converted
 * either by the GL colour matrix or on the CPU.
 */
#include "engine/cpp/video/gl_video/gl_video_display.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::gl_video {

using namespace shader;

namespace {
// glGetString returns null, for example without a current context; the empty string keeps the
// logging %s arguments valid.
const char* glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The CPU path's conversion buffer; grows to the largest picture drawn and
// lives as long as the process.
std::vector<uint8_t>& conversionBuffer() {
    // A function-local static is built on its first use.
    static std::vector<uint8_t> buffer;
    return buffer;
}
}  // namespace

GLVideoDisplay::GLVideoDisplay(ref<DisplayConfig> config, SwapCallback swap)
    : mCurrentDeclaration(-1),
      mHasVertexBufferObjects(false),
      mHasTexture3D(false),
      mHasColorMatrix(false),
      mHasTransposeMatrix(false),
      mBufferObjectsAllowed(true),
      mTextureUnitLimit(generic_display::MAX_TEXTURE_STAGES),
      mImageTexture(0),
      mNextVertexBuffer(1),
      mNextIndexBuffer(1),
      mBufferObjectCount(0),
      mSwap(swap),
      mDrawMerging(true),
      mMergedTextured(false),
      mGLDrawCalls(0) {
    // While draws are held back, the cache calls drawMerged on this display before any GL state
    // change.
    mGL.setFlush(&GLVideoDisplay::drawMerged, this);
    // Without a config, a default 800x600 window is used.
    if (!config) {
        config = ref<DisplayConfig>(new DisplayConfig());
        config->title = "vantrel";
        config->width = 800;
        config->height = 600;
    }
    setDisplayConfig(config);
    mDeclarations.push_back(GLVertexDeclaration());
    // Applied before each static picture, so a picture neither tests nor writes depth.
    mStaticImageStates = ref<RenderStateSet>(new RenderStateSet());
    mStaticImageStates->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(false));
    mStaticImageStates->setValue(RenderStateId::DEPTH_WRITE_ENABLE, ShaderValue(false));
}

GLVideoDisplay::~GLVideoDisplay() {
    // Client-memory blocks still listed belong to buffers that outlive the
    // display's last reference only when something leaked them; freeing
    // them here keeps the process clean.
    for (auto& b : mVertexBuffers) {
        delete[] b.second.memory;
    }
    for (auto& b : mIndexBuffers) {
        delete[] b.second.memory;
    }
}

void GLVideoDisplay::reset() {
    // A new context, or the old one in an unknown state: nothing held back
    // is drawn into it.
    mMerged.clear();
    // The cache is forgotten before any GL call, because its values describe a context that no
    // longer applies.
    mGL.forget();
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    if (result != GLEW_OK) {
        throw InitializationException(formatString("glewInit() failed: %d - %s", int(result),
                                                   reinterpret_cast<const char*>(glewGetErrorString(result))));
    }
    // GLEW may leave an error of its own probing behind.
    while (glGetError() != GL_NO_ERROR) {
    }
    TE_LOG(INFO)("using glew %s", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));
    TE_LOG(INFO)("GL_RENDERER: %s", glString(GL_RENDERER));
    TE_LOG(INFO)("GL_VENDOR: %s", glString(GL_VENDOR));
    TE_LOG(INFO)("GL_VERSION: %s", glString(GL_VERSION));
    TE_LOG(INFO)("GL_EXTENSIONS: %s", glString(GL_EXTENSIONS));

    // Starts from a fixed state with these capabilities off, pixel transfer at identity and both
    // matrices at identity, leaving GL_MODELVIEW current.
    static const GLenum OFF[] = {GL_ALPHA_TEST, GL_BLEND,    GL_DEPTH_TEST,   GL_DITHER,     GL_FOG,
                                 GL_LIGHTING,   GL_LOGIC_OP, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D};
    for (GLenum cap : OFF) {
        glDisable(cap);
    }
    glPixelTransferi(GL_MAP_COLOR, 0);
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_RED_BIAS, 0.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_BIAS, 0.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_BIAS, 0.0f);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    glPixelTransferf(GL_ALPHA_BIAS, 0.0f);
    // Pictures and texture copies are packed without row gaps.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    checkError();

    // Buffer objects are used only when they are allowed and the extension is present.
    mHasVertexBufferObjects = mBufferObjectsAllowed && GLEW_ARB_vertex_buffer_object;
    mHasTexture3D = GLEW_EXT_texture3D;
    mHasColorMatrix = GLEW_SGI_color_matrix;
    mHasTransposeMatrix = GLEW_ARB_transpose_matrix;
    if (glewIsSupported("GL_ARB_multitexture")) {
        TE_LOG(INFO)("GL_ARB_multitexture supported");
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        // The unit count is clamped into [1, limit]. If the GL reports 4 with a limit of 8, the
        // result is 4; if it reports 0, the result is 1.
        mTextureUnits = std::max(1, std::min(int(units), mTextureUnitLimit));
        mMultitexture = true;
    } else {
        TE_LOG(INFO)("GL_ARB_multitexture NOT supported");
        mTextureUnits = 1;
        mMultitexture = false;
    }
    checkError();
    // The cache learns whether units can be selected before the generic reset runs.
    mGL.setMultitexture(mMultitexture);
    GenericDisplay::reset();
}

void GLVideoDisplay::setVertexBufferObjectsEnabled(bool enabled) {
    // Buffers made in one mode (GL buffer names or client memory) are drawn the same way later, so
    // the mode may change only while none exist. Turning it off sticks until the next reset,
    // because enabling only keeps the current flag. After a disable, enabling leaves
    // mHasVertexBufferObjects false.
    if (mBufferObjectCount != 0 || !mVertexBuffers.empty() || !mIndexBuffers.empty()) {
        throw InvalidStateException("buffers exist");
    }
    mBufferObjectsAllowed = enabled;
    mHasVertexBufferObjects = enabled && mHasVertexBufferObjects;
}

void GLVideoDisplay::limitTextureUnits(int units) {
    // The limit is clamped into [1, MAX_TEXTURE_STAGES]. Lowering it takes effect at once; raising
    // it takes effect only at the next reset, which recomputes mTextureUnits.
    mTextureUnitLimit = std::max(1, std::min(units, int(generic_display::MAX_TEXTURE_STAGES)));
    mTextureUnits = std::min(mTextureUnits, mTextureUnitLimit);
}

void GLVideoDisplay::update() {
    TE_PROFILE_SECTION("GLVideoDisplay::update");
    {
        TE_PROFILE_SECTION("glClear()");
        applyClearSettings(mConfig->clear);
    }
    // The last declaration's arrays are switched off at the start of the frame. With the index at
    // -1, every draw throws until a declaration is set again.
    if (mCurrentDeclaration >= 0) {
        disableClientArrays(mDeclarations[mCurrentDeclaration]);
        mCurrentDeclaration = -1;
    }
    // The counters are differences of running totals, so they cover this frame only.
    const uint32_t calls = mGL.getCalls();
    const uint32_t draws = mGLDrawCalls;
    try {
        GenericDisplay::update();
    } catch (...) {
        flushDraws();
        throw;
    }
    flushDraws();
    mCounters.glStateCalls = mGL.getCalls() - calls;
    mCounters.glDrawCalls = mGLDrawCalls - draws;
    // The swap callback is optional.
    if (!mSwap.empty()) {
        mSwap();
    }
}

void GLVideoDisplay::applyClearSettings(const ClearSettings& settings) {
    // Held-back draws must reach the GL before the clear, or the clear would come before them.
    flushDraws();
    GLbitfield mask = 0;
    if (settings.clearColour) {
        float c[4];
        for (int i = 0; i < 4; ++i) {
            // Scaled by the C library's own range, so that the value spans 0
            // to 1 whatever RAND_MAX is.
            c[i] = settings.colour[i] < 0.0f ? float(double(std::rand()) / double(RAND_MAX)) : settings.colour[i];
        }
        glClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (settings.clearDepth) {
        glClearDepth(settings.depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // With neither flag set, glClear is not called.
    if (mask) {
        glClear(mask);
    }
}

// Throws on the first pending GL error and drains the rest of the queue.
void GLVideoDisplay::checkError() {
    GLenum code = glGetError();
    if (code != GL_NO_ERROR) {
        checkGLError(code);
    }
}

// Reports the last code drained. If the queue holds INVALID_ENUM and then INVALID_VALUE, the
// exception names INVALID_VALUE's code.
void GLVideoDisplay::checkGLError(uint32_t code) {
    // Bounded: a GL without a current context may report for ever.
    for (int i = 0; i < 256; ++i) {
        GLenum next = glGetError();
        if (next == GL_NO_ERROR) {
            break;
        }
        code = next;
    }
    throw SystemException(formatString("GL error: %s", formatString("0x%08x ", unsigned(code)).c_str()));
}

// When the first code is the tolerated one, it returns and leaves any later errors queued.
// Otherwise draining stops at the tolerated code or at an empty queue, and the last other code
// seen is thrown.
void GLVideoDisplay::checkGLErrorExcept(uint32_t tolerated) {
    GLenum code = glGetError();
    if (code == GL_NO_ERROR || code == tolerated) {
        return;
    }
    uint32_t last = code;
    for (int i = 0; i < 256; ++i) {
        GLenum next = glGetError();
        if (next == GL_NO_ERROR || next == tolerated) {
            break;
        }
        last = next;
    }
    throw SystemException(formatString("GL error: %s", formatString("0x%08x ", unsigned(last)).c_str()));
}

void GLVideoDisplay::gd_checkError() { checkError(); }

void GLVideoDisplay::gd_applyVRE(const VideoRootEntry& entry) {
    TE_PROFILE_SECTION("GLVideoDisplay::gd_applyVRE()");
    flushDraws();
    // A zero width or height in the entry means the full display size.
    GLsizei width = entry.width ? entry.width : mConfig->width;
    GLsizei height = entry.height ? entry.height : mConfig->height;
    glViewport(entry.x, entry.y, width, height);
    checkError();
    {
        TE_PROFILE_SECTION("glClear()");
        // The scissor keeps the clear inside this entry's rectangle. It is switched off again
        // afterwards so later draws are not clipped.
        glScissor(entry.x, entry.y, width, height);
        glEnable(GL_SCISSOR_TEST);
        applyClearSettings(entry.clear);
        glDisable(GL_SCISSOR_TEST);
    }
    checkError();
}

void GLVideoDisplay::gd_drawPrimitive(uint32_t mode, const Handle* streams, int, const uint32_t* strides, int first,
                                      int count) {
    if (mCurrentDeclaration < 0) {
        throw InvalidStateException("no vertex declaration is set");
    }
    // mergeDraw returns true when the draw was held back. Otherwise the earlier held-back draws
    // are flushed first, so they reach the GL before this one.
    if (mergeDraw(mode, streams, strides, 0, first, count, 0)) {
        return;
    }
    flushDraws();
    setClientArrays(mDeclarations[mCurrentDeclaration], streams, strides);
    glDrawArrays(mode, first, count);
    ++mGLDrawCalls;
    afterDraw();
    checkError();
}

void GLVideoDisplay::afterDraw() {
    for (const GLVertexElement& e : mDeclarations[mCurrentDeclaration]) {
        if (e.slot == 3) {
            // The current colour is undefined after a draw from a colour
            // array.
            mGL.forgetColour();
        }
    }
}

void GLVideoDisplay::gd_drawIndexedPrimitive(uint32_t mode, const Handle* streams, int, const uint32_t* strides,
                                             Handle indexBuffer, int count, uint32_t indexType) {
    if (mCurrentDeclaration < 0) {
        throw InvalidStateException("no vertex declaration is set");
    }
    if (mergeDraw(mode, streams, strides, indexBuffer, 0, count, indexType)) {
        return;
    }
    flushDraws();
    setClientArrays(mDeclarations[mCurrentDeclaration], streams, strides);
    // Index buffer 0 draws count vertices from the start of the arrays without indices.
    if (indexBuffer == 0) {
        glDrawArrays(mode, 0, count);
        ++mGLDrawCalls;
        afterDraw();
        checkError();
        return;
    }
    const void* indices;
    // With buffer objects the indices are a zero offset into the bound element buffer; without
    // them they are the buffer's client memory.
    if (mHasVertexBufferObjects) {
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
        indices = nullptr;
    } else {
        indices = findBuffer(mIndexBuffers, indexBuffer).memory;
    }
    glDrawElements(mode, count, indexType, indices);
    ++mGLDrawCalls;
    afterDraw();
    checkError();
}

void GLVideoDisplay::gd_loadModelViewMatrix(const geom::matrix& mvp) { mGL.loadModelView(mvp.v, mHasTransposeMatrix); }

void GLVideoDisplay::gd_bindTexture(int unit, Handle texture) {
    // Without multitexturing unit 0 is the only unit, so the unit argument is not used to select
    // anything.
    if (mMultitexture) {
        mGL.activeTexture(unit);
    }
    // Texture 0 switches texturing off on the unit instead of binding name 0.
    if (texture) {
        mGL.texture2D(true);
        mGL.bindTexture(texture);
    } else {
        mGL.texture2D(false);
    }
}

void GLVideoDisplay::gd_loadTextureMatrix(int unit, const geom::matrix& m) {
    if (mMultitexture) {
        mGL.activeTexture(unit);
    }
    mGL.loadTextureMatrix(m.v, mHasTransposeMatrix);
}

// ---------------------------------------------------------------------------
// Static pictures

void GLVideoDisplay::gd_drawStaticImage(ref<Image> image, const geom::matrix&) {
    // A null picture draws nothing.
    if (!image) {
        return;
    }
    flushDraws();
    applyRenderStateSet(mStaticImageStates.get(), nullptr);
    if (image->format != PixelFormat::YUV) {
        TE_NOTREACHED("gd_drawStaticImage non-yuv has not been fixed");
    }
    // The colour-matrix path converts during the texture upload; the other path converts on the
    // CPU first.
    if (mHasColorMatrix) {
        drawStaticYUVImage_colormatrix(*image);
    } else {
        drawStaticYUVImage_manual(*image);
    }
}

void GLVideoDisplay::crappyDrawPixels(int width, int height, uint32_t format, const uint8_t* data) {
    TE_PROFILE_SECTION("crappyDrawPixels");
    // One texture is made on first use and reused for every picture; textureMade records its GL
    // defaults in the cache.
    if (mImageTexture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        checkError();
        mImageTexture = name;
        mGL.textureMade(name);
    }
    // The picture always goes through unit 0.
    if (mMultitexture) {
        mGL.activeTexture(0);
    }
    mGL.texture2D(true);
    mGL.bindTexture(mImageTexture);
    checkError();
    // Each side is rounded up to a power of two, so 300x200 becomes 512x256. Storage is allocated
    // at that size without data, and the picture fills only its lower-left corner.
    int pw = 1;
    while (pw < width) {
        pw <<= 1;
    }
    int ph = 1;
    while (ph < height) {
        ph <<= 1;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, pw, ph, 0, format, GL_UNSIGNED_BYTE, nullptr);
    checkError();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, data);
    checkError();
    mGL.texParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    mGL.texParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    checkError();
    // For 300x200 in 512x256, s = 300/512 ≈ 0.586 and t = 200/256 ≈ 0.781, so the quad samples
    // only the filled part.
    float s = float(width) / float(pw);
    float t = float(height) / float(ph);
    glBegin(GL_TRIANGLE_STRIP);
    // glColor3f sets the current colour behind the cache, which is why the colour is forgotten
    // after glEnd.
    glColor3f(1.0f, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-0.5f, -0.5f);
    glTexCoord2f(0.0f, t);
    glVertex2f(-0.5f, 0.5f);
    glTexCoord2f(s, 0.0f);
    glVertex2f(0.5f, -0.5f);
    glTexCoord2f(s, t);
    glVertex2f(0.5f, 0.5f);
    glEnd();
    mGL.forgetColour();
    checkError();
}

void GLVideoDisplay::drawStaticYUVImage_colormatrix(const Image& image) {
    TE_PROFILE_SECTION("GLVideoDisplay::drawStaticYUVImage_colormatrix");
    static const GLfloat YUV_TO_RGB[16] = {1.1643f, 1.1643f,  1.1643f, 0.0f, 0.0f,    -0.3917f, 2.017f,   0.0f,
                                           1.5958f, -0.8129f, 0.0f,    0.0f, -0.8707f, 0.5295f,  -1.0813f, 1.0f};
    // The colour matrix is pushed and later popped on both paths, so pictures drawn after this one
    // see the previous colour matrix. The matrix mode goes through the cache so its known value
    // stays right.
    mGL.matrixMode(GL_COLOR);
    glPushMatrix();
    glLoadMatrixf(YUV_TO_RGB);
    mGL.matrixMode(GL_MODELVIEW);
    // Row length is given in pixels. A pitch of 1920 with width 600 gives 640. It is set only when
    // it differs from the width and is reset to 0 on both exits.
    int rowPixels = image.pitch / 3;
    if (rowPixels != image.mWidth) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    }
    try {
        crappyDrawPixels(image.mWidth, image.mHeight, GL_RGB, image.pixels);
    } catch (...) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        mGL.matrixMode(GL_COLOR);
        glPopMatrix();
        mGL.matrixMode(GL_MODELVIEW);
        throw;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    mGL.matrixMode(GL_COLOR);
    glPopMatrix();
    mGL.matrixMode(GL_MODELVIEW);
    checkError();
}

// Integer fixed-point conversion with results clamped to 0..255. For Y=235 with both chroma bytes
// 128, d and e are 0 and c is 65262, so each channel is (65262+128)>>8 = 255. Y=16 gives c = 0 and
// black. Output rows are packed at width*3 bytes with no pitch.
void GLVideoDisplay::convertYUVToRGB(const Image& image, uint8_t* out) {
    for (int i = 0; i < image.mHeight; ++i) {
        const uint8_t* row = image.pixels + size_t(i) * size_t(image.pitch);
        uint8_t* dst = out + size_t(i) * image.mWidth * 3;
        for (int j = 0; j < image.mWidth; ++j) {
            int c = 298 * int(row[3 * j]) - 4768;
            int d = int(row[3 * j + 1]) - 128;
            int e = int(row[3 * j + 2]) - 128;
            int r = (c + 409 * e + 128) >> 8;
            int g = (c - 100 * d - 208 * e + 128) >> 8;
            int b = (c + 516 * d + 128) >> 8;
            dst[3 * j] = uint8_t(std::clamp(r, 0, 255));
            dst[3 * j + 1] = uint8_t(std::clamp(g, 0, 255));
            dst[3 * j + 2] = uint8_t(std::clamp(b, 0, 255));
        }
    }
}

void GLVideoDisplay::drawStaticYUVImage_manual(const Image& image) {
    TE_PROFILE_SECTION("GLVideoDisplay::drawStaticYUVImage_manual");
    std::vector<uint8_t>& buffer = conversionBuffer();
    // The buffer only grows and is never sized below 0x100000 bytes. A 640x480 picture needs
    // 921600 bytes, so the floor applies.
    size_t needed = std::max<size_t>(size_t(0x100000), size_t(image.mWidth) * image.mHeight * 3);
    if (buffer.size() < needed) {
        buffer.resize(needed);
    }
    {
        TE_PROFILE_SECTION("yuv conversion");
        convertYUVToRGB(image, buffer.data());
    }
    crappyDrawPixels(image.mWidth, image.mHeight, GL_RGB, buffer.data());
}

}  // namespace tovak::engine::video::gl_video
