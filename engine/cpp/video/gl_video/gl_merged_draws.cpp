// Merged draws: the render queue draws one item per call, and a software
// GL pays a large fixed price per draw call whatever it draws. Consecutive
// triangle lists drawn under the same GL state are therefore held back and
// drawn in one call, in the order they came: their vertices are fetched
// from the display's copies of the buffers and transformed here, as the
// fixed-function pipeline transforms them (the model-view matrix on the
// position, the texture matrix of unit 0 on the texture coordinates, each
// sum taken in the same order), then drawn with identity matrices. The
// current colour goes with each vertex as a float colour array, the same
// values the GL would have taken from glColor.
//
// Any other change that alters how the GL draws (a state set through the
// state cache, a declaration, a viewport, a clear, a draw that cannot be
// merged, the end of the frame) first draws what is held back.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "engine/cpp/video/gl_video/gl_video_display.h"

namespace tovak::engine::video::gl_video {

namespace {
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One attribute of vertex v as the GL fetches it: missing components are
// 0, 0, 0, 1. False when it lies outside the buffer.
bool fetch(const uint8_t* data, size_t size, size_t stride, const GLVertexElement& e, uint32_t v, float out[4]) {
    const size_t at = size_t(v) * stride + e.offset;
    const int n = e.components < 4 ? e.components : 4;
    if (at > size || size_t(n) * sizeof(float) > size - at) {
        return false;
    }
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    const uint8_t* p = data + at;
    for (int c = 0; c < n; ++c) {
        std::memcpy(&out[c], p + c * sizeof(float), sizeof(float));
    }
    return true;
}

// m (row-major) times v, each row summed from the first column on.
void transform(const float* m, const float in[4], float out[4]) {
    for (int r = 0; r < 4; ++r) {
        out[r] = m[4 * r] * in[0] + m[4 * r + 1] * in[1] + m[4 * r + 2] * in[2] + m[4 * r + 3] * in[3];
    }
}
}  // namespace

void GLVideoDisplay::setDrawMergingEnabled(bool enabled) {
    flushDraws();
    mDrawMerging = enabled;
}

const uint8_t* GLVideoDisplay::bufferContents(bool index, Handle handle, size_t& size) {
    if (mHasVertexBufferObjects) {
        auto it = mBufferCopies.find(handle);
        if (it == mBufferCopies.end() || !it->second.known) {
            return nullptr;
        }
        size = it->second.bytes.size();
        return it->second.bytes.data();
    }
    std::map<Handle, ClientBuffer>& buffers = index ? mIndexBuffers : mVertexBuffers;
    auto it = buffers.find(handle);
    if (it == buffers.end()) {
        return nullptr;
    }
    size = size_t(it->second.size);
    return it->second.memory;
}

bool GLVideoDisplay::mergeDraw(uint32_t mode, const Handle* streams, const uint32_t* strides, Handle indexBuffer,
                               int first, int count, uint32_t indexType) {
    if (!mDrawMerging || mode != GL_TRIANGLES || count <= 0 || first < 0 || mCurrentDeclaration < 0) {
        return false;
    }
    if (indexBuffer != 0 && indexType != GL_UNSIGNED_SHORT) {
        return false;
    }
    // Float positions, and float coordinates of unit 0 or none; nothing
    // else reaches an array.
    const GLVertexElement* position = nullptr;
    const GLVertexElement* texcoord = nullptr;
    for (const GLVertexElement& e : mDeclarations[mCurrentDeclaration]) {
        if (e.slot == 0xffff) {
            continue;
        }
        if (e.glType != GL_FLOAT || e.components < (e.slot == 0 ? 2 : 1) || e.stream >= MAX_VERTEX_STREAMS) {
            return false;
        }
        if (e.slot == 0 && !position) {
            position = &e;
        } else if (e.slot == 8 && !texcoord) {
            texcoord = &e;
        } else {
            return false;
        }
    }
    if (!position) {
        return false;
    }
    // Only unit 0 may texture, and only from the declaration's coordinates.
    for (int unit = 1; unit < mTextureUnits && unit < GLStateCache::UNITS; ++unit) {
        if (mGL.texture2DState(unit) != 0) {
            return false;
        }
    }
    const int unit0 = mGL.texture2DState(0);
    if (unit0 < 0 || (unit0 == 1 && !texcoord)) {
        return false;
    }
    const float* modelView = mGL.knownModelView();
    const float* textureMatrix = texcoord ? mGL.knownTextureMatrix(0) : nullptr;
    if (!modelView || (texcoord && !textureMatrix)) {
        return false;
    }
    if (!mMerged.empty() && mMergedTextured != (texcoord != nullptr)) {
        return false;
    }

    size_t positionSize = 0, texcoordSize = 0, indexSize = 0;
    const uint8_t* positions = bufferContents(false, streams[position->stream], positionSize);
    const uint8_t* texcoords = texcoord ? bufferContents(false, streams[texcoord->stream], texcoordSize) : nullptr;
    const uint8_t* indices = indexBuffer ? bufferContents(true, indexBuffer, indexSize) : nullptr;
    if (!positions || (texcoord && !texcoords) || (indexBuffer && (!indices || indexSize / 2 < size_t(count)))) {
        return false;
    }
    auto strideOf = [&](const GLVertexElement& e) {
        // 0: tightly packed, as the GL takes it.
        return strides[e.stream] ? size_t(strides[e.stream]) : size_t(e.components) * sizeof(float);
    };
    const size_t positionStride = strideOf(*position);
    const size_t texcoordStride = texcoord ? strideOf(*texcoord) : 0;

    const float* colour = mGL.knownColour();
    if (!colour) {
        return false;
    }
    // The vertices drawn: first to first + count - 1, or the indices' range.
    uint32_t low = uint32_t(first), high = uint32_t(first) + uint32_t(count) - 1;
    if (indices) {
        low = 0xffff;
        high = 0;
        for (int i = 0; i < count; ++i) {
            uint16_t index;
            std::memcpy(&index, indices + 2 * size_t(i), 2);
            low = std::min<uint32_t>(low, index);
            high = std::max<uint32_t>(high, index);
        }
    }
    if (high - low >= 4 * uint32_t(count)) {
        // A few vertices of a large buffer: not worth transforming the range.
        return false;
    }
    // Each vertex transformed once.
    mMergeScratch.resize(size_t(high - low) + 1);
    for (uint32_t v = low; v <= high; ++v) {
        MergedVertex& out = mMergeScratch[v - low];
        float in[4];
        if (!fetch(positions, positionSize, positionStride, *position, v, in)) {
            return false;
        }
        transform(modelView, in, out.position);
        if (texcoord) {
            if (!fetch(texcoords, texcoordSize, texcoordStride, *texcoord, v, in)) {
                return false;
            }
            transform(textureMatrix, in, out.texcoord);
        } else {
            std::memset(out.texcoord, 0, sizeof(out.texcoord));
        }
        std::copy(colour, colour + 4, out.colour);
    }
    const size_t start = mMerged.size();
    mMerged.resize(start + size_t(count));
    for (int i = 0; i < count; ++i) {
        uint32_t v = uint32_t(first) + uint32_t(i);
        if (indices) {
            uint16_t index;
            std::memcpy(&index, indices + 2 * size_t(i), 2);
            v = index;
        }
        mMerged[start + size_t(i)] = mMergeScratch[v - low];
    }
    mMergedTextured = texcoord != nullptr;
    mGL.setDrawsPending();
    return true;
}

void GLVideoDisplay::drawMerged(void* display) { static_cast<GLVideoDisplay*>(display)->drawMerged(); }

void GLVideoDisplay::drawMerged() {
    if (mMerged.empty()) {
        return;
    }
    // Drawn in the middle of the next item's calls: its matrices, active
    // unit, matrix mode and colour are put back afterwards. None of these calls
    // draws what is held back again.
    float modelView[16], textureMatrix[16];
    const bool modelViewKnown = mGL.knownModelView() != nullptr;
    if (modelViewKnown) {
        std::memcpy(modelView, mGL.knownModelView(), sizeof(modelView));
    }
    const bool textureMatrixKnown = mMergedTextured && mGL.knownTextureMatrix(0) != nullptr;
    if (textureMatrixKnown) {
        std::memcpy(textureMatrix, mGL.knownTextureMatrix(0), sizeof(textureMatrix));
    }
    const int active = mGL.activeTextureUnit();
    const uint32_t matrixMode = mGL.knownMatrixMode();
    float colour[4];
    const bool colourKnown = mGL.knownColour() != nullptr;
    if (colourKnown) {
        std::memcpy(colour, mGL.knownColour(), sizeof(colour));
    }

    mGL.loadModelView(IDENTITY, mHasTransposeMatrix);
    if (mMergedTextured) {
        if (mMultitexture) {
            mGL.activeTexture(0);
        }
        mGL.loadTextureMatrix(IDENTITY, mHasTransposeMatrix);
    }
    if (mHasVertexBufferObjects) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
    glVertexPointer(4, GL_FLOAT, sizeof(MergedVertex), mMerged[0].position);
    if (mMergedTextured) {
        if (mMultitexture) {
            glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        glTexCoordPointer(4, GL_FLOAT, sizeof(MergedVertex), mMerged[0].texcoord);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, sizeof(MergedVertex), mMerged[0].colour);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(mMerged.size()));
    // The merged declarations have no colour array of their own.
    glDisableClientState(GL_COLOR_ARRAY);
    mGL.forgetColour();
    ++mGLDrawCalls;
    mMerged.clear();

    if (modelViewKnown) {
        mGL.loadModelView(modelView, mHasTransposeMatrix);
    }
    if (textureMatrixKnown) {
        mGL.loadTextureMatrix(textureMatrix, mHasTransposeMatrix);
    }
    if (active >= 0) {
        mGL.activeTexture(active);
    }
    if (matrixMode != 0) {
        mGL.matrixMode(matrixMode);
    }
    if (colourKnown) {
        mGL.colour(colour);
    }
    checkError();
}

}  // namespace tovak::engine::video::gl_video
