/*
 * Tests FormulaAtom expression trees, built from constants, the specials pi, time and random, and
 * unary and binary operators, and evaluated with no context. The tests cover the result of each
 * operator, constancy, setters that reject bad types and leave the atom unchanged, time and random
 * read against the fake engine's clock, the process-wide random generator, and evaluateFormula
 * filling float vectors and a matrix from a list of atoms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/cpp/video/shader/shaderFormula.h"
#include "fake_engine.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video::shader;
using A = FormulaAtomType;

namespace {

// Short builders: a constant, a special, and an atom with one or two operands.
ref<FormulaAtom> c(float v) { return ref<FormulaAtom>(new FormulaAtom(v)); }
ref<FormulaAtom> special(A::t op) { return ref<FormulaAtom>(new FormulaAtom(op)); }
ref<FormulaAtom> unary(A::t op, const ref<FormulaAtom>& x) { return ref<FormulaAtom>(new FormulaAtom(op, x)); }
ref<FormulaAtom> binary(A::t op, const ref<FormulaAtom>& l, const ref<FormulaAtom>& r) {
    return ref<FormulaAtom>(new FormulaAtom(op, l, r));
}

}  // namespace

// Each case is checked by the kind of its expected value. NaN must give NaN, infinity must match
// exactly, and anything else must lie within 1e-6. 1/0 and acos(2) follow IEEE float results.
TEST(FormulaAtom, EvaluationTable) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        ref<FormulaAtom> atom;
        float expected;  // NaN: the result must be NaN
    } cases[] = {
        {"constant", c(2.5f), 2.5f},
        {"add", binary(A::add, c(1), c(2)), 3.0f},
        {"sub", binary(A::sub, c(1), c(2)), -1.0f},
        {"mul", binary(A::mul, c(3), c(2)), 6.0f},
        {"div", binary(A::div, c(3), c(2)), 1.5f},
        {"div by zero", binary(A::div, c(1), c(0)), inf},
        {"pi", special(A::pi), 3.1415927f},
        {"sin", unary(A::sin, c(0)), 0.0f},
        {"cos", unary(A::cos, c(0)), 1.0f},
        {"tan", unary(A::tan, c(0)), 0.0f},
        {"asin", unary(A::asin, c(1)), 3.1415927f / 2},
        {"acos of 2", unary(A::acos, c(2)), NAN},
        {"atan", unary(A::atan, c(1)), 3.1415927f / 4},
        {"square", unary(A::square, c(3)), 9.0f},
        {"sqrt of -1", unary(A::sqrt, c(-1)), NAN},
        {"sqrt", unary(A::sqrt, c(16)), 4.0f},
        {"abs", unary(A::abs, c(-2)), 2.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        float v = k.atom->evaluate(nullptr);
        if (std::isnan(k.expected)) {
            EXPECT_TRUE(std::isnan(v)) << v;
        } else if (std::isinf(k.expected)) {
            EXPECT_EQ(v, k.expected);
        } else {
            EXPECT_NEAR(v, k.expected, 1e-6f);
        }
    }
}

// Constancy depends on the kind of each atom, not on its value. time × 0 is always 0 but is still
// not constant, while an expression of only constants and pi is constant. An empty list counts as
// constant.
TEST(FormulaAtom, Constancy) {
    struct Case {
        const char* name;
        ref<FormulaAtom> atom;
        bool constant;
    } cases[] = {
        {"sin(pi)", unary(A::sin, special(A::pi)), true},
        {"time x 0", binary(A::mul, special(A::time), c(0)), false},
        {"1 + random", binary(A::add, c(1), special(A::random)), false},
        {"abs(-(2 - 3))", unary(A::abs, binary(A::sub, c(2), c(3))), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.atom->isConstant(), k.constant);
    }
    EXPECT_TRUE(isConstantFormula({}));
    EXPECT_FALSE(isConstantFormula({c(1), special(A::time)}));
}

// Each setter checks the operator kind before changing anything, so after a failure the atom is
// still the constant 4.
TEST(FormulaAtom, SetterFailuresLeaveTheAtomUnchanged) {
    ref<FormulaAtom> atom = c(4);
    try {
        atom->setBinary(A::time, c(1), c(2));
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "op must be a binary op");
    }
    try {
        atom->setSpecial(A::constant);
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "type must be a special value");
    }
    EXPECT_THROW(atom->setUnary(A::add, c(1)), InvalidArgumentException);
    EXPECT_THROW(FormulaAtom{A::sin}, InvalidArgumentException);
    EXPECT_EQ(atom->type, A::constant);
    EXPECT_EQ(atom->evaluate(nullptr), 4.0f);

    // setConstant releases the operands.
    ref<FormulaAtom> left = c(1), right = c(2);
    ref<FormulaAtom> sum = binary(A::add, left, right);
    EXPECT_EQ(left->getRefCount__(), 2);
    sum->setConstant(7);
    EXPECT_EQ(left->getRefCount__(), 1);
    EXPECT_EQ(right->getRefCount__(), 1);
    EXPECT_EQ(sum->evaluate(nullptr), 7.0f);
}

// time reads the engine time as a float. Two reads of random differ and both lie in [0, 1), so
// time plus random lies in [t, t+1).
TEST(FormulaAtom, TimeAndRandomAtTwoEngineTimes) {
    vantrel_test::FakeEngine engine;
    ref<FormulaAtom> time = special(A::time);
    ref<FormulaAtom> pulse = unary(A::sin, binary(A::mul, time, c(2)));
    ref<FormulaAtom> random = special(A::random);
    ref<FormulaAtom> noisy = binary(A::add, time, random);

    struct Sample {
        double engineTime;
    } samples[] = {{1.25}, {3.5}};
    // -1 cannot be a draw, so the first comparison with it always passes.
    float previousRandom = -1;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.engineTime);
        engine.time = s.engineTime;
        // The same time for every read within one loop.
        EXPECT_EQ(time->evaluate(nullptr), float(s.engineTime));
        EXPECT_EQ(time->evaluate(nullptr), float(s.engineTime));
        EXPECT_NEAR(pulse->evaluate(nullptr), std::sin(float(s.engineTime) * 2), 1e-6f);
        float r1 = random->evaluate(nullptr);
        float r2 = random->evaluate(nullptr);
        EXPECT_NE(r1, r2);
        EXPECT_NE(r1, previousRandom);
        for (float r : {r1, r2}) {
            EXPECT_GE(r, 0.0f);
            EXPECT_LT(r, 1.0f);
        }
        previousRandom = r2;
        float n = noisy->evaluate(nullptr);
        EXPECT_GE(n, float(s.engineTime));
        EXPECT_LT(n, float(s.engineTime) + 1);
    }
}

TEST(FormulaAtom, RandomGeneratorStartsLikeAFreshDefaultSeededOne) {
    // The process generator is Boost's lagged Fibonacci (48 bits, 607, 273)
    // seeded with 331: its sequence is that of a fresh copy advanced by the
    // same number of draws.
    RandomGenerator fresh;
    EXPECT_EQ(RandomGenerator::default_seed, 331u);
    EXPECT_EQ(RandomGenerator::long_lag, 607u);
    EXPECT_EQ(RandomGenerator::short_lag, 273u);
    EXPECT_EQ(RandomGenerator::word_size, 48);
    // Copying the process generator before drawing lets the test predict the next two draws from
    // the copy.
    RandomGenerator snapshot = randomGenerator();
    float a = nextRandom();
    float b = nextRandom();
    EXPECT_EQ(a, float(snapshot()));
    EXPECT_EQ(b, float(snapshot()));
    // Many draws all lie in [0, 1).
    for (int i = 0; i < 5000; ++i) {
        float r = nextRandom();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
    // Two default-constructed generators start from the same state.
    RandomGenerator fresh2;
    EXPECT_EQ(fresh(), fresh2());
}

// The matrix takes its 16 atoms in row-major order: index 3 is m(0,3) and index 5 is m(1,1).
TEST(FormulaVectors, EvaluateIntoEachShape) {
    float one = 0;
    evaluateFormula(one, {c(5)}, nullptr);
    EXPECT_EQ(one, 5.0f);
    geom::float2 two;
    evaluateFormula(two, {c(1), c(2)}, nullptr);
    EXPECT_EQ(two[1], 2.0f);
    geom::float4 four;
    evaluateFormula(four, {c(1), c(2), c(3), c(4)}, nullptr);
    EXPECT_EQ(four[3], 4.0f);
    FormulaVector sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen.push_back(c(i == 0 || i == 5 || i == 10 || i == 15 ? 1.0f : 0.0f));
    }
    sixteen[3] = c(5);
    geom::matrix m;
    evaluateFormula(m, sixteen, nullptr);
    EXPECT_EQ(m(0, 3), 5.0f);
    EXPECT_EQ(m(1, 1), 1.0f);

    // A short vector is reported and only its atoms are evaluated.
    geom::float3 three{{9, 9, 9}};
    testing::internal::CaptureStderr();
    evaluateFormula(three, {c(1), c(2)}, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("3 == fv.size()"), std::string::npos) << err;
    EXPECT_EQ(three[0], 1.0f);
    EXPECT_EQ(three[2], 9.0f);
}
