// OpenGL values of the render-state enumerations. Each reads the
// enumeration word from the value's payload without looking at its tag; a
// value outside its table ends the process ("unknown CompareFunc '%d'"
// and so on).
#pragma once

#include <cstdint>

#include "engine/cpp/video/shader.h"

namespace tovak::engine::video::gl_video {

uint32_t toGLCompareFunc(const shader::ShaderValue& value);
// GL_NONE for NONE (culling off); CW and CCW give GL_CCW and GL_CW, the
// front face that is kept when back faces are culled.
uint32_t toGLCullMode(const shader::ShaderValue& value);
uint32_t toGLBlendFunc(const shader::ShaderValue& value);
// MIRROR_CLAMP takes the mirror-clamp mode of the same extension as the
// other two mirror-clamp values.
uint32_t toGLTextureAddressFunc(const shader::ShaderValue& value);
uint32_t toGLTextureMinFilter(const shader::ShaderValue& value);
uint32_t toGLTextureMagFilter(const shader::ShaderValue& value);
// RANDOM draws the next number of the shared random generator: GL_LINE
// above 0.5, GL_FILL otherwise.
uint32_t toGLFillMode(const shader::ShaderValue& value);

}  // namespace tovak::engine::video::gl_video
