// Shader parameters: typed inputs of the shader model whose value comes from
// nowhere yet (a slot to override), a static value, a special value the
// display publishes per drawable, another parameter, or a formula vector.
// Overriders map template parameters to a drawable's own parameters.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/cpp/video/shader/shaderFormula.h"
#include "engine/cpp/video/shader/shaderValue.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::shader {

// The per-drawable values the display publishes; all of type float4x4.
struct SpecialValueId {
    enum t : int32_t {
        mvp = 1,
        texture0 = 2,
        texture1 = 3,
        texture2 = 4,
        texture3 = 5,
        texture4 = 6,
        texture5 = 7,
        texture6 = 8,
        texture7 = 9,
    };
    static const std::string& toString(t value);
    static t fromString(const std::string& name);
};

// float4x4 for the ids 1 to 9; otherwise KeyException "SpecialValueId '%d'".
ShaderValueType::t getSpecialValueType(SpecialValueId::t id);

constexpr int RESOLUTION_TABLE_SIZE = 10;

// The special values of one drawable and pass, indexed by SpecialValueId
// (index 0 is not used).
struct ResolutionTable {
    ResolutionTable() { clear(); }
    void clear() {
        for (ShaderValue& v : values) {
            v.clear();
        }
    }
    ShaderValue& operator[](int id) { return values[clampId(id)]; }
    const ShaderValue& operator[](int id) const { return values[clampId(id)]; }

    ShaderValue values[RESOLUTION_TABLE_SIZE];

private:
    static int clampId(int id) { return id < 0 ? 0 : id >= RESOLUTION_TABLE_SIZE ? RESOLUTION_TABLE_SIZE - 1 : id; }
};

class ShaderParameterOverrider;

// What a resolution needs besides the parameter; neither pointer counted.
struct ResolutionContext {
    ShaderParameterOverrider* overrider = nullptr;
    ResolutionTable* table = nullptr;
};

struct ShaderParameterType {
    enum t : int32_t {
        noDefault = 0,
        staticValue = 1,
        specialValue = 2,
        reference = 3,
        formula1 = 4,
        formula2 = 5,
        formula3 = 6,
        formula4 = 7,
        formula16 = 8,
    };
};

class ShaderParameter : public SimpleIObject {
public:
    // A typed slot without a value, which an override must replace.
    explicit ShaderParameter(ShaderValueType::t type);
    explicit ShaderParameter(const ShaderValue& value);
    explicit ShaderParameter(SpecialValueId::t id);
    explicit ShaderParameter(const ref<ShaderParameter>& reference);
    // The type follows from the size (1, 2, 3, 4 or 16); any other size
    // throws KeyException "formula vector is not a proper size".
    explicit ShaderParameter(const FormulaVector& formula);
    ~ShaderParameter() override;

    // InvalidArgumentException "expected type '%s', found type '%s'" (the
    // declared type, then type) when they differ.
    void checkType(ShaderValueType::t type) const;

    void setValue(const ShaderValue& value);
    // setValue(ShaderValue(value)) written in place: a picture's turn, scale
    // and shift change every frame.
    void setFloat3(const geom::float3& value) {
        if (mValueType != ShaderValueType::float3) {
            checkType(ShaderValueType::float3);
        }
        mValue.setFloat3(value);
        mType = ShaderParameterType::staticValue;
    }
    void setSpecialValue(SpecialValueId::t id);
    void setReference(const ref<ShaderParameter>& reference);
    // N is 1, 2, 3, 4 or 16. A vector of constant atoms is evaluated once
    // and makes the parameter static.
    template <int N>
    void setFormula(const FormulaVector& formula);

    // Both follow references to the parameter they end at.
    bool isStaticValue() const { return mType == ShaderParameterType::staticValue || endsAtStaticValue(); }
    const ShaderValue& getStaticValue() const {
        return mType == ShaderParameterType::staticValue ? mValue : followToStaticValue();
    }

    // The value the parameter stands for now, after following the context's
    // overrides. The pointer is valid until this parameter (or the one it
    // resolved to) is resolved again, changed or destroyed, or the table is
    // refilled.
    const ShaderValue* resolve(const ResolutionContext* context);

    ref<ShaderParameter> clone() const;

    ShaderValueType::t getValueType() const { return mValueType; }

    int32_t mType;
    ShaderValueType::t mValueType;
    SpecialValueId::t mSpecialId;
    ShaderValue mValue;
    ref<ShaderParameter> mReference;
    FormulaVector mFormula;

private:
    bool endsAtStaticValue() const;
    const ShaderValue& followToStaticValue() const;

    ShaderParameter() : mType(0), mValueType(ShaderValueType::none), mSpecialId(SpecialValueId::mvp) {}
};

extern template void ShaderParameter::setFormula<1>(const FormulaVector&);
extern template void ShaderParameter::setFormula<2>(const FormulaVector&);
extern template void ShaderParameter::setFormula<3>(const FormulaVector&);
extern template void ShaderParameter::setFormula<4>(const FormulaVector&);
extern template void ShaderParameter::setFormula<16>(const FormulaVector&);

class ShaderParameterOverrider : public SimpleIObject {
public:
    ShaderParameterOverrider();
    ~ShaderParameterOverrider() override;

    // A null replacement removes the entry. The types are not compared.
    // Pieces that share a shader set its overrides in turn every frame: an
    // existing entry only changes its replacement, and only when it differs
    // (inline, as every picture sets its overrides each frame).
    void setOverride(const ref<ShaderParameter>& overridden, const ref<ShaderParameter>& replacement) {
        // No entry has a null parameter: a null one goes on to the checks.
        Entry* e = replacement ? find(overridden.get()) : nullptr;
        if (e) {
            if (e->replacement != replacement) {
                e->replacement = replacement;
            }
            return;
        }
        addOrRemoveOverride(overridden, replacement);
    }
    void removeOverride(const ref<ShaderParameter>& overridden);
    // The replacement, or null.
    ShaderParameter* getOverride(const ShaderParameter* parameter) const {
        const Entry* e = find(parameter);
        return e ? e->replacement.get() : nullptr;
    }
    size_t size() const { return mOverrides.size(); }

    ref<ShaderParameterOverrider> clone() const;

private:
    // setOverride without an entry to change: the checks, a new entry or a
    // removal.
    void addOrRemoveOverride(const ref<ShaderParameter>& overridden, const ref<ShaderParameter>& replacement);

    // A drawable overrides a handful of template parameters: the entries
    // stand in a short list, searched by the overridden parameter's address.
    struct Entry {
        ref<ShaderParameter> overridden;
        ref<ShaderParameter> replacement;
    };
    const Entry* find(const ShaderParameter* parameter) const {
        for (const Entry& e : mOverrides) {
            if (e.overridden.get() == parameter) {
                return &e;
            }
        }
        return nullptr;
    }
    Entry* find(const ShaderParameter* parameter) {
        return const_cast<Entry*>(static_cast<const ShaderParameterOverrider*>(this)->find(parameter));
    }

    std::vector<Entry> mOverrides;
};

}  // namespace tovak::engine::video::shader
