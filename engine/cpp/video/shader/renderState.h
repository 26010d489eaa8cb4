// Render states and render-state sets: which fixed-function settings a pass
// needs, each either a fixed shader value or a shader parameter resolved when
// the set is applied.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/cpp/video/shader/shaderParameter.h"
#include "engine/cpp/video/shader/shaderValue.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::shader {

#define TE_SAMPLER_STATES(n)                                                                              \
    SAMPLER##n##_ADDRESS_U = 14 + 6 * n, SAMPLER##n##_ADDRESS_V = 15 + 6 * n, SAMPLER##n##_ADDRESS_W = 16 + 6 * n, \
    SAMPLER##n##_BORDER_COLOR = 17 + 6 * n, SAMPLER##n##_MIN_FILTER = 18 + 6 * n, SAMPLER##n##_MAG_FILTER = 19 + 6 * n

struct RenderStateId {
    enum t : int32_t {
        DEPTH_TEST_ENABLE = 1,
        DEPTH_WRITE_ENABLE = 2,
        DEPTH_FUNC = 3,
        FILL_MODE = 4,
        CULL_MODE = 5,
        ALPHA_TEST_ENABLE = 6,
        ALPHA_REF = 7,
        ALPHA_FUNC = 8,
        ALPHA_BLEND_ENABLE = 9,
        SRC_BLEND = 10,
        DST_BLEND = 11,
        FF_COLOR = 12,
        POLYGON_SMOOTH = 13,
        TE_SAMPLER_STATES(0),
        TE_SAMPLER_STATES(1),
        TE_SAMPLER_STATES(2),
        TE_SAMPLER_STATES(3),
        TE_SAMPLER_STATES(4),
        TE_SAMPLER_STATES(5),
        TE_SAMPLER_STATES(6),
        TE_SAMPLER_STATES(7),
    };
    // The sampler states of one texture stage, added to samplerBase(stage).
    enum SamplerState : int32_t { ADDRESS_U = 0, ADDRESS_V, ADDRESS_W, BORDER_COLOR, MIN_FILTER, MAG_FILTER };
    static constexpr int32_t FIRST = 1;
    static constexpr int32_t LAST = 61;
    static constexpr int32_t SAMPLER_STAGES = 8;

    static t sampler(int stage, SamplerState state) { return t(14 + 6 * stage + state); }

    // Either name of a sampler id is accepted; toString gives the bracketed
    // form ("SAMPLER[0].ADDRESS_U") for every sampler id.
    static const std::string& toString(t value);
    static t fromString(const std::string& name);
};

#undef TE_SAMPLER_STATES

// The value type an id requires; an id outside 1 to 61 throws
// InvalidArgumentException "unknown RenderState (this shouldn't happen): %d".
ShaderValueType::t getRenderStateType(RenderStateId::t id);

struct RenderStateSet : public SimpleIObject {
    RenderStateSet();
    ~RenderStateSet() override;

    // Both check the type the id requires and replace whatever the id held.
    void setValue(RenderStateId::t id, const ShaderValue& value);
    void setParameter(RenderStateId::t id, const ref<ShaderParameter>& parameter);
    void remove(RenderStateId::t id);
    // Adds the other set's entries; this set's entries of the same kind win,
    // and a parameter wins over a value.
    void merge(const RenderStateSet& other);
    // Values copied, parameters shared.
    ref<RenderStateSet> clone() const;

    std::map<RenderStateId::t, ShaderValue> values;
    std::map<RenderStateId::t, ref<ShaderParameter>> parameters;
};

}  // namespace tovak::engine::video::shader
