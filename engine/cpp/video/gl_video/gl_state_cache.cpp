/*
 * Wraps the OpenGL state-setting calls so that a call whose value is already in force is skipped.
 * Each call made is counted in mCalls, and any call that changes how later draws look first runs
 * flushDraws, so held-back draws are drawn under the state they were made with. After forget every
 * value is unknown: some are read back from the GL on first use (alpha function and reference,
 * blend factors, active unit, unit bindings), and the rest are simply sent on the next set.
 * Texture parameters are held per texture name in mTextures, and each unit points at the entry of
 * its bound texture. setMultitexture resets everything, and textureMade must run for each new
 * texture so that its GL defaults are held.
 */
#include "engine/cpp/video/gl_video/gl_state_cache.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "tlib0/cpp/log.h"

namespace tovak::engine::video::gl_video {

namespace {
// Warned once per process.
bool gWarnedTranspose = false;

// Values compared as bits: a value that compares unequal to itself (NaN)
// is still recognised as the one set.
bool sameFloats(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }
}  // namespace

// An unknown matrix never compares equal, so the first load after a forget is always sent.
bool GLStateCache::Matrix::equals(const float rows[16]) const { return known && sameFloats(v, rows, 16); }

void GLStateCache::Matrix::set(const float rows[16]) {
    known = true;
    std::memcpy(v, rows, sizeof(v));
}

// Any other parameter name gives null, so texParameter always sends it and records nothing.
int32_t* GLStateCache::TextureParams::find(uint32_t pname) {
    switch (pname) {
    case GL_TEXTURE_WRAP_S: return &wrapS;
    case GL_TEXTURE_WRAP_T: return &wrapT;
    case GL_TEXTURE_WRAP_R: return &wrapR;
    case GL_TEXTURE_MIN_FILTER: return &minFilter;
    case GL_TEXTURE_MAG_FILTER: return &magFilter;
    default: return nullptr;
    }
}

namespace {
// mFlush starts as this do-nothing callback, so no null check is needed before a display installs
// its own.
void noFlush(void*) {}
}  // namespace

GLStateCache::GLStateCache()
    : mMultitexture(false), mCalls(0), mFlush(&noFlush), mFlushContext(nullptr), mDrawsPending(false) {
    forget();
}

void GLStateCache::forget() {
    // -1 marks a capability unknown; the values set are only 0 or 1, so the first enable or
    // disable is always sent.
    std::fill(mCaps, mCaps + CAPS, int8_t(-1));
    mDepthMask = -1;
    // 0 marks these unknown: none of the values stored here is 0 except GL_NONE, which is never
    // passed to them.
    mDepthFunc = mPolygonMode = mCullFace = mFrontFace = 0;
    mAlphaFunc = 0;
    mAlphaRefKnown = false;
    mBlendKnown = false;
    mBlendSrc = mBlendDst = 0;
    mColourKnown = false;
    // With multitexture the active unit is read from the GL on first use; without it, unit 0 is
    // the only one.
    mActive = mMultitexture ? -1 : 0;
    mMatrixMode = 0;
    mModelView.known = false;
    for (Unit& unit : mUnits) {
        unit = Unit();
    }
    mTextures.clear();
}

void GLStateCache::setMultitexture(bool on) {
    mMultitexture = on;
    forget();
}

// These are the GL's initial parameters for a new texture object, so they can be held without a
// query.
void GLStateCache::textureMade(uint32_t name) {
    TextureParams& p = mTextures[name];
    p.wrapS = p.wrapT = p.wrapR = GL_REPEAT;
    p.minFilter = GL_NEAREST_MIPMAP_LINEAR;
    p.magFilter = GL_LINEAR;
    p.borderKnown = true;
    std::fill(p.border, p.border + 4, 0.0f);
}

void GLStateCache::enable(uint32_t cap, bool on) {
    int8_t* known = nullptr;
    switch (cap) {
    case GL_DEPTH_TEST: known = &mCaps[DEPTH_TEST]; break;
    case GL_ALPHA_TEST: known = &mCaps[ALPHA_TEST]; break;
    case GL_BLEND: known = &mCaps[BLEND]; break;
    case GL_CULL_FACE: known = &mCaps[CULL_FACE]; break;
    case GL_POLYGON_SMOOTH: known = &mCaps[POLYGON_SMOOTH]; break;
    default: break;
    }
    // A capability not listed gets no held slot: the call is always made and nothing is recorded.
    switchCap(cap, known, on);
}

void GLStateCache::switchCap(uint32_t cap, int8_t* known, bool on) {
    if (known && *known == int8_t(on)) {
        return;
    }
    flushDraws();
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
    ++mCalls;
    if (known) {
        *known = int8_t(on);
    }
}

namespace {
// Makes a GL call that sets one value, unless the value is already in force
// as held; pending draws are drawn first, since they were made under the old
// value.
template <class T, class Call>
void setHeld(GLStateCache& cache, T& held, T value, uint32_t& calls, Call call) {
    // Pending draws are drawn before the call, never after, so they use the old value.
    if (held != value) {
        cache.flushDraws();
        call();
        ++calls;
        held = value;
    }
}
}  // namespace

void GLStateCache::depthMask(bool on) {
    setHeld(*this, mDepthMask, int8_t(on), mCalls, [on] { glDepthMask(on ? GL_TRUE : GL_FALSE); });
}

void GLStateCache::depthFunc(uint32_t func) {
    setHeld(*this, mDepthFunc, func, mCalls, [func] { glDepthFunc(func); });
}

void GLStateCache::polygonMode(uint32_t mode) {
    setHeld(*this, mPolygonMode, mode, mCalls, [mode] { glPolygonMode(GL_FRONT_AND_BACK, mode); });
}

void GLStateCache::cullFace(uint32_t face) {
    setHeld(*this, mCullFace, face, mCalls, [face] { glCullFace(face); });
}

void GLStateCache::frontFace(uint32_t face) {
    setHeld(*this, mFrontFace, face, mCalls, [face] { glFrontFace(face); });
}

uint32_t GLStateCache::currentAlphaFunc() {
    // 0 means unknown. GL_ALWAYS remains only if the query writes nothing.
    if (mAlphaFunc == 0) {
        GLint func = GL_ALWAYS;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
        mAlphaFunc = uint32_t(func);
    }
    return mAlphaFunc;
}

float GLStateCache::currentAlphaRef() {
    if (!mAlphaRefKnown) {
        GLfloat ref = 0.0f;
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        mAlphaRef = ref;
        mAlphaRefKnown = true;
    }
    return mAlphaRef;
}

void GLStateCache::alphaFunc(uint32_t func, float ref) {
    // glAlphaFunc sets both values, so both are held and compared together.
    if (mAlphaFunc == func && mAlphaRefKnown && sameFloats(&mAlphaRef, &ref, 1)) {
        return;
    }
    flushDraws();
    glAlphaFunc(func, ref);
    ++mCalls;
    mAlphaFunc = func;
    mAlphaRef = ref;
    mAlphaRefKnown = true;
}

void GLStateCache::readBlend() {
    // Both factors come from one pair of queries and become known together.
    if (!mBlendKnown) {
        GLint src = GL_ONE, dst = GL_ZERO;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        mBlendSrc = uint32_t(src);
        mBlendDst = uint32_t(dst);
        mBlendKnown = true;
    }
}

uint32_t GLStateCache::currentBlendSrc() {
    readBlend();
    return mBlendSrc;
}

uint32_t GLStateCache::currentBlendDst() {
    readBlend();
    return mBlendDst;
}

void GLStateCache::blendFunc(uint32_t src, uint32_t dst) {
    if (mBlendKnown && mBlendSrc == src && mBlendDst == dst) {
        return;
    }
    flushDraws();
    glBlendFunc(src, dst);
    ++mCalls;
    mBlendSrc = src;
    mBlendDst = dst;
    mBlendKnown = true;
}

void GLStateCache::colour(const float rgba[4]) {
    // No flushDraws here: merged vertices carry their colour, and drawMerged restores the colour
    // through this call while draws are held.
    if (mColourKnown && sameFloats(mColour, rgba, 4)) {
        return;
    }
    glColor4fv(rgba);
    ++mCalls;
    std::memcpy(mColour, rgba, sizeof(mColour));
    mColourKnown = true;
}

void GLStateCache::activeTexture(int unit) {
    // No flush: selecting a unit changes nothing drawn, and drawMerged calls this while draws are
    // held.
    if (!mMultitexture || unit < 0 || unit >= UNITS) {
        return;
    }
    if (mActive != unit) {
        glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
        ++mCalls;
        mActive = unit;
    }
}

void GLStateCache::texture2D(bool on) {
    Unit* unit = activeUnit();
    // With the active unit unknown the call is always made and nothing is held.
    switchCap(GL_TEXTURE_2D, unit ? &unit->texture2D : nullptr, on);
}

void GLStateCache::bindTexture(uint32_t name) {
    Unit* unit = activeUnit();
    if (unit && unit->bindingKnown && unit->binding == name) {
        return;
    }
    flushDraws();
    glBindTexture(GL_TEXTURE_2D, name);
    ++mCalls;
    if (unit) {
        unit->bindingKnown = true;
        unit->binding = name;
        unit->params = &mTextures[name];
    } else {
        // Some unit's binding changed.
        for (Unit& u : mUnits) {
            u.bindingKnown = false;
            u.params = nullptr;
        }
    }
}

GLStateCache::Unit* GLStateCache::activeUnit() {
    // -1 means not yet read since the last forget.
    if (mActive < 0) {
        // Read once after a forget; known from then on. A unit beyond the
        // ones held stays unknown: nothing done there changes a unit held.
        GLint active = GL_TEXTURE0_ARB;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        const int unit = active - GLint(GL_TEXTURE0_ARB);
        if (unit >= 0 && unit < UNITS) {
            mActive = unit;
        }
    }
    return mActive < 0 ? nullptr : &mUnits[mActive];
}

int GLStateCache::activeTextureUnit() {
    activeUnit();
    // -1 when the GL's active unit lies beyond the units held; drawMerged then does not restore
    // the unit.
    return mActive;
}

GLStateCache::TextureParams* GLStateCache::boundParams() {
    Unit* unit = activeUnit();
    if (!unit) {
        // The parameters are the bound texture's whichever unit holds it.
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return &mTextures[uint32_t(name)];
    }
    if (!unit->bindingKnown) {
        // Read once; the unit's texture is then known until it is bound
        // anew.
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        unit->bindingKnown = true;
        unit->binding = uint32_t(name);
        unit->params = &mTextures[unit->binding];
    }
    return unit->params;
}

void GLStateCache::texParameter(uint32_t pname, int32_t value) {
    TextureParams* params = boundParams();
    // With the parameter not held, the call is always sent.
    int32_t* known = params ? params->find(pname) : nullptr;
    if (known && *known == value) {
        return;
    }
    flushDraws();
    glTexParameteri(GL_TEXTURE_2D, pname, value);
    ++mCalls;
    if (known) {
        *known = value;
    }
}

void GLStateCache::texBorderColour(const float rgba[4]) {
    TextureParams* p = boundParams();
    // The comparison is by bits, so a NaN colour is still recognised as the one set.
    if (p && p->borderKnown && sameFloats(p->border, rgba, 4)) {
        return;
    }
    flushDraws();
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, rgba);
    ++mCalls;
    if (p) {
        p->borderKnown = true;
        std::memcpy(p->border, rgba, sizeof(p->border));
    }
}

