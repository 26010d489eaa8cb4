// Shaders as materials: named lists of rendering passes. Templates are built
// once; drawables work on instances, which share the passes and own their
// pass references and their parameter overrider. Drawables hold shaders
// through an IndirectShader handle.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/cpp/video/shader/renderState.h"
#include "engine/cpp/video/shader/shaderParameter.h"
#include "engine/cpp/video/shader/transformList.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::shader {

// Declared for programmable passes; nothing builds them yet.
struct ShaderConstant : public SimpleIObject {
    ref<ShaderParameter> parameter;
};

struct ShaderCode : public SimpleIObject {
    std::string language;
    std::string entryPoint;
    std::string source;
};

struct Pass : public SimpleIObject {
    Pass();
    ~Pass() override;

    // Shares the render-state set, the transform lists and the parameters.
    ref<Pass> clone() const;
    // As clone, with a render-state set of its own.
    ref<Pass> deepClone() const;

    int32_t priority;
    ref<RenderStateSet> renderStates;
    // "mvp" and "texture0" are used by the display.
    std::map<SpecialValueId::t, ref<TransformList>> transformLists;
    // Texture stage (0 to 7) -> texture2d parameter.
    std::map<int32_t, ref<ShaderParameter>> textures;
    std::vector<ref<ShaderConstant>> vertexConstants;
    ref<ShaderCode> vertexCode;
    std::vector<ref<ShaderConstant>> fragmentConstants;
    ref<ShaderCode> fragmentCode;
};

struct RealShader;

struct PassRef : public SimpleIObject {
    explicit PassRef(RealShader* owner);
    ~PassRef() override;

    ref<PassRef> clone(RealShader* newOwner) const;

    ref<Pass> pass;
    int32_t priority;
    // Not counted: the shader holds its pass references.
    RealShader* owner;
};

struct RealShader : public SimpleIObject {
    explicit RealShader(const std::string& name);
    ~RealShader() override;

    // A new shader named "<name>-<n>" (n counts every instantiation of the
    // run), sharing the passes, with pass references and overrides of its
    // own.
    ref<RealShader> instantiate() const;

    std::string name;
    int32_t priority;
    std::vector<ref<PassRef>> passRefs;
    ref<ShaderParameterOverrider> overrider;
};

struct IndirectShader : public SimpleIObject {
    explicit IndirectShader(const ref<RealShader>& target);
    ~IndirectShader() override;

    // Needs a target: NullPointerException otherwise.
    ref<IndirectShader> instantiate() const;

    ref<RealShader> target;
};

// The number the next instantiation gets.
int32_t getShaderInstanceCounter();

}  // namespace tovak::engine::video::shader
