/*
 * Copies shaders and passes at different depths. A Pass clone shares what it points to, and a deep
 * clone also gets its own render-state set. Instantiating a RealShader makes a newly named shader
 * whose pass references are new objects pointing back at it but sharing the template's passes. One
 * file-wide counter numbers the instances.
 */
#include "engine/cpp/video/shader.h"

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::shader {

namespace {
// Counts every RealShader::instantiate call of the run; it starts at 0 and only goes up.
int32_t g_instanceCounter = 0;
}  // namespace

int32_t getShaderInstanceCounter() { return g_instanceCounter; }

Pass::Pass() : priority(0) {}

Pass::~Pass() {}

ref<Pass> Pass::clone() const {
    ref<Pass> p(new Pass());
    p->priority = priority;
    p->renderStates = renderStates;
    p->transformLists = transformLists;
    p->textures = textures;
    p->vertexConstants = vertexConstants;
    p->vertexCode = vertexCode;
    p->fragmentConstants = fragmentConstants;
    p->fragmentCode = fragmentCode;
    return p;
}

ref<Pass> Pass::deepClone() const {
    ref<Pass> p = clone();
    if (renderStates) {
        p->renderStates = renderStates->clone();
    }
    return p;
}

PassRef::PassRef(RealShader* o) : priority(0), owner(o) {}

PassRef::~PassRef() {}

ref<PassRef> PassRef::clone(RealShader* newOwner) const {
    ref<PassRef> r(new PassRef(newOwner));
    r->pass = pass;
    r->priority = priority;
    return r;
}

RealShader::RealShader(const std::string& n) : name(n), priority(0), overrider(new ShaderParameterOverrider()) {}

RealShader::~RealShader() {}

ref<RealShader> RealShader::instantiate() const {
    // Post-increment: the first instance made from a template named water is water-0, and the next
    // instance of any template gets 1.
    const int32_t n = g_instanceCounter++;
    ref<RealShader> s(new RealShader(formatString("%s-%d", name.c_str(), int(n))));
    s->priority = priority;
    for (const ref<PassRef>& r : passRefs) {
        // Each reference is cloned with the new shader as its owner, so no owner points back at
        // the template.
        s->passRefs.push_back(r->clone(s.get()));
    }
    // A template without an overrider still gives its instance a newly constructed one.
    s->overrider = overrider ? overrider->clone() : ref<ShaderParameterOverrider>(new ShaderParameterOverrider());
    return s;
}

IndirectShader::IndirectShader(const ref<RealShader>& t) : target(t) {}

IndirectShader::~IndirectShader() {}

ref<IndirectShader> IndirectShader::instantiate() const {
    if (!target) {
        throw NullPointerException();
    }
    return ref<IndirectShader>(new IndirectShader(target->instantiate()));
}

}  // namespace tovak::engine::video::shader
