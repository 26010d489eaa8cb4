#include "engine/cpp/video/gl_video/gl_render_state.h"

#include <GL/glew.h>

#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "engine/cpp/video/shader/shaderFormula.h"
#include "tlib0/cpp/log.h"

namespace tovak::engine::video::gl_video {

using namespace shader;

namespace {
const ShaderValue::Payload& payload(const ShaderValue& value) {
    return *static_cast<const ShaderValue::Payload*>(value.data());
}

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

namespace {
void enable(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}
}  // namespace

void GLVideoDisplay::gd_setRenderState(RenderStateId::t id, const ShaderValue& value) {
    const ShaderValue::Payload& p = payload(value);
    switch (id) {
    case RenderStateId::DEPTH_TEST_ENABLE: enable(GL_DEPTH_TEST, p.boolean); return;
    case RenderStateId::DEPTH_WRITE_ENABLE: glDepthMask(p.boolean ? GL_TRUE : GL_FALSE); return;
    case RenderStateId::DEPTH_FUNC: glDepthFunc(toGLCompareFunc(value)); return;
    case RenderStateId::FILL_MODE: glPolygonMode(GL_FRONT_AND_BACK, toGLFillMode(value)); return;
    case RenderStateId::CULL_MODE: {
        GLenum front = toGLCullMode(value);
        if (front == GL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(front);
        }
        return;
    }
    case RenderStateId::ALPHA_TEST_ENABLE: enable(GL_ALPHA_TEST, p.boolean); return;
    case RenderStateId::ALPHA_REF: {
        GLint func = GL_ALWAYS;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
        glAlphaFunc(GLenum(func), p.f[0]);
        return;
    }
    case RenderStateId::ALPHA_FUNC: {
        GLfloat ref = 0.0f;
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        glAlphaFunc(toGLCompareFunc(value), ref);
        return;
    }
    case RenderStateId::ALPHA_BLEND_ENABLE: enable(GL_BLEND, p.boolean); return;
    case RenderStateId::SRC_BLEND: {
        GLint dst = GL_ZERO;
        glGetIntegerv(GL_BLEND_DST, &dst);
        glBlendFunc(toGLBlendFunc(value), GLenum(dst));
        return;
    }
    case RenderStateId::DST_BLEND: {
        GLint src = GL_ONE;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glBlendFunc(GLenum(src), toGLBlendFunc(value));
        return;
    }
    case RenderStateId::FF_COLOR: glColor4fv(p.f); return;
    case RenderStateId::POLYGON_SMOOTH: enable(GL_POLYGON_SMOOTH, p.boolean); return;
    default: break;
    }
    int32_t n = int32_t(id);
    if (n < RenderStateId::SAMPLER0_ADDRESS_U || n > RenderStateId::LAST) {
        TE_NOTREACHED("unknown RenderStateId '%d'", n);
    }
    int stage = (n - RenderStateId::SAMPLER0_ADDRESS_U) / 6;
    int state = (n - RenderStateId::SAMPLER0_ADDRESS_U) % 6;
    if (mTextureUnits <= stage) {
        return;
    }
    if (state == RenderStateId::ADDRESS_W && !mHasTexture3D) {
        return;
    }
    if (mMultitexture) {
        glActiveTextureARB(GL_TEXTURE0_ARB + stage);
    }
    switch (state) {
    case RenderStateId::ADDRESS_U:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(toGLTextureAddressFunc(value)));
        return;
    case RenderStateId::ADDRESS_V:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(toGLTextureAddressFunc(value)));
        return;
    case RenderStateId::ADDRESS_W:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GLint(toGLTextureAddressFunc(value)));
        return;
    case RenderStateId::BORDER_COLOR: glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, p.f); return;
    case RenderStateId::MIN_FILTER:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(toGLTextureMinFilter(value)));
        return;
    case RenderStateId::MAG_FILTER:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(toGLTextureMagFilter(value)));
        return;
    }
}

}  // namespace tovak::engine::video::gl_video
