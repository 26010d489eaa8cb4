/*
 * Tests the 2x2, 3x3 and 4x4 matrices: products, rotation, translation and scale, determinants,
 * inverses, index clamping and the scalar interpolation helpers. fromRows builds matrices in
 * row-major order. Results are checked against plain triple-loop products (naiveProduct for 4x4,
 * productOf for any order), not against the class's own multiply. kA and kB are fixed invertible
 * matrices shared by several tests. Checks that expect a report capture stderr and search it for
 * the failed check's text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/cpp/geom/matrix.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::geom;

namespace {

// Fills v in row-major order, so v[4r + c] is element (r, c).
matrix fromRows(std::initializer_list<float> values) {
    matrix m;
    int k = 0;
    for (float f : values) {
        m.v[k++] = f;
    }
    return m;
}

matrix identity() {
    matrix m;
    m.setIdentity();
    return m;
}

template <int N>
void expectNear(const matrix_n<N>& a, const matrix_n<N>& b, float tolerance = 1e-5f) {
    for (int k = 0; k < N * N; ++k) {
        EXPECT_NEAR(a.v[k], b.v[k], tolerance) << "element " << k;
    }
}

void expectPoint(const float3& p, float x, float y, float z) {
    EXPECT_NEAR(p[0], x, 1e-6f);
    EXPECT_NEAR(p[1], y, 1e-6f);
    EXPECT_NEAR(p[2], z, 1e-6f);
}

// Their determinants are -8 and -40, so both can be inverted.
const matrix kA = fromRows({1, 2, 3, 4, 0, 1, 5, 6, 7, 0, 1, 2, 3, 4, 0, 1});
const matrix kB = fromRows({2, 0, 1, 3, 1, 1, 0, 2, 0, 4, 1, 1, 5, 0, 2, 1});

// Reference product from v[4i + k] · v[4k + j], independent of matrix::multiply.
matrix naiveProduct(const matrix& a, const matrix& b) {
    matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) {
                s += a.v[4 * i + k] * b.v[4 * k + j];
            }
            r.v[4 * i + j] = s;
        }
    }
    return r;
}

}  // namespace

TEST(Matrix, IdentityAndProduct) {
    matrix i = identity();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(i(r, c), r == c ? 1.0f : 0.0f);
        }
    }
    matrix p;
    p.multiply(kA, kB);
    expectNear(p, naiveProduct(kA, kB));
}

TEST(Matrix, ProductIntoAnOperand) {
    const matrix expected = naiveProduct(kA, kB);
    struct Case {
        const char* name;
        bool intoLeft;
    } cases[] = {{"into m0", true}, {"into m1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix a = kA, b = kB;
        matrix& target = c.intoLeft ? a : b;
        // The target is one of the operands, so the product must not overwrite values that are
        // still being read.
        target.multiply(a, b);
        expectNear(target, expected);
    }
}

TEST(Matrix, SquareOfItselfReportsOnceAndIsCorrect) {
    matrix a = kA;
    testing::internal::CaptureStderr();
    // Both operands and the target are the same matrix.
    a.multiply(a, a);
    std::string err = testing::internal::GetCapturedStderr();
    expectNear(a, naiveProduct(kA, kA));
    size_t first = err.find("&m0.v != &m1.v");
    ASSERT_NE(first, std::string::npos) << err;
    // The alias is reported exactly once, and the result is still correct.
    EXPECT_EQ(err.find("&m0.v != &m1.v", first + 1), std::string::npos);
}

TEST(Matrix, RotationTable) {
    struct Case {
        float x, y, z;
        float3 in;
        float ox, oy, oz;
    } cases[] = {
        {0, 0, 0, {{1, 2, 3}}, 1, 2, 3},
        {0, 0, pi / 2, {{1, 0, 0}}, 0, 1, 0},
        {0, pi / 2, 0, {{1, 0, 0}}, 0, 0, 1},
        {pi / 2, 0, 0, {{0, 1, 0}}, 0, 0, 1},
        {pi, 0, 0, {{0, 1, 0}}, 0, -1, 0},
    };
    // A π/2 turn about z maps x to y, about y maps x to +z, and about x maps y to z. A π turn
    // about x maps y to -y.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        matrix m;
        m.setRotation(c.x, c.y, c.z);
        float3 out;
        m.transformPoint(c.in, out);
        expectPoint(out, c.ox, c.oy, c.oz);
        EXPECT_EQ(m(3, 3), 1.0f);
        EXPECT_EQ(m(0, 3), 0.0f);
    }
    matrix zero;
    zero.setRotation(0, 0, 0);
    // Zero angles give the identity exactly, with no rounding.
    expectNear(zero, identity(), 0.0f);
}

TEST(Matrix, RotationEqualsComposedAxisRotations) {
    const float x = 0.3f, y = -0.7f, z = 1.1f;
    // m equals Rx(x) · Ry(-y) · Rz(z), so the y angle enters with its sign flipped.
    auto rx = fromRows({1, 0, 0, 0, 0, std::cos(x), -std::sin(x), 0, 0, std::sin(x), std::cos(x), 0, 0, 0, 0, 1});
    auto ry = fromRows({std::cos(-y), 0, std::sin(-y), 0, 0, 1, 0, 0, -std::sin(-y), 0, std::cos(-y), 0, 0, 0, 0, 1});
    auto rz = fromRows({std::cos(z), -std::sin(z), 0, 0, std::sin(z), std::cos(z), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    matrix m;
    m.setRotation(x, y, z);
    expectNear(m, naiveProduct(naiveProduct(rx, ry), rz));
}

TEST(Matrix, TranslationScaleAndTransformPointIgnoresFourthRow) {
    matrix t;
    t.setTranslation({{1, 2, 3}});
    // Translation sits in the fourth column.
    EXPECT_EQ(t(0, 3), 1.0f);
    EXPECT_EQ(t(1, 3), 2.0f);
    EXPECT_EQ(t(2, 3), 3.0f);
    matrix s;
    s.setScale({{2, 3, 4}});
    float3 out;
    s.transformPoint({{1, 1, 1}}, out);
    expectPoint(out, 2, 3, 4);

    matrix odd = identity();
    odd(3, 0) = 5;
    odd(3, 3) = 7;
    odd(0, 3) = 1;
    odd.transformPoint({{1, 2, 3}}, out);
    // With row 3 = (5, 0, 0, 7) the point comes out as (1+1, 2, 3) = (2, 2, 3). Only the top three
    // rows are used, and there is no divide by w.
    expectPoint(out, 2, 2, 3);
}

TEST(Matrix, Determinants) {
    matrix2 m2{{3, 1, 4, 2}};
    // 3·2 - 1·4 = 2. The 3x3 below is 2·(6-2) + 1·(1-3) = 6.
    EXPECT_FLOAT_EQ(m2.getDeterminant(), 2.0f);
    matrix3 m3{{2, 0, 1, 1, 3, 2, 1, 1, 2}};
    EXPECT_FLOAT_EQ(m3.getDeterminant(), 6.0f);
    EXPECT_FLOAT_EQ(identity().getDeterminant(), 1.0f);
    // Upper triangular: product of the diagonal.
    matrix u = fromRows({2, 5, 7, 1, 0, 3, 4, 2, 0, 0, -1, 9, 0, 0, 0, 4});
    // 2 · 3 · (-1) · 4 = -24.
    EXPECT_FLOAT_EQ(u.getDeterminant(), -24.0f);
    EXPECT_FLOAT_EQ(kA.getDeterminant(), -8.0f);
    EXPECT_FLOAT_EQ(kB.getDeterminant(), -40.0f);
}

// The same reference product, for any order N.
template <int N>
matrix_n<N> productOf(const matrix_n<N>& a, const matrix_n<N>& b) {
    matrix_n<N> r;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            float s = 0;
            for (int k = 0; k < N; ++k) {
                s += a.v[N * i + k] * b.v[N * k + j];
            }
            r.v[N * i + j] = s;
        }
    }
    return r;
}

template <int N>
void checkInverse(const matrix_n<N>& source) {
    matrix_n<N> inv;
    float d = 0;
    // The determinant is written through the pointer, and 1e-6 is the singular threshold.
    inv.getInverse(source, &d, 1e-6f);
    EXPECT_FLOAT_EQ(d, source.getDeterminant());
    matrix_n<N> id;
    id.setIdentity();
    expectNear(productOf(source, inv), id, 1e-4f);
    // In place gives the same result.
    matrix_n<N> inPlace = source;
    inPlace.getInverse(inPlace, nullptr, 1e-6f);
    // An in-place inverse must match the separate one exactly.
    expectNear(inPlace, inv, 0.0f);
}

TEST(Matrix, InverseOfEachOrder) {
    checkInverse(matrix2{{3, 1, 4, 2}});
    checkInverse(matrix3{{2, 0, 1, 1, 3, 2, 1, 1, 2}});
    checkInverse(kA);
    checkInverse(kB);
    matrix inv;
    // A null determinant pointer is allowed.
    inv.getInverse(identity(), nullptr, 0.001f);
    expectNear(inv, identity(), 0.0f);
}

TEST(Matrix, SingularThresholds) {
    // A 2x2 diagonal (1, d) has determinant d exactly.
    struct Case {
        float det;
        bool throws;
    } cases[] = {{0.5f, false}, {-0.5f, false}, {std::nextafter(0.5f, 0.0f), true},
                 {std::nextafter(-0.5f, 0.0f), true}, {0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.det);
        matrix2 m{{1, 0, 0, c.det}};
        matrix2 target{{9, 9, 9, 9}};
        float stored = 42;
        if (c.throws) {
            try {
                // A magnitude below 0.5 throws, while exactly ±0.5 passes, so a determinant equal
                // to the threshold counts as invertible.
                target.getInverse(m, &stored, 0.5f);
                FAIL() << "no exception";
            } catch (const InvalidArgumentException& e) {
                EXPECT_EQ(e.getMessage(), "determinant is 0");
            }
            // A failed inverse leaves the target untouched.
            EXPECT_EQ(target.v[0], 9.0f);
        } else {
            target.getInverse(m, &stored, 0.5f);
            EXPECT_FLOAT_EQ(target.v[3], 1.0f / c.det);
        }
        // The determinant is written even when the call throws.
        EXPECT_EQ(stored, c.det);
    }
    matrix zero{};
    matrix target = identity();
    EXPECT_THROW(target.getInverse(zero, nullptr, 0.001f), InvalidArgumentException);
    // An all-zero 4x4 throws, and the target stays the identity.
    expectNear(target, identity(), 0.0f);
}

TEST(Matrix, IndicesOutOfRangeAreReportedAndClamped) {
    // before and after sit on each side of the matrix to catch any write past its ends.
    struct Holder {
        float before = 11;
        matrix m;
        float after = 13;
    } h;
    h.m.setIdentity();
    testing::internal::CaptureStderr();
    h.m(4, 0) = 5;   // row clamped to 3
    h.m(0, 9) = 6;   // column clamped to 3
    h.m(-1, -1) = 7; // both clamped to 0, not reported
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(h.before, 11);
    EXPECT_EQ(h.after, 13);
    EXPECT_EQ(h.m(3, 0), 5);
    EXPECT_EQ(h.m(0, 3), 6);
    EXPECT_EQ(h.m(0, 0), 7);
    // Indices that are too large are reported with the failed check's text.
    EXPECT_NE(err.find("i<N"), std::string::npos) << err;
    EXPECT_NE(err.find("j<N"), std::string::npos) << err;

    struct TupleHolder {
        float before = 1;
        float3 t{{0, 0, 0}};
        float after = 2;
    } th;
    testing::internal::CaptureStderr();
    // For the three-element tuple, index 3 clamps to 2 and -2 clamps to 0.
    th.t[3] = 9;
    th.t[-2] = 8;
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(th.after, 2);
    EXPECT_EQ(th.before, 1);
    EXPECT_EQ(th.t[2], 9);
    EXPECT_EQ(th.t[0], 8);
    EXPECT_NE(err.find("i<N"), std::string::npos);
}

TEST(Matrix, ScalarInterpolation) {
    struct Case {
        const char* name;
        float (*f)(float, float, float);
        float atHalf;  // for a = 2, b = 6
    } cases[] = {{"lerp", lerp, 4.0f},
                 {"cosineLerp", cosineLerp, 4.0f},
                 {"squaredCosineLerp", squaredCosineLerp, 3.0f},
                 {"doubleCosineLerp", doubleCosineLerp, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.f(2, 6, 0), 2.0f, 1e-6f);
        EXPECT_NEAR(c.f(2, 6, 1), 6.0f, 1e-6f);
        // At t = 0.5 lerp and the cosine forms give 4. squaredCosineLerp uses a weight of 0.25,
        // giving 2 + 0.25·4 = 3.
        EXPECT_NEAR(c.f(2, 6, 0.5f), c.atHalf, 1e-5f);
    }
    EXPECT_EQ(pi, 3.1415927f);
    // Steeper in the middle, flatter at the ends.
    EXPECT_LT(doubleCosineLerp(0, 1, 0.1f), cosineLerp(0, 1, 0.1f));
}
