// Transform lists: ordered translate, scale and rotate steps whose amounts are
// float3 shader parameters, multiplied into one matrix at every use.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/shader/shaderParameter.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::shader {

struct TransformEntryType {
    enum t : int32_t { translate = 0, scale = 1, rotate = 2 };
};

struct TransformEntry : public SimpleIObject {
    TransformEntry();
    ~TransformEntry() override;

    // The parameter must be declared float3: otherwise
    // InvalidArgumentException "TransformEntry parameter must be a float3".
    void setParameter(const ref<ShaderParameter>& p);

    TransformEntryType::t type;
    ref<ShaderParameter> parameter;
};

struct TransformList : public SimpleIObject {
    TransformList();
    ~TransformList() override;

    void setEntries(const std::vector<ref<TransformEntry>>& e);
    // E0 x E1 x ... x En-1: the last entry applies to a point first.
    void getMatrix(geom::matrix& out, const ResolutionContext* context);
    void computeMatrix(geom::matrix& out, const ResolutionContext* context);

    std::vector<ref<TransformEntry>> entries;
    geom::matrix cachedMatrix;
    bool cached;
};

}  // namespace tovak::engine::video::shader
