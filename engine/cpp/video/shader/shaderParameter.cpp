/*
 * Resolves shader parameters to the value they stand for at draw time. mType selects one of five
 * kinds: an empty slot, a stored value, an entry of the context's resolution table, a counted link
 * to another parameter, or a vector of formula atoms; the setters check the declared value type
 * before switching kind. resolveAt replaces the parameter through the context's overrider, then
 * follows references and evaluates formulas into the parameter's own mValue. One depth count
 * covers both overrides and references, so a cycle throws instead of looping. The overrider is a
 * list of overridden/replacement pairs.
 */
#include "engine/cpp/video/shader/shaderParameter.h"

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::shader {

namespace {

// Names map to i + 1, so "mvp" is 1 and "texture7" is 9, matching SpecialValueId; an unknown value
// is reported as, for example, "SpecialValueId::t '12'".
detail::EnumNameTable& specialValueTable() {
    static detail::EnumNameTable table("SpecialValueId::t '%d'", [](detail::EnumNameTable& t) {
        static const char* const names[] = {"mvp",      "texture0", "texture1", "texture2", "texture3",
                                            "texture4", "texture5", "texture6", "texture7"};
        for (int i = 0; i < int(TE_ARRAY_COUNT(names)); ++i) {
            t.add(names[i], i + 1);
        }
    });
    return table;
}
[[maybe_unused]] detail::EnumNameTable& g_specialValueTable = specialValueTable();

// References and overrides are followed at most this deep; deeper means
// they form a cycle.
constexpr int MAX_RESOLUTION_DEPTH = 256;

// Sizes 1 to 4 give a vector of that width and 16 gives a 4x4 matrix; any other size, such as 5 or
// 9, throws KeyException.
ShaderValueType::t formulaType(size_t size) {
    switch (size) {
        case 1:
            return ShaderValueType::float1;
        case 2:
            return ShaderValueType::float2;
        case 3:
            return ShaderValueType::float3;
        case 4:
            return ShaderValueType::float4;
        case 16:
            return ShaderValueType::float4x4;
        default:
            throw KeyException("formula vector is not a proper size");
    }
}

// Compile-time data for each formula size: the value type and parameter kind it gives, the
// size-mismatch message, and the payload member that receives the floats. Only 1, 2, 3, 4 and 16
// are specialised, so another N fails to compile.
template <int N>
struct FormulaTraits;
template <>
struct FormulaTraits<1> {
    static constexpr ShaderValueType::t type = ShaderValueType::float1;
    static constexpr int kind = ShaderParameterType::formula1;
    static constexpr const char* message = "formula vector must have 1 element";
    static void evaluate(ShaderValue::Payload& p, const FormulaVector& fv, const ResolutionContext* c) {
        evaluateFormula(p.f[0], fv, c);
    }
};
template <>
struct FormulaTraits<2> {
    static constexpr ShaderValueType::t type = ShaderValueType::float2;
    static constexpr int kind = ShaderParameterType::formula2;
    static constexpr const char* message = "formula vector must have 2 elements";
    static void evaluate(ShaderValue::Payload& p, const FormulaVector& fv, const ResolutionContext* c) {
        evaluateFormula(p.f2, fv, c);
    }
};
template <>
struct FormulaTraits<3> {
    static constexpr ShaderValueType::t type = ShaderValueType::float3;
    static constexpr int kind = ShaderParameterType::formula3;
    static constexpr const char* message = "formula vector must have 3 elements";
    static void evaluate(ShaderValue::Payload& p, const FormulaVector& fv, const ResolutionContext* c) {
        evaluateFormula(p.f3, fv, c);
    }
};
template <>
struct FormulaTraits<4> {
    static constexpr ShaderValueType::t type = ShaderValueType::float4;
    static constexpr int kind = ShaderParameterType::formula4;
    static constexpr const char* message = "formula vector must have 4 elements";
    static void evaluate(ShaderValue::Payload& p, const FormulaVector& fv, const ResolutionContext* c) {
        evaluateFormula(p.f4, fv, c);
    }
};
template <>
struct FormulaTraits<16> {
    static constexpr ShaderValueType::t type = ShaderValueType::float4x4;
    static constexpr int kind = ShaderParameterType::formula16;
    static constexpr const char* message = "formula vector must have 16 elements";
    static void evaluate(ShaderValue::Payload& p, const FormulaVector& fv, const ResolutionContext* c) {
        evaluateFormula(p.m, fv, c);
    }
};

// Evaluates a formula parameter's atoms into its value and sets the tag.
void evaluateInto(ShaderValue& value, int kind, ShaderValueType::t type, const FormulaVector& fv,
                  const ResolutionContext* context) {
    // Writes straight into the payload rather than through a setter, so the tag is set afterwards;
    // both callers pass a formula kind, and formula16 takes the default branch.
    ShaderValue::Payload& p = *static_cast<ShaderValue::Payload*>(value.data());
    switch (kind) {
        case ShaderParameterType::formula1:
            FormulaTraits<1>::evaluate(p, fv, context);
            break;
        case ShaderParameterType::formula2:
            FormulaTraits<2>::evaluate(p, fv, context);
            break;
        case ShaderParameterType::formula3:
            FormulaTraits<3>::evaluate(p, fv, context);
            break;
        case ShaderParameterType::formula4:
            FormulaTraits<4>::evaluate(p, fv, context);
            break;
        default:
            FormulaTraits<16>::evaluate(p, fv, context);
            break;
    }
    value.mType = type;
}

[[noreturn]] void overrideCycle() {
    throw InvalidStateException("ShaderParameter references or overrides form a cycle");
}

// depth counts every override replacement and every reference followed since the outer resolve
// call, against one limit; for example, A overridden by B, with B referencing C, reaches C at
// depth 2.
const ShaderValue* resolveAt(ShaderParameter* p, const ResolutionContext* context, int depth) {
    if (context && context->overrider) {
        // A replacement that is itself overridden is replaced again, so two parameters overriding
        // each other throw after MAX_RESOLUTION_DEPTH steps.
        while (ShaderParameter* replacement = context->overrider->getOverride(p)) {
            p = replacement;
            if (++depth > MAX_RESOLUTION_DEPTH) {
                overrideCycle();
            }
        }
    }
    switch (p->mType) {
        case ShaderParameterType::noDefault:
            throw InvalidStateException(formatString(
                "this ShaderParameter (ShaderValueType: %s) has no default value, and no entry in the resolution "
                "table",
                ShaderValueType::toString(p->mValueType).c_str()));
        case ShaderParameterType::staticValue:
            return &p->mValue;
        case ShaderParameterType::specialValue:
            if (!context || !context->table) {
                throw InvalidStateException("this ShaderParameter is a special value, but we have no resolution table");
            }
            // The table clamps the index to 0..9; an entry not written since the table was cleared
            // has type none.
            return &(*context->table)[p->mSpecialId];
        case ShaderParameterType::reference:
            if (++depth > MAX_RESOLUTION_DEPTH) {
                overrideCycle();
            }
            // The target goes through the override loop again, so an override also applies where
            // its parameter is reached through a reference.
            return resolveAt(p->mReference.get(), context, depth);
        case ShaderParameterType::formula1:
        case ShaderParameterType::formula2:
        case ShaderParameterType::formula3:
        case ShaderParameterType::formula4:
        case ShaderParameterType::formula16:
            // Re-evaluated on every resolve into this parameter's own mValue, so the contents
            // behind the returned pointer change at the next resolution of the same parameter.
            evaluateInto(p->mValue, p->mType, p->mValueType, p->mFormula, context);
            return &p->mValue;
        default:
            TE_NOTREACHED("Invalid mType: '%d'", int(p->mType));
    }
}

}  // namespace

const std::string& SpecialValueId::toString(t value) { return specialValueTable().toString(value); }

SpecialValueId::t SpecialValueId::fromString(const std::string& name) {
    return t(specialValueTable().fromString(name));
}

ShaderValueType::t getSpecialValueType(SpecialValueId::t id) {
    // An id such as 0 or 10 throws here, which lets the setters and the constructor fail before
    // they change anything.
    if (id < SpecialValueId::mvp || id > SpecialValueId::texture7) {
        throw KeyException(formatString("SpecialValueId '%d'", int(id)));
    }
    return ShaderValueType::float4x4;
}

ShaderParameter::ShaderParameter(ShaderValueType::t type) : ShaderParameter() {
    mType = ShaderParameterType::noDefault;
    mValueType = type;
}

ShaderParameter::ShaderParameter(const ShaderValue& value) : ShaderParameter() {
    mType = ShaderParameterType::staticValue;
    mValueType = value.mType;
    mValue = value;
}

ShaderParameter::ShaderParameter(SpecialValueId::t id) : ShaderParameter() {
    mValueType = getSpecialValueType(id);
    mType = ShaderParameterType::specialValue;
    mSpecialId = id;
}

ShaderParameter::ShaderParameter(const ref<ShaderParameter>& reference) : ShaderParameter() {
    if (!reference) {
        throw NullPointerException();
    }
    mType = ShaderParameterType::reference;
    mValueType = reference->mValueType;
    mReference = reference;
}

ShaderParameter::ShaderParameter(const FormulaVector& formula) : ShaderParameter() {
    // The type is set from the size first, so checkType inside setFormula<N> passes; a size
    // outside 1, 2, 3, 4 and 16 has already thrown in formulaType, which is why the default branch
    // can mean 16.
    mValueType = formulaType(formula.size());
    switch (formula.size()) {
        case 1:
            setFormula<1>(formula);
            break;
        case 2:
            setFormula<2>(formula);
            break;
        case 3:
            setFormula<3>(formula);
            break;
        case 4:
            setFormula<4>(formula);
            break;
        default:
            setFormula<16>(formula);
            break;
    }
}

ShaderParameter::~ShaderParameter() {}

void ShaderParameter::checkType(ShaderValueType::t type) const {
    if (type != mValueType) {
        throw InvalidArgumentException(formatString("expected type '%s', found type '%s'",
                                                    ShaderValueType::toString(mValueType).c_str(),
                                                    ShaderValueType::toString(type).c_str()));
    }
}

void ShaderParameter::setValue(const ShaderValue& value) {
    // Checked before any change, so a mismatch leaves the parameter as it was; a reference or
    // formula stored earlier stays held, but mType no longer selects it.
    checkType(value.mType);
    mValue = value;
    mType = ShaderParameterType::staticValue;
}

void ShaderParameter::setSpecialValue(SpecialValueId::t id) {
    checkType(getSpecialValueType(id));
    mSpecialId = id;
    mType = ShaderParameterType::specialValue;
}

void ShaderParameter::setReference(const ref<ShaderParameter>& reference) {
    if (!reference) {
        throw NullPointerException();
    }
    // No cycle check is made here: a loop of references is caught by the depth limit when it is
    // followed.
    checkType(reference->mValueType);
    mReference = reference;
    mType = ShaderParameterType::reference;
}

template <int N>
void ShaderParameter::setFormula(const FormulaVector& formula) {
    typedef FormulaTraits<N> Traits;
    checkType(Traits::type);
    if (formula.size() != size_t(N)) {
        throw InvalidArgumentException(Traits::message);
    }
    // A constant vector is evaluated once with no context and stored as a static value, so
    // getStaticValue accepts it; for example, the constant atoms 1, 2 and 3 become the static
    // float3 (1, 2, 3).
    if (isConstantFormula(formula)) {
        evaluateInto(mValue, Traits::kind, Traits::type, formula, nullptr);
        mType = ShaderParameterType::staticValue;
    } else {
        // The vector is copied but the atoms are shared through their references, so a later
        // change to an atom changes what this parameter evaluates to.
        mFormula = formula;
        mType = Traits::kind;
    }
}

template void ShaderParameter::setFormula<1>(const FormulaVector&);
template void ShaderParameter::setFormula<2>(const FormulaVector&);
template void ShaderParameter::setFormula<3>(const FormulaVector&);
template void ShaderParameter::setFormula<4>(const FormulaVector&);
template void ShaderParameter::setFormula<16>(const FormulaVector&);

// Follows references only, since overrides need a context; the depth check at each reference turns
// a looping chain into InvalidStateException.
bool ShaderParameter::endsAtStaticValue() const {
    const ShaderParameter* p = this;
    for (int depth = 0;; ++depth) {
        switch (p->mType) {
            case ShaderParameterType::staticValue:
                return true;
            case ShaderParameterType::reference:
                if (depth > MAX_RESOLUTION_DEPTH) {
                    overrideCycle();
                }
                p = p->mReference.get();
                continue;
            case ShaderParameterType::noDefault:
            case ShaderParameterType::specialValue:
            case ShaderParameterType::formula1:
            case ShaderParameterType::formula2:
            case ShaderParameterType::formula3:
            case ShaderParameterType::formula4:
            case ShaderParameterType::formula16:
                return false;
            default:
                TE_NOTREACHED("Invalid mType: '%d'", int(p->mType));
        }
    }
}

// Same walk as endsAtStaticValue, but each dead end throws with the reason the chain has no static
// value.
const ShaderValue& ShaderParameter::followToStaticValue() const {
    const ShaderParameter* p = this;
    for (int depth = 0;; ++depth) {
        switch (p->mType) {
            case ShaderParameterType::staticValue:
                return p->mValue;
            case ShaderParameterType::reference:
                if (depth > MAX_RESOLUTION_DEPTH) {
                    overrideCycle();
                }
                p = p->mReference.get();
                continue;
            case ShaderParameterType::noDefault:
                throw InvalidStateException("this ShaderParameter has no default value");
            case ShaderParameterType::specialValue:
                throw InvalidStateException("this ShaderParameter is a special value, not a static value");
            case ShaderParameterType::formula1:
            case ShaderParameterType::formula2:
            case ShaderParameterType::formula3:
            case ShaderParameterType::formula4:
            case ShaderParameterType::formula16:
                throw InvalidStateException("this ShaderParameter is a dynamic formula, not a static value");
            default:
                TE_NOTREACHED("Invalid mType: '%d'", int(p->mType));
        }
    }
}

const ShaderValue* ShaderParameter::resolve(const ResolutionContext* context) { return resolveAt(this, context, 0); }

// Shallow: the clone shares the referenced parameter and the formula atoms, while mValue is copied
// by ShaderValue's assignment.
ref<ShaderParameter> ShaderParameter::clone() const {
    ref<ShaderParameter> p(new ShaderParameter());
    p->mType = mType;
    p->mValueType = mValueType;
    p->mSpecialId = mSpecialId;
    p->mValue = mValue;
    p->mReference = mReference;
    p->mFormula = mFormula;
    return p;
}

ShaderParameterOverrider::ShaderParameterOverrider() {}

ShaderParameterOverrider::~ShaderParameterOverrider() {}

void ShaderParameterOverrider::addOrRemoveOverride(const ref<ShaderParameter>& overridden,
                                                   const ref<ShaderParameter>& replacement) {
    // setOverride comes here only when find found no entry or the replacement is null, so
    // appending without a search keeps one entry per overridden parameter.
    if (!overridden) {
        throw NullPointerException();
    }
    if (!replacement) {
        removeOverride(overridden);
        return;
    }
    mOverrides.push_back(Entry{overridden, replacement});
}

void ShaderParameterOverrider::removeOverride(const ref<ShaderParameter>& overridden) {
    // Erases the first match and keeps the others in order; an absent parameter is ignored.
    for (auto it = mOverrides.begin(); it != mOverrides.end(); ++it) {
        if (it->overridden == overridden) {
            mOverrides.erase(it);
            return;
        }
    }
}

// The clone has its own list but shares the parameters in it: adding or removing entries on one
// leaves the other unchanged.
ref<ShaderParameterOverrider> ShaderParameterOverrider::clone() const {
    ref<ShaderParameterOverrider> o(new ShaderParameterOverrider());
    o->mOverrides = mOverrides;
    return o;
}

}  // namespace tovak::engine::video::shader