void GLStateCache::matrixMode(uint32_t mode) {
    // No flush: the matrix mode changes nothing drawn.
    if (mMatrixMode != mode) {
        glMatrixMode(mode);
        ++mCalls;
        mMatrixMode = mode;
    }
}

// Rows arrive row-major. Without the extension they are transposed into the GL's column-major
// order; for example rows[1] (row 0, column 1) goes to t[4].
void GLStateCache::loadMatrix(const float rows[16], bool transposeExtension) {
    ++mCalls;
    if (transposeExtension) {
        // The extension's entry point takes a pointer to non-const.
        GLfloat copy[16];
        std::memcpy(copy, rows, sizeof(copy));
        glLoadTransposeMatrixfARB(copy);
        return;
    }
    if (!gWarnedTranspose) {
        gWarnedTranspose = true;
        TE_LOG(WARN)("GL_ARB_transpose_matrix not supported");
    }
    GLfloat t[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            t[4 * j + i] = rows[4 * i + j];
        }
    }
    glLoadMatrixf(t);
}

void GLStateCache::loadModelView(const float rows[16], bool transposeExtension) {
    // The mode is set even when the load is skipped, so the model-view is always current
    // afterwards; matrix loads never flush, since held vertices are already transformed and drawn
    // under identity matrices.
    matrixMode(GL_MODELVIEW);
    if (mModelView.equals(rows)) {
        return;
    }
    loadMatrix(rows, transposeExtension);
    mModelView.set(rows);
}

void GLStateCache::loadTextureMatrix(const float rows[16], bool transposeExtension) {
    // This applies to the active unit, so callers select the unit first. Both paths leave the
    // matrix mode at GL_MODELVIEW.
    Unit* unit = activeUnit();
    if (unit && unit->textureMatrix.equals(rows)) {
        matrixMode(GL_MODELVIEW);
        return;
    }
    matrixMode(GL_TEXTURE);
    loadMatrix(rows, transposeExtension);
    if (unit) {
        unit->textureMatrix.set(rows);
    }
    matrixMode(GL_MODELVIEW);
}

}  // namespace tovak::engine::video::gl_video
