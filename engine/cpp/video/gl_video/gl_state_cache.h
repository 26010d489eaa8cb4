// The GL state that the OpenGL display has set itself, kept beside the GL
// so that a call whose value is already in force is not made again: the
// fixed-function states of the context, the active texture unit, each
// unit's texturing switch, binding and texture matrix, the model-view
// matrix, and the sampling parameters of every texture object the display
// knows. The render queue sends every render state of every item, most of
// them unchanged from the item before; a texture parameter set again in
// particular costs the GL a revalidation of the texture.
//
// A value is either known (the one the cache last set or read back) or
// unknown; an unknown value is always set, and a value that the GL was
// asked to take is known from then on. The active unit and a unit's
// binding are read back when a call needs them, so that a texture's
// parameters are always recorded against the texture they went to, also
// for a texture made before anything selected a unit. forget makes
// everything unknown:
// after a reset, a new context, or anything that changes the GL state
// behind the display's back.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace tovak::engine::video::gl_video {

class GLStateCache {
public:
    static constexpr int UNITS = 8;

    GLStateCache();

    // Everything unknown.
    void forget();
    // Without multitexturing unit 0 is the only unit and is never selected.
    void setMultitexture(bool on);
    // A texture object just made by glGenTextures: GL's defaults of a new
    // texture (wrap REPEAT, black border, NEAREST_MIPMAP_LINEAR / LINEAR).
    void textureMade(uint32_t name);
    // The current colour unknown: a draw from a colour array may leave it
    // anywhere.
    void forgetColour() { mColourKnown = false; }

    // GL state calls made through the cache since it was made.
    uint32_t getCalls() const { return mCalls; }

    // Called before any call that changes how the GL draws, while draws
    // are pending (held back by the display to be drawn together). The
    // current colour is not among them: a held-back draw keeps the colour
    // of each vertex.
    typedef void (*FlushFunction)(void* context);
    void setFlush(FlushFunction flush, void* context) {
        mFlush = flush;
        mFlushContext = context;
    }
    void setDrawsPending() { mDrawsPending = true; }
    void flushDraws() {
        if (mDrawsPending) {
            mDrawsPending = false;
            mFlush(mFlushContext);
        }
    }

    // What the display needs to know to draw held-back items itself: the
    // model-view and a unit's texture matrix (null while unknown), and a
    // unit's texturing switch (-1 unknown).
    const float* knownModelView() const { return mModelView.known ? mModelView.v : nullptr; }
    const float* knownColour() const { return mColourKnown ? mColour : nullptr; }
    const float* knownTextureMatrix(int unit) const {
        return mUnits[unit].textureMatrix.known ? mUnits[unit].textureMatrix.v : nullptr;
    }
    int texture2DState(int unit) const { return mUnits[unit].texture2D; }
    // The active unit, read back from the GL while unknown (-1 when it is
    // none of the units held), and the matrix mode (0 unknown).
    int activeTextureUnit();
    uint32_t knownMatrixMode() const { return mMatrixMode; }

    // Switches GL_DEPTH_TEST, GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE and
    // GL_POLYGON_SMOOTH (other capabilities are switched every time).
    void enable(uint32_t cap, bool on);
    void depthMask(bool on);
    void depthFunc(uint32_t func);
    void polygonMode(uint32_t mode);
    void cullFace(uint32_t face);
    void frontFace(uint32_t face);
    void alphaFunc(uint32_t func, float ref);
    void blendFunc(uint32_t src, uint32_t dst);
    void colour(const float rgba[4]);
    // The current values, read back from the GL while unknown.
    uint32_t currentAlphaFunc();
    float currentAlphaRef();
    uint32_t currentBlendSrc();
    uint32_t currentBlendDst();

    // Selects a texture unit (with multitexturing).
    void activeTexture(int unit);
    // Two-dimensional texturing of the active unit.
    void texture2D(bool on);
    // Binds a two-dimensional texture to the active unit.
    void bindTexture(uint32_t name);
    // A parameter of the texture bound to the active unit.
    void texParameter(uint32_t pname, int32_t value);
    void texBorderColour(const float rgba[4]);

    void matrixMode(uint32_t mode);
    // Row-major matrices (as the render items hold them), loaded through
    // GL_ARB_transpose_matrix or transposed here. The model-view matrix
    // leaves GL_MODELVIEW current; the active unit's texture matrix too.
    void loadModelView(const float rows[16], bool transposeExtension);
    void loadTextureMatrix(const float rows[16], bool transposeExtension);

private:
    // Switches a capability with glEnable/glDisable unless *known (null:
    // not held) already says it is so; then holds the new setting.
    void switchCap(uint32_t cap, int8_t* known, bool on);

    struct Matrix {
        bool known = false;
        float v[16];
        bool equals(const float rows[16]) const;
        void set(const float rows[16]);
    };
    // Parameters of one texture object; 0 unknown (no parameter value
    // is 0).
    struct TextureParams {
        int32_t wrapS = 0, wrapT = 0, wrapR = 0, minFilter = 0, magFilter = 0;
        bool borderKnown = false;
        float border[4] = {0, 0, 0, 0};
        int32_t* find(uint32_t pname);
    };
    struct Unit {
        // -1 unknown, else 0 or 1.
        int8_t texture2D = -1;
        bool bindingKnown = false;
        uint32_t binding = 0;
        // The bound texture's parameters; null while the binding is
        // unknown.
        TextureParams* params = nullptr;
        Matrix textureMatrix;
    };
    enum Cap { DEPTH_TEST, ALPHA_TEST, BLEND, CULL_FACE, POLYGON_SMOOTH, CAPS };

    // The active unit, read back from the GL while unknown; null when the
    // GL's active unit is none of the units held.
    Unit* activeUnit();
    // The parameters of the texture bound to the active unit (the binding
    // read back from the GL while unknown).
    TextureParams* boundParams();
    // Both blend factors from the GL while unknown.
    void readBlend();
    void loadMatrix(const float rows[16], bool transposeExtension);

    bool mMultitexture;
    uint32_t mCalls;
    FlushFunction mFlush;
    void* mFlushContext;
    bool mDrawsPending;
    int8_t mCaps[CAPS];
    int8_t mDepthMask;
    // 0 unknown (none of these GL values is 0).
    uint32_t mDepthFunc, mPolygonMode, mCullFace, mFrontFace;
    uint32_t mAlphaFunc;
    bool mAlphaRefKnown;
    float mAlphaRef;
    bool mBlendKnown;
    uint32_t mBlendSrc, mBlendDst;
    bool mColourKnown;
    float mColour[4];
    // -1 unknown.
    int mActive;
    uint32_t mMatrixMode;
    Matrix mModelView;
    Unit mUnits[UNITS];
    // Node addresses stay put as the map grows, so the units may point
    // into it.
    std::unordered_map<uint32_t, TextureParams> mTextures;
};

}  // namespace tovak::engine::video::gl_video
