/*
 * Builds formulas as trees of atoms and evaluates them to floats. Each atom is a constant, a
 * binary op on left and right, a unary op on left, or a special value (time, random, pi). The set
 * methods switch an atom between these kinds and reject an op of the wrong kind. isConstant tells
 * whether a tree's value can change between evaluations, and the evaluateFormula overloads fill a
 * float, vector or matrix with one formula per component. Random values come from one shared
 * generator.
 */
#include "engine/cpp/video/shader/shaderFormula.h"

#include <cmath>

#include "engine/cpp/engine.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak::engine::video::shader {

// Function-local static, so the generator exists on first use, even from other static
// initializers.
RandomGenerator& randomGenerator() {
    static RandomGenerator generator;
    return generator;
}

namespace {
// Builds the generator during static initialisation.
[[maybe_unused]] RandomGenerator& g_randomGenerator = randomGenerator();

// Each check treats one kind of op as a contiguous range of FormulaAtomType values, from its first
// member to its last.
bool isBinary(int op) { return op >= FormulaAtomType::add && op <= FormulaAtomType::div; }
bool isUnary(int op) { return op >= FormulaAtomType::sin && op <= FormulaAtomType::abs; }
bool isSpecial(int op) { return op >= FormulaAtomType::time && op <= FormulaAtomType::pi; }
}  // namespace

