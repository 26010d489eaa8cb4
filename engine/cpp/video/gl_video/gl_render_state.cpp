/*
 * Maps render-state values read from a shader value's payload to OpenGL enumerations and applies
 * them through the display's state cache (mGL). gd_setRenderState handles the fixed-function
 * states directly. The sampler states form blocks of six ids per texture stage, starting at
 * SAMPLER0_ADDRESS_U, and are decoded from their offset. Every call goes through the cache, which
 * skips a value already in force and otherwise draws any held-back draws before changing GL state.
 * The stage's unit is made active before its texture parameters are set, so a parameter lands on
 * the texture bound on that stage.
 */
#include "engine/cpp/video/gl_video/gl_render_state.h"

#include <GL/glew.h>

#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "engine/cpp/video/shader/shaderFormula.h"
#include "tlib0/cpp/log.h"

namespace tovak::engine::video::gl_video {

using namespace shader;

namespace {
// Reinterprets the value's data as a Payload; both the enumeration word and the float and boolean
// fields used below come from here.
const ShaderValue::Payload& payload(const ShaderValue& value) {
    return *static_cast<const ShaderValue::Payload*>(value.data());
}

// Signed, so each enumeration case compares as an int and an unknown word prints with %d.
int32_t word(const ShaderValue& value) { return int32_t(payload(value).word); }
}  // namespace

uint32_t toGLCompareFunc(const ShaderValue& value) {
    switch (word(value)) {
    case CompareFunc::NEVER: return GL_NEVER;
    case CompareFunc::LESS: return GL_LESS;
    case CompareFunc::EQUAL: return GL_EQUAL;
    case CompareFunc::LESSEQUAL: return GL_LEQUAL;
    case CompareFunc::GREATER: return GL_GREATER;
    case CompareFunc::NOTEQUAL: return GL_NOTEQUAL;
    case CompareFunc::GREATEREQUAL: return GL_GEQUAL;
    case CompareFunc::ALWAYS: return GL_ALWAYS;
    }
    TE_NOTREACHED("unknown CompareFunc '%d'", word(value));
}

uint32_t toGLCullMode(const ShaderValue& value) {
    switch (word(value)) {
    case CullMode::NONE: return GL_NONE;
    case CullMode::CW: return GL_CCW;
    case CullMode::CCW: return GL_CW;
    }
    TE_NOTREACHED("unknown CullMode '%d'", word(value));
}

uint32_t toGLBlendFunc(const ShaderValue& value) {
    switch (word(value)) {
    case BlendFunc::ZERO: return GL_ZERO;
    case BlendFunc::ONE: return GL_ONE;
    case BlendFunc::SRC_COLOR: return GL_SRC_COLOR;
    case BlendFunc::ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFunc::DST_COLOR: return GL_DST_COLOR;
    case BlendFunc::ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case BlendFunc::SRC_ALPHA: return GL_SRC_ALPHA;
    case BlendFunc::ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFunc::DST_ALPHA: return GL_DST_ALPHA;
    case BlendFunc::ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFunc::SRC_ALPHA_SATURATE: return GL_SRC_ALPHA_SATURATE;
    }
    TE_NOTREACHED("unknown BlendFunc '%d'", word(value));
}

uint32_t toGLTextureAddressFunc(const ShaderValue& value) {
    switch (word(value)) {
    case TextureAddressFunc::REPEAT: return GL_REPEAT;
    case TextureAddressFunc::CLAMP: return GL_CLAMP;
    case TextureAddressFunc::CLAMP_TO_EDGE: return GL_CLAMP_TO_EDGE;
    case TextureAddressFunc::CLAMP_TO_BORDER: return GL_CLAMP_TO_BORDER;
    case TextureAddressFunc::MIRRORED_REPEAT: return GL_MIRRORED_REPEAT;
    case TextureAddressFunc::MIRROR_CLAMP: return GL_MIRROR_CLAMP_EXT;
    case TextureAddressFunc::MIRROR_CLAMP_TO_EDGE: return GL_MIRROR_CLAMP_TO_EDGE_EXT;
    case TextureAddressFunc::MIRROR_CLAMP_TO_BORDER: return GL_MIRROR_CLAMP_TO_BORDER_EXT;
    }
    TE_NOTREACHED("unknown TextureAddressFunc '%d'", word(value));
}

uint32_t toGLTextureMinFilter(const ShaderValue& value) {
    switch (word(value)) {
    case TextureMinFilter::NEAREST: return GL_NEAREST;
    case TextureMinFilter::LINEAR: return GL_LINEAR;
    case TextureMinFilter::NEAREST_MIPMAP_NEAREST: return GL_NEAREST_MIPMAP_NEAREST;
    case TextureMinFilter::NEAREST_MIPMAP_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
    case TextureMinFilter::LINEAR_MIPMAP_NEAREST: return GL_LINEAR_MIPMAP_NEAREST;
    case TextureMinFilter::LINEAR_MIPMAP_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
    }
    TE_NOTREACHED("unknown TextureMinFilter '%d'", word(value));
}

uint32_t toGLTextureMagFilter(const ShaderValue& value) {
    switch (word(value)) {
    case TextureMagFilter::NEAREST: return GL_NEAREST;
    case TextureMagFilter::LINEAR: return GL_LINEAR;
    }
    TE_NOTREACHED("unknown TextureMagFilter '%d'", word(value));
}

uint32_t toGLFillMode(const ShaderValue& value) {
    switch (word(value)) {
    case FillMode::POINT: return GL_POINT;
    case FillMode::WIREFRAME: return GL_LINE;
    case FillMode::SOLID: return GL_FILL;
    case FillMode::RANDOM: return nextRandom() > 0.5f ? GL_LINE : GL_FILL;
    }
    TE_NOTREACHED("unknown FillMode '%d'", word(value));
}

// Every value is mapped first, so that a value outside its table ends the
// process and RANDOM draws its number on every application; the state
// cache then skips the calls whose value is already in force.
void GLVideoDisplay::gd_setRenderState(RenderStateId::t id, const ShaderValue& value) {
    const ShaderValue::Payload& p = payload(value);
    switch (id) {
    case RenderStateId::DEPTH_TEST_ENABLE: mGL.enable(GL_DEPTH_TEST, p.boolean); return;
    case RenderStateId::DEPTH_WRITE_ENABLE: mGL.depthMask(p.boolean); return;
    case RenderStateId::DEPTH_FUNC: mGL.depthFunc(toGLCompareFunc(value)); return;
    case RenderStateId::FILL_MODE: mGL.polygonMode(toGLFillMode(value)); return;
    // Turning culling off leaves the held cull-face and front-face values as they were, so turning
    // it on again only re-sends those that differ.
    case RenderStateId::CULL_MODE: {
        GLenum front = toGLCullMode(value);
        if (front == GL_NONE) {
            mGL.enable(GL_CULL_FACE, false);
        } else {
            mGL.enable(GL_CULL_FACE, true);
            mGL.cullFace(GL_BACK);
            mGL.frontFace(front);
        }
        return;
    }
    case RenderStateId::ALPHA_TEST_ENABLE: mGL.enable(GL_ALPHA_TEST, p.boolean); return;
    // The reference changes alone; the current function is kept, read back from the GL the first
    // time it is not yet held.
    case RenderStateId::ALPHA_REF: mGL.alphaFunc(mGL.currentAlphaFunc(), p.f[0]); return;
    case RenderStateId::ALPHA_FUNC: {
        GLenum func = toGLCompareFunc(value);
        // The function changes alone and the current reference is kept, so ALPHA_FUNC and
        // ALPHA_REF can arrive in either order.
        mGL.alphaFunc(func, mGL.currentAlphaRef());
        return;
    }
    case RenderStateId::ALPHA_BLEND_ENABLE: mGL.enable(GL_BLEND, p.boolean); return;
    case RenderStateId::SRC_BLEND: {
        GLenum src = toGLBlendFunc(value);
        // glBlendFunc takes both factors, so the destination factor in force is passed back
        // unchanged; the cache reads it from the GL once if it is not yet held.
        mGL.blendFunc(src, mGL.currentBlendDst());
        return;
    }
    case RenderStateId::DST_BLEND: {
        GLenum dst = toGLBlendFunc(value);
        mGL.blendFunc(mGL.currentBlendSrc(), dst);
        return;
    }
    // The colour call never draws held-back draws, because merged vertices carry their own copy of
    // the colour.
    case RenderStateId::FF_COLOR: mGL.colour(p.f); return;
    case RenderStateId::POLYGON_SMOOTH: mGL.enable(GL_POLYGON_SMOOTH, p.boolean); return;
    default: break;
    }
    int32_t n = int32_t(id);
    // Every id that fell through the switch above must lie in the sampler block; any other id ends
    // the process.
    if (n < RenderStateId::SAMPLER0_ADDRESS_U || n > RenderStateId::LAST) {
        TE_NOTREACHED("unknown RenderStateId '%d'", n);
    }
    // Six states per stage. For example, n = SAMPLER0_ADDRESS_U + 13 gives stage 2 and state 1.
    int stage = (n - RenderStateId::SAMPLER0_ADDRESS_U) / 6;
    int state = (n - RenderStateId::SAMPLER0_ADDRESS_U) % 6;
    // States for stages beyond the display's texture units are dropped silently.
    if (mTextureUnits <= stage) {
        return;
    }
    // Without 3D texture support, the R wrap mode is not sent.
    if (state == RenderStateId::ADDRESS_W && !mHasTexture3D) {
        return;
    }
    if (mMultitexture) {
        // Texture parameters belong to the texture bound on the active unit, so the stage's unit
        // is selected first; without multitexture the only unit is 0.
        mGL.activeTexture(stage);
    }
    switch (state) {
    case RenderStateId::ADDRESS_U:
        mGL.texParameter(GL_TEXTURE_WRAP_S, GLint(toGLTextureAddressFunc(value)));
        return;
    case RenderStateId::ADDRESS_V:
        mGL.texParameter(GL_TEXTURE_WRAP_T, GLint(toGLTextureAddressFunc(value)));
        return;
    case RenderStateId::ADDRESS_W:
        mGL.texParameter(GL_TEXTURE_WRAP_R, GLint(toGLTextureAddressFunc(value)));
        return;
    // The border colour is held per texture, like the other parameters.
    case RenderStateId::BORDER_COLOR: mGL.texBorderColour(p.f); return;
    case RenderStateId::MIN_FILTER:
        mGL.texParameter(GL_TEXTURE_MIN_FILTER, GLint(toGLTextureMinFilter(value)));
        return;
    case RenderStateId::MAG_FILTER:
        mGL.texParameter(GL_TEXTURE_MAG_FILTER, GLint(toGLTextureMagFilter(value)));
        return;
    }
}

}  // namespace tovak::engine::video::gl_video
