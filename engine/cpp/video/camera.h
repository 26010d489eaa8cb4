// Cameras: view and projection of a 3D video root. Left-handed, depth 0 to
// 1: after the view the camera looks along +z with +y up and +x right; the
// projection maps the near plane to depth 0 and the far plane to 1.
#pragma once

#include "engine/cpp/geom/matrix.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video {

struct Camera : public SimpleIObject {
    Camera();

    // A box centred on the view axis, w x h wide, z from n to f.
    void setOrthographic(float width, float height, float nearZ, float farZ);
    // width and height of the view at the near plane.
    void setPerspective(float width, float height, float nearZ, float farZ);
    void setPerspectiveFov(float fov, float aspect, float nearZ, float farZ);
    // up is a point (the game passes target + (0, 1, 0)), not a direction.
    void lookAt(const geom::float3& eye, const geom::float3& target, const geom::float3& up);
    // x, y in normalised device coordinates; returns the origin and writes the
    // (unnormalised) direction. A view that cannot be inverted throws
    // InvalidArgumentException "determinant is 0".
    geom::float3 getPickRay(geom::float3& direction, float x, float y) const;

    geom::matrix projection;
    geom::matrix view;
    // Always projection x view.
    geom::matrix combined;
    geom::float3 eye;
    geom::float3 target;
    geom::float3 up;

private:
    void updateCombined() { combined.multiply(projection, view); }
};

}  // namespace tovak::engine::video