// If the generator's value converts to 1.0f or more, the largest float below 1 is returned
// instead, so results stay under 1.
float nextRandom() {
    float f = float(randomGenerator()());
    return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

// Each constructor first makes a constant 0, so the atom is well formed before the setter checks
// op; a wrong op throws from the constructor.
FormulaAtom::FormulaAtom(float c) : type(FormulaAtomType::constant), constant(0.0f) { setConstant(c); }

FormulaAtom::FormulaAtom(FormulaAtomType::t op, const ref<FormulaAtom>& l, const ref<FormulaAtom>& r)
    : type(FormulaAtomType::constant), constant(0.0f) {
    setBinary(op, l, r);
}

FormulaAtom::FormulaAtom(FormulaAtomType::t op, const ref<FormulaAtom>& operand)
    : type(FormulaAtomType::constant), constant(0.0f) {
    setUnary(op, operand);
}

FormulaAtom::FormulaAtom(FormulaAtomType::t op) : type(FormulaAtomType::constant), constant(0.0f) { setSpecial(op); }

void FormulaAtom::setConstant(float c) {
    type = FormulaAtomType::constant;
    constant = c;
    left = nullptr;
    right = nullptr;
}

// The op is checked before any field changes, so a rejected call leaves the atom as it was;
// setUnary and setSpecial do the same.
void FormulaAtom::setBinary(FormulaAtomType::t op, const ref<FormulaAtom>& l, const ref<FormulaAtom>& r) {
    if (!isBinary(op)) {
        throw InvalidArgumentException("op must be a binary op");
    }
    type = op;
    left = l;
    right = r;
}

void FormulaAtom::setUnary(FormulaAtomType::t op, const ref<FormulaAtom>& operand) {
    if (!isUnary(op)) {
        throw InvalidArgumentException("op must be a unary op");
    }
    type = op;
    left = operand;
    right = nullptr;
}

void FormulaAtom::setSpecial(FormulaAtomType::t op) {
    if (!isSpecial(op)) {
        throw InvalidArgumentException("type must be a special value");
    }
    type = op;
    left = nullptr;
    right = nullptr;
}

// pi counts as constant, while time and random never do. An op is constant only when every operand
// is, so sin(pi) is constant and sin(time) is not.
bool FormulaAtom::isConstant() const {
    switch (type) {
        case FormulaAtomType::constant:
        case FormulaAtomType::pi:
            return true;
        case FormulaAtomType::add:
        case FormulaAtomType::sub:
        case FormulaAtomType::mul:
        case FormulaAtomType::div:
            return left->isConstant() && right->isConstant();
        case FormulaAtomType::time:
        case FormulaAtomType::random:
            return false;
        default:
            if (isUnary(type)) {
                return left->isConstant();
            }
            TE_NOTREACHED("unknown FormulaAtomType::t '%d'", int(type));
    }
}

float FormulaAtom::evaluate(const ResolutionContext* context) const {
    switch (type) {
        case FormulaAtomType::constant:
            return constant;
        case FormulaAtomType::add: {
            // The left operand is read into a local first so it is evaluated before the right one,
            // which fixes the order in which random atoms draw numbers.
            float a = left->evaluate(context);
            return a + right->evaluate(context);
        }
        case FormulaAtomType::sub: {
            float a = left->evaluate(context);
            return a - right->evaluate(context);
        }
        case FormulaAtomType::mul: {
            float a = left->evaluate(context);
            return a * right->evaluate(context);
        }
        case FormulaAtomType::div: {
            float a = left->evaluate(context);
            return a / right->evaluate(context);
        }
        case FormulaAtomType::time:
            // Before an engine exists there is no loop time; the clock
            // stands at 0.
            return gEngineInstance ? gEngineInstance->getLastUpdateTime() : 0.0f;
        case FormulaAtomType::random:
            return nextRandom();
        case FormulaAtomType::pi:
            return geom::pi;
        case FormulaAtomType::sin:
            return std::sin(left->evaluate(context));
        case FormulaAtomType::cos:
            return std::cos(left->evaluate(context));
        case FormulaAtomType::tan:
            return std::tan(left->evaluate(context));
        case FormulaAtomType::asin:
            return std::asin(left->evaluate(context));
        case FormulaAtomType::acos:
            return std::acos(left->evaluate(context));
        case FormulaAtomType::atan:
            // atan2 with 1 as the second argument equals the atan of the first.
            return std::atan2(left->evaluate(context), 1.0f);
        case FormulaAtomType::square: {
            float a = left->evaluate(context);
            return a * a;
        }
        case FormulaAtomType::sqrt:
            return std::sqrt(left->evaluate(context));
        case FormulaAtomType::abs: {
            float a = left->evaluate(context);
            return a < 0.0f ? -a : a;
        }
        default:
            TE_NOTREACHED("unknown FormulaAtomType::t '%d'", int(type));
    }
}

bool isConstantFormula(const FormulaVector& fv) {
    // An empty vector counts as constant.
    for (const ref<FormulaAtom>& atom : fv) {
        if (!atom->isConstant()) {
            return false;
        }
    }
    return true;
}

namespace {
void evaluateInto(float* out, size_t n, const FormulaVector& fv, const ResolutionContext* context) {
    // Copies min(fv.size(), n) values, so out is never written past n and any extra formulas are
    // ignored.
    const size_t count = fv.size() < n ? fv.size() : n;
    for (size_t i = 0; i < count; ++i) {
        out[i] = fv[i]->evaluate(context);
    }
}
}  // namespace

void evaluateFormula(float& out, const FormulaVector& fv, const ResolutionContext* context) {
    // The asserted count is the number of components: one for a float, up to sixteen for a matrix.
    TE_ASSERT(1 == fv.size());
    evaluateInto(&out, 1, fv, context);
}

void evaluateFormula(geom::float2& out, const FormulaVector& fv, const ResolutionContext* context) {
    TE_ASSERT(2 == fv.size());
    evaluateInto(out.v, 2, fv, context);
}

void evaluateFormula(geom::float3& out, const FormulaVector& fv, const ResolutionContext* context) {
    TE_ASSERT(3 == fv.size());
    evaluateInto(out.v, 3, fv, context);
}

void evaluateFormula(geom::float4& out, const FormulaVector& fv, const ResolutionContext* context) {
    TE_ASSERT(4 == fv.size());
    evaluateInto(out.v, 4, fv, context);
}

void evaluateFormula(geom::matrix& out, const FormulaVector& fv, const ResolutionContext* context) {
    TE_ASSERT(16 == fv.size());
    evaluateInto(out.v, 16, fv, context);
}

}  // namespace tovak::engine::video::shader
