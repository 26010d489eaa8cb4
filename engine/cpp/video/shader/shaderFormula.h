// Formula atoms: small expression trees over floats (constants, arithmetic,
// the engine time, random numbers, pi, one-operand functions) that shader
// parameters evaluate at every resolution.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/random/lagged_fibonacci.hpp>

#include "engine/cpp/geom/matrix.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::shader {

struct ResolutionContext;

// The process-wide random generator: Boost's lagged Fibonacci generator
// (48 bits, lags 607 and 273, that is boost::lagged_fibonacci607),
// default-seeded (331) during static initialisation and never reseeded. The
// "random" atom and the display's random fill mode both draw from it; main
// thread only. It runs on doubles: Boost's float instantiation with 48 bits
// computes its seeds with a 2^16 divisor and yields numbers far above 1.
typedef boost::random::lagged_fibonacci_01_engine<double, 48, 607, 273> RandomGenerator;
RandomGenerator& randomGenerator();
// The next number of the generator as a float, in [0, 1) (a draw that
// rounds up to 1 in float precision gives the largest float below 1).
float nextRandom();

struct FormulaAtomType {
    enum t : int32_t {
        constant = 0,
        add = 1,
        sub = 2,
        mul = 3,
        div = 4,
        time = 5,
        random = 6,
        pi = 7,
        sin = 8,
        cos = 9,
        tan = 10,
        asin = 11,
        acos = 12,
        atan = 13,
        square = 14,
        sqrt = 15,
        abs = 16,
    };
};

struct FormulaAtom : public SimpleIObject {
    explicit FormulaAtom(float c);
    FormulaAtom(FormulaAtomType::t op, const ref<FormulaAtom>& left, const ref<FormulaAtom>& right);
    FormulaAtom(FormulaAtomType::t op, const ref<FormulaAtom>& operand);
    explicit FormulaAtom(FormulaAtomType::t op);

    void setConstant(float c);
    // op must be add, sub, mul or div: otherwise InvalidArgumentException
    // "op must be a binary op".
    void setBinary(FormulaAtomType::t op, const ref<FormulaAtom>& left, const ref<FormulaAtom>& right);
    // op must be one of the nine functions (sin .. abs).
    void setUnary(FormulaAtomType::t op, const ref<FormulaAtom>& operand);
    // op must be time, random or pi: otherwise InvalidArgumentException
    // "type must be a special value".
    void setSpecial(FormulaAtomType::t op);

    // True when the value cannot change between evaluations.
    bool isConstant() const;
    // The context is handed down the tree; no atom reads it.
    float evaluate(const ResolutionContext* context) const;

    FormulaAtomType::t type;
    ref<FormulaAtom> left;
    ref<FormulaAtom> right;
    float constant;
};

typedef std::vector<ref<FormulaAtom>> FormulaVector;

bool isConstantFormula(const FormulaVector& fv);

// Atom i goes to element i; a matrix is filled in storage order (row i / 4,
// column i % 4). A vector of the wrong size is reported; only the atoms
// that both have are evaluated.
void evaluateFormula(float& out, const FormulaVector& fv, const ResolutionContext* context);
void evaluateFormula(geom::float2& out, const FormulaVector& fv, const ResolutionContext* context);
void evaluateFormula(geom::float3& out, const FormulaVector& fv, const ResolutionContext* context);
void evaluateFormula(geom::float4& out, const FormulaVector& fv, const ResolutionContext* context);
void evaluateFormula(geom::matrix& out, const FormulaVector& fv, const ResolutionContext* context);

}  // namespace tovak::engine::video::shader
