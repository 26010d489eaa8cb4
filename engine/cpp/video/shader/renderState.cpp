/*
 * Maps render-state ids to names and value types, and keeps per-pass sets of them. One name table
 * holds two names for each sampler id and one for each fixed id. getRenderStateType tells which
 * ShaderValueType an id needs, and the setters check that type before any change. A
 * RenderStateSet's methods keep each id in at most one of its two maps.
 */
#include "engine/cpp/video/shader/renderState.h"

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::shader {

namespace {

// The names are in id order: name i is given id i + 1.
const char* const kFixedNames[] = {
    "DEPTH_TEST_ENABLE", "DEPTH_WRITE_ENABLE", "DEPTH_FUNC", "FILL_MODE",      "CULL_MODE",
    "ALPHA_TEST_ENABLE", "ALPHA_REF",          "ALPHA_FUNC", "ALPHA_BLEND_ENABLE", "SRC_BLEND",
    "DST_BLEND",         "FF_COLOR",           "POLYGON_SMOOTH"};

// These are in SamplerState order, so index k is added to the stage's base 14 + 6 * stage.
const char* const kSamplerStateNames[] = {"ADDRESS_U",    "ADDRESS_V",  "ADDRESS_W",
                                          "BORDER_COLOR", "MIN_FILTER", "MAG_FILTER"};

void fillRenderStateNames(detail::EnumNameTable& t) {
    for (int i = 0; i < int(TE_ARRAY_COUNT(kFixedNames)); ++i) {
        t.add(kFixedNames[i], i + 1);
    }
    for (int n = 0; n < RenderStateId::SAMPLER_STAGES; ++n) {
        // Underscore names first (MAG_FILTER before MIN_FILTER), then the
        // bracketed ones, so that the bracketed names are what toString
        // gives.
        static const int underscoreOrder[] = {0, 1, 2, 3, 5, 4};
        for (int k : underscoreOrder) {
            // For stage 2, MIN_FILTER (k 4) gets id 14 + 12 + 4 = 30, named both
            // SAMPLER2_MIN_FILTER and SAMPLER[2].MIN_FILTER.
            t.add(formatString("SAMPLER%d_%s", n, kSamplerStateNames[k]), 14 + 6 * n + k);
        }
        for (int k = 0; k < 6; ++k) {
            t.add(formatString("SAMPLER[%d].%s", n, kSamplerStateNames[k]), 14 + 6 * n + k);
        }
    }
}

detail::EnumNameTable& renderStateTable() {
    static detail::EnumNameTable table("RenderStateId '%d'", fillRenderStateNames);
    return table;
}
// Forces the table to be built during static initialization rather than at the first lookup.
[[maybe_unused]] detail::EnumNameTable& g_renderStateTable = renderStateTable();

// Throws when given differs from the type that id requires, naming both; otherwise returns the
// required type.
ShaderValueType::t checkedType(RenderStateId::t id, ShaderValueType::t given) {
    ShaderValueType::t required = getRenderStateType(id);
    if (given != required) {
        const std::string& idName = RenderStateId::toString(id);
        throw InvalidArgumentException(formatString("RenderStateId '%s' requires ShaderValueType '%s'",
                                                    idName.c_str(), ShaderValueType::toString(required).c_str()));
    }
    return required;
}

}  // namespace

const std::string& RenderStateId::toString(t value) { return renderStateTable().toString(value); }

RenderStateId::t RenderStateId::fromString(const std::string& name) { return t(renderStateTable().fromString(name)); }

ShaderValueType::t getRenderStateType(RenderStateId::t id) {
    switch (id) {
        case RenderStateId::DEPTH_TEST_ENABLE:
        case RenderStateId::DEPTH_WRITE_ENABLE:
        case RenderStateId::ALPHA_TEST_ENABLE:
        case RenderStateId::ALPHA_BLEND_ENABLE:
        case RenderStateId::POLYGON_SMOOTH:
            return ShaderValueType::boolean;
        case RenderStateId::DEPTH_FUNC:
        case RenderStateId::ALPHA_FUNC:
            return ShaderValueType::compareFunc;
        case RenderStateId::FILL_MODE:
            return ShaderValueType::fillMode;
        case RenderStateId::CULL_MODE:
            return ShaderValueType::cullMode;
        case RenderStateId::ALPHA_REF:
            return ShaderValueType::float1;
        case RenderStateId::SRC_BLEND:
        case RenderStateId::DST_BLEND:
            return ShaderValueType::blendFunc;
        case RenderStateId::FF_COLOR:
            return ShaderValueType::float4;
        default:
            break;
    }
    // Sampler ids repeat in blocks of six from 14, and the remainder is the SamplerState. For id
    // 30, (30 - 14) % 6 = 4, which is MIN_FILTER, giving textureMinFilter. The default case is
    // MAG_FILTER, remainder 5.
    if (id >= 14 && id <= RenderStateId::LAST) {
        switch ((id - 14) % 6) {
            case RenderStateId::ADDRESS_U:
            case RenderStateId::ADDRESS_V:
            case RenderStateId::ADDRESS_W:
                return ShaderValueType::textureAddressFunc;
            case RenderStateId::BORDER_COLOR:
                return ShaderValueType::float4;
            case RenderStateId::MIN_FILTER:
                return ShaderValueType::textureMinFilter;
            default:
                return ShaderValueType::textureMagFilter;
        }
    }
    throw InvalidArgumentException(formatString("unknown RenderState (this shouldn't happen): %d", int(id)));
}

RenderStateSet::RenderStateSet() {}

RenderStateSet::~RenderStateSet() {}

void RenderStateSet::setValue(RenderStateId::t id, const ShaderValue& value) {
    // The type check runs before anything is erased, so a rejected value leaves the set unchanged.
    checkedType(id, value.mType);
    // The id is cleared from both maps, because emplace does not replace an existing entry and an
    // id must not be both a value and a parameter.
    values.erase(id);
    parameters.erase(id);
    values.emplace(id, value);
}

void RenderStateSet::setParameter(RenderStateId::t id, const ref<ShaderParameter>& parameter) {
    if (!parameter) {
        throw NullPointerException();
    }
    checkedType(id, parameter->mValueType);
    values.erase(id);
    parameters.erase(id);
    parameters.emplace(id, parameter);
}

void RenderStateSet::remove(RenderStateId::t id) {
    values.erase(id);
    parameters.erase(id);
}

void RenderStateSet::merge(const RenderStateSet& other) {
    for (const auto& entry : other.values) {
        // insert skips keys already present, so this set's entries of each kind are kept over the
        // other set's.
        values.insert(entry);
    }
    for (const auto& entry : other.parameters) {
        parameters.insert(entry);
    }
    // This runs after both inserts, so a parameter from either set drops a value for the same id.
    // If this set has a value for DEPTH_FUNC and the other a parameter, only the parameter stays.
    for (const auto& entry : parameters) {
        values.erase(entry.first);
    }
}

ref<RenderStateSet> RenderStateSet::clone() const {
    ref<RenderStateSet> s(new RenderStateSet());
    s->values = values;
    s->parameters = parameters;
    return s;
}

}  // namespace tovak::engine::video::shader
