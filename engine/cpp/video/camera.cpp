/*
 * Builds the view and projection matrices of a camera and turns a screen point into a world ray.
 * Each setter rewrites projection or view in full and then calls updateCombined, so combined is
 * recomputed after every change and never needs a separate call. lookAt derives an orthonormal
 * basis from eye, target and an up point. getPickRay reads the view back through its inverse, and
 * it divides by the projection's x and y scales.
 */
#include "engine/cpp/video/camera.h"

#include <cmath>

namespace tovak::engine::video {

namespace {

geom::float3 sub(const geom::float3& a, const geom::float3& b) {
    return geom::float3{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}};
}

// The input must not be of length 0, or every component is divided by 0; in lookAt that means eye
// must differ from target and from the up point.
geom::float3 normalise(const geom::float3& a) {
    float len = std::sqrt(a.v[0] * a.v[0] + a.v[1] * a.v[1] + a.v[2] * a.v[2]);
    return geom::float3{{a.v[0] / len, a.v[1] / len, a.v[2] / len}};
}

geom::float3 cross(const geom::float3& a, const geom::float3& b) {
    return geom::float3{{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
                         a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}

float dot(const geom::float3& a, const geom::float3& b) {
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

void zero(geom::matrix& m) {
    for (float& f : m.v) {
        f = 0.0f;
    }
}

}  // namespace

Camera::Camera() : eye{{0, 0, 0}}, target{{0, 0, 0}}, up{{0, 0, 0}} {
    projection.setIdentity();
    view.setIdentity();
    combined.setIdentity();
}

void Camera::setOrthographic(float w, float h, float n, float f) {
    zero(projection);
    // The box maps x = w/2 to 1; e.g. w = 800 scales by 0.0025, so x = 400 becomes 1.
    projection(0, 0) = 2.0f / w;
    projection(1, 1) = 2.0f / h;
    projection(2, 2) = 1.0f / (f - n);
    // With (2,2) and (2,3), z becomes (z - n) / (f - n): z = n gives 0 and z = f gives 1.
    projection(2, 3) = n / (n - f);
    projection(3, 3) = 1.0f;
    updateCombined();
}

void Camera::setPerspective(float w, float h, float n, float f) {
    zero(projection);
    projection(0, 0) = 2.0f * n / w;
    projection(1, 1) = 2.0f * n / h;
    projection(2, 2) = f / (f - n);
    // Row 3 copies z into w, so after the divide depth is f(z - n) / ((f - n) z): 0 at z = n and 1
    // at z = f.
    projection(2, 3) = n * f / (n - f);
    projection(3, 2) = 1.0f;
    updateCombined();
}

void Camera::setPerspectiveFov(float fov, float aspect, float n, float f) {
    zero(projection);
    // c is cot(fov/2), with fov in radians as std::tan takes it; fov = π/2 gives c = 1. x is
    // scaled by c and y by c/aspect.
    const float c = 1.0f / std::tan(fov / 2.0f);
    projection(0, 0) = c;
    projection(1, 1) = c / aspect;
    projection(2, 2) = f / (f - n);
    projection(2, 3) = -(f * n) / (f - n);
    projection(3, 2) = 1.0f;
    updateCombined();
}

void Camera::lookAt(const geom::float3& e, const geom::float3& t, const geom::float3& u) {
    eye = e;
    target = t;
    up = u;
    const geom::float3 zAxis = normalise(sub(t, e));
    // up is taken relative to eye, not to target, so the up point must not lie on the eye-target
    // line or the cross product is zero.
    const geom::float3 upDir = normalise(sub(u, e));
    const geom::float3 xAxis = normalise(cross(upDir, zAxis));
    // zAxis and xAxis are unit length and perpendicular, so their cross product is already a unit
    // vector.
    const geom::float3 yAxis = cross(zAxis, xAxis);
    const geom::float3* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int r = 0; r < 3; ++r) {
        view(r, 0) = axes[r]->v[0];
        view(r, 1) = axes[r]->v[1];
        view(r, 2) = axes[r]->v[2];
        // The translation is -(axis · eye), so the eye maps to the origin of view space.
        view(r, 3) = -dot(*axes[r], e);
    }
    view(3, 0) = 0.0f;
    view(3, 1) = 0.0f;
    view(3, 2) = 0.0f;
    view(3, 3) = 1.0f;
    updateCombined();
}

geom::float3 Camera::getPickRay(geom::float3& direction, float x, float y) const {
    geom::matrix inverse;
    inverse.getInverse(view, nullptr, 0.001f);
    // A view-space point at z = 1 projects to x * P(0,0), so x / P(0,0) recovers its view-space x;
    // the same holds for y.
    const float dx = x / projection(0, 0);
    const float dy = y / projection(1, 1);
    // The view direction (dx, dy, 1) in world space: the inverse view's
    // upper-left 3x3 applied to it.
    for (int i = 0; i < 3; ++i) {
        direction[i] = inverse(i, 0) * dx + inverse(i, 1) * dy + inverse(i, 2);
    }
    // The inverse view's translation column is the eye's world position, the origin of the ray.
    return geom::float3{{inverse(0, 3), inverse(1, 3), inverse(2, 3)}};
}

}  // namespace tovak::engine::video
