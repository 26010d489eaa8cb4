// Small geometry value types: fixed-size float tuples, square matrices of
// order 2, 3 and 4 (row-major, column vectors multiplied on the right), and
// the scalar helpers the animations use.
//
// Element accesses check their indices: an index above the last element is
// reported as a failed check ("i<N", "j<N") and then clamped to the last
// element; a negative index is clamped to 0. No access ever reaches outside
// the storage.
#pragma once

#include <cmath>
#include <cstring>

namespace tovak::geom {

// Reports a failed index check at level ASSERT through this module's channel.
void reportFailedCheck(const char* text);

namespace detail {
template <int N>
inline int clampIndex(int i, const char* text) {
    if (i > N - 1) {
        reportFailedCheck(text);
        return N - 1;
    }
    if (i < 0) {
        return 0;
    }
    return i;
}
}  // namespace detail

template <class T, int N>
struct tuple {
    T v[N];

    T& operator[](int i) { return v[detail::clampIndex<N>(i, "i<N")]; }
    const T& operator[](int i) const { return v[detail::clampIndex<N>(i, "i<N")]; }
};

typedef tuple<float, 2> float2;
typedef tuple<float, 3> float3;
typedef tuple<float, 4> float4;

template <int N>
struct matrix_n {
    float v[N * N];

    float& operator()(int i, int j) {
        i = detail::clampIndex<N>(i, "i<N");
        j = detail::clampIndex<N>(j, "j<N");
        return v[N * i + j];
    }
    const float& operator()(int i, int j) const {
        i = detail::clampIndex<N>(i, "i<N");
        j = detail::clampIndex<N>(j, "j<N");
        return v[N * i + j];
    }

    void setIdentity() {
        for (int k = 0; k < N * N; ++k) {
            v[k] = 0.0f;
        }
        for (int k = 0; k < N; ++k) {
            v[N * k + k] = 1.0f;
        }
    }

    // this = m0 x m1. Correct also when this is one of the operands.
    void multiply(const matrix_n& m0, const matrix_n& m1)
        requires(N == 4);

    // out = M x p for the first three rows; the fourth row is not used.
    void transformPoint(const float3& p, float3& out) const
        requires(N == 4)
    {
        float3 r;
        for (int i = 0; i < 3; ++i) {
            r.v[i] = v[4 * i + 0] * p.v[0] + v[4 * i + 1] * p.v[1] + v[4 * i + 2] * p.v[2] + v[4 * i + 3];
        }
        out = r;
    }

    // The bodies below are discarded for the smaller sizes, which the
    // explicit instantiations would otherwise compile with indices past v.
    void setTranslation(const float3& t)
        requires(N == 4)
    {
        if constexpr (N == 4) {
            setIdentity();
            v[3] = t.v[0];
            v[7] = t.v[1];
            v[11] = t.v[2];
        }
    }

    void setScale(const float3& s)
        requires(N == 4)
    {
        if constexpr (N == 4) {
            setIdentity();
            v[0] = s.v[0];
            v[5] = s.v[1];
            v[10] = s.v[2];
        }
    }

    // Angles in radians; equals Rx(x) x Ry(-y) x Rz(z).
    void setRotation(float x, float y, float z)
        requires(N == 4);

    float getDeterminant() const;

    // this = inverse of source. The determinant is stored through
    // determinant when it is not null, also when the inversion fails; a
    // determinant strictly between -epsilon and epsilon throws
    // InvalidArgumentException "determinant is 0" and leaves this unchanged.
    void getInverse(const matrix_n& source, float* determinant, float epsilon);
};

typedef matrix_n<2> matrix2;
typedef matrix_n<3> matrix3;
typedef matrix_n<4> matrix;

extern template struct matrix_n<2>;
extern template struct matrix_n<3>;
extern template struct matrix_n<4>;

// Scalar helpers.
constexpr float pi = 3.14159265358979323846f;

inline float cosine(float a) { return std::cos(a); }
inline float sine(float a) { return std::sin(a); }
inline float tangent(float a) { return std::tan(a); }
inline float squareRoot(float a) { return std::sqrt(a); }
inline float absolute(float a) { return std::fabs(a); }
inline float arcTangent(float a) { return std::atan(a); }

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Eases t from 0 to 1 with zero slope at both ends.
inline float cosineEase(float t) { return (std::cos((1.0f - t) * pi) + 1.0f) / 2.0f; }

inline float cosineLerp(float a, float b, float t) { return a + cosineEase(t) * (b - a); }
inline float squaredCosineLerp(float a, float b, float t) {
    float e = cosineEase(t);
    return a + e * e * (b - a);
}
inline float doubleCosineLerp(float a, float b, float t) { return a + cosineEase(cosineEase(t)) * (b - a); }

}  // namespace tovak::geom
