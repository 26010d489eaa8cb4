/*
 * Provides square float matrices of order 2, 3 and 4, stored row-major in v. The work is shared
 * out as follows: getDeterminant sends each size to a fixed cofactor formula, and getInverse
 * builds the adjugate from minors of that same formula one size down. The matrix product and the
 * rotation are written out only for order 4. multiply and getInverse build their result in a
 * temporary before copying it into v, so the source may be the target.
 */
#include "engine/cpp/geom/matrix.h"

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak::geom {

// The text goes in as a %s argument, so a percent sign in it is never read as a format directive.
void reportFailedCheck(const char* text) {
    ::tovak::detail::failedCheck(g_fileLogger, LogLevel::ASSERT, __LINE__, "%s", text);
}

namespace {

// Example: rows {1, 2} and {3, 4} give 4*1 - 3*2 = -2.
float determinant2(const float* v) { return v[3] * v[0] - v[2] * v[1]; }

float determinant3(const float* v) {
    // Expansion along the first column.
    return v[0] * (v[4] * v[8] - v[7] * v[5]) - v[3] * (v[8] * v[1] - v[7] * v[2]) +
           v[6] * (v[5] * v[1] - v[4] * v[2]);
}

float determinant4(const float* v) {
    // Element at row r, column c, in row-major order.
    auto a = [v](int r, int c) { return v[4 * r + c]; };
    // 2x2 minors of the first two columns (s) and of the last two (c), each
    // paired with its complementary rows.
    float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    float s1 = a(0, 0) * a(2, 1) - a(2, 0) * a(0, 1);
    float s2 = a(0, 0) * a(3, 1) - a(3, 0) * a(0, 1);
    float s3 = a(1, 0) * a(2, 1) - a(2, 0) * a(1, 1);
    float s4 = a(1, 0) * a(3, 1) - a(3, 0) * a(1, 1);
    float s5 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    float c4 = a(1, 2) * a(3, 3) - a(3, 2) * a(1, 3);
    float c3 = a(1, 2) * a(2, 3) - a(2, 2) * a(1, 3);
    float c2 = a(0, 2) * a(3, 3) - a(3, 2) * a(0, 3);
    float c1 = a(0, 2) * a(2, 3) - a(2, 2) * a(0, 3);
    float c0 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    // Each product pairs a minor of the first two columns with the minor of the complementary rows
    // of the last two, with the Laplace sign. The identity matrix gives s0 = c5 = 1, and every
    // other product is 0, so the result is 1.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

template <int N>
float determinantOf(const float* v) {
    // Chosen at compile time. Only sizes 2, 3 and 4 are reached: directly, or from minorOf one
    // size down.
    if constexpr (N == 2) {
        return determinant2(v);
    } else if constexpr (N == 3) {
        return determinant3(v);
    } else {
        return determinant4(v);
    }
}

// The determinant of source without row r and column c.
template <int N>
float minorOf(const float* source, int r, int c) {
    // Keeps the remaining elements in row-major order. Example: order 3 with 1..9, r = 0, c = 1
    // gives {4, 6, 7, 9}, and 9*4 - 7*6 = -6.
    float m[(N - 1) * (N - 1)];
    int k = 0;
    for (int i = 0; i < N; ++i) {
        if (i == r) {
            continue;
        }
        for (int j = 0; j < N; ++j) {
            if (j == c) {
                continue;
            }
            m[k++] = source[N * i + j];
        }
    }
    if constexpr (N == 2) {
        // An order-2 minor is a single element, and no order-1 determinant exists.
        return m[0];
    } else {
        return determinantOf<N - 1>(m);
    }
}

}  // namespace

template <int N>
void matrix_n<N>::multiply(const matrix_n& m0, const matrix_n& m1)
    requires(N == 4)
{
    // One object passed as both operands is reported, then multiplied anyway.
    if (&m0.v == &m1.v) {
        reportFailedCheck("&m0.v != &m1.v");
    }
    matrix_n r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Row of m0 times column of m1; column vectors on the right, so m1 applies first.
            float sum = m0.v[4 * row + 0] * m1.v[0 + col];
            sum += m0.v[4 * row + 1] * m1.v[4 + col];
            sum += m0.v[4 * row + 2] * m1.v[8 + col];
            sum += m0.v[4 * row + 3] * m1.v[12 + col];
            r.v[4 * row + col] = sum;
        }
    }
    // Copied only at the end, so this may be m0 or m1.
    std::memcpy(v, r.v, sizeof v);
}

template <int N>
void matrix_n<N>::setRotation(float x, float y, float z)
    requires(N == 4)
{
    // Discarded for the smaller sizes (see setTranslation).
    if constexpr (N == 4) {
        const float cx = std::cos(x), sx = std::sin(x);
        const float cy = std::cos(y), sy = std::sin(y);
        const float cz = std::cos(z), sz = std::sin(z);
        // Leaves the translation column at zero and the last row at 0 0 0 1.
        setIdentity();
        // Example: z = pi/2, x = y = 0 gives v[1] = -1 and v[4] = 1, which sends (1, 0, 0) to (0,
        // 1, 0).
        v[0] = cz * cy;
        v[1] = -(cy * sz);
        v[2] = -sy;
        v[4] = sz * cx - cz * sy * sx;
        v[5] = sx * sz * sy + cz * cx;
        v[6] = -(cy * sx);
        v[8] = cx * cz * sy + sz * sx;
        v[9] = cz * sx - cx * sz * sy;
        v[10] = cy * cx;
    }
}

template <int N>
float matrix_n<N>::getDeterminant() const {
    return determinantOf<N>(v);
}

template <int N>
void matrix_n<N>::getInverse(const matrix_n& source, float* determinant, float epsilon) {
    const float d = source.getDeterminant();
    // Written before the check, so a caller also learns the value that was rejected.
    if (determinant) {
        *determinant = d;
    }
    // Example: with epsilon 1e-6, a determinant of 1e-7 throws.
    if (-epsilon < d && d < epsilon) {
        throw InvalidArgumentException("determinant is 0");
    }
    // Computed into a temporary, so that source may be this matrix.
    const float scale = 1.0f / d;
    matrix_n r;
    if constexpr (N == 2) {
        // Closed form. Rows {1, 2} and {3, 4}: d = -2, scale = -0.5, giving {-2, 1} and {1.5,
        // -0.5}.
        r.v[0] = source.v[3] * scale;
        r.v[1] = -source.v[1] * scale;
        r.v[2] = -source.v[2] * scale;
        r.v[3] = source.v[0] * scale;
    } else {
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                // Adjugate: the transposed cofactor.
                float cofactor = minorOf<N>(source.v, j, i);
                if ((i + j) % 2 != 0) {
                    cofactor = -cofactor;
                }
                r.v[N * i + j] = cofactor * scale;
            }
        }
    }
    std::memcpy(v, r.v, sizeof v);
}

// The only sizes compiled. The header declares them extern, so no other file compiles its own
// copies.
template struct matrix_n<2>;
template struct matrix_n<3>;
template struct matrix_n<4>;

}  // namespace tovak::geom
