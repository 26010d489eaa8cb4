/*
 * Turns a list of translate, scale and rotate entries into one matrix. Each entry's float3
 * parameter is resolved against the caller's context, and the first three floats of the result
 * become that step's amounts. setParameter checks the declared type when the parameter is set,
 * setEntries drops the cached flag, and getMatrix returns the stored matrix while the flag is set
 * and recomputes it otherwise.
 */
#include "engine/cpp/video/shader/transformList.h"

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak::engine::video::shader {

TransformEntry::TransformEntry() : type(TransformEntryType::translate) {}

TransformEntry::~TransformEntry() {}

void TransformEntry::setParameter(const ref<ShaderParameter>& p) {
    // A null parameter is rejected with the same exception as a parameter of another type.
    if (!p || p->mValueType != ShaderValueType::float3) {
        throw InvalidArgumentException("TransformEntry parameter must be a float3");
    }
    parameter = p;
}

TransformList::TransformList() : cached(false) { cachedMatrix.setIdentity(); }

TransformList::~TransformList() {}

void TransformList::setEntries(const std::vector<ref<TransformEntry>>& e) {
    entries = e;
    // New entries make any stored matrix stale.
    cached = false;
}

void TransformList::getMatrix(geom::matrix& out, const ResolutionContext* context) {
    if (cached) {
        out = cachedMatrix;
    } else {
        computeMatrix(out, context);
    }
}

void TransformList::computeMatrix(geom::matrix& out, const ResolutionContext* context) {
    // Each step multiplies onto the right. Translate (1,0,0) followed by scale (2,2,2) gives T x
    // S, so a point is scaled before it is moved.
    out.setIdentity();
    for (const ref<TransformEntry>& entry : entries) {
        // A null entry or an entry with no parameter stops the whole computation.
        if (!entry || !entry->parameter) {
            throw InvalidStateException("TransformList holds an entry without a parameter");
        }
        const ShaderValue* value = entry->parameter->resolve(context);
        // The first three floats of whatever the parameter resolved to (an
        // override may have another type).
        const float* f = static_cast<const float*>(value->data());
        geom::float3 amount{{f[0], f[1], f[2]}};
        geom::matrix step;
        switch (entry->type) {
            case TransformEntryType::translate:
                step.setTranslation(amount);
                break;
            case TransformEntryType::scale:
                step.setScale(amount);
                break;
            case TransformEntryType::rotate:
                step.setRotation(amount[0], amount[1], amount[2]);
                break;
            default:
                TE_NOTREACHED("Invalid TransformEntryType::t '%d'", int(entry->type));
        }
        out.multiply(out, step);
    }
}

}  // namespace tovak::engine::video::shader
