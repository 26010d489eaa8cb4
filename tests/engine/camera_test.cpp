/*
 * Tests the camera by building one, calling a projection setter and lookAt, and comparing single
 * elements of projection, view and combined with worked values. After each setup expectCombined
 * checks that combined equals projection times view, so any setter that leaves combined behind
 * fails. clip sends points through combined, and getPickRay is tried on a working camera and on
 * one whose view cannot be inverted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cpp/video/camera.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video;
using geom::float3;
using geom::matrix;

namespace {

// Recomputes projection × view with the matrix's own multiply and compares all 16 elements,
// printing the index of any that differ.
void expectCombined(const Camera& cam) {
    matrix expected;
    expected.multiply(cam.projection, cam.view);
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(cam.combined.v[k], expected.v[k]) << k;
    }
}

// The clip-space point of p (w is 1 for the orthographic cameras).
float3 clip(const Camera& cam, const float3& p) {
    float3 out;
    cam.combined.transformPoint(p, out);
    return out;
}

}  // namespace

// A 15 by 15 board at z = 0 is viewed from one unit in front of its centre. The centre maps to (0,
// 0), corner (15, 15) to (1, 1) and the origin to (-1, -1). Every z is 1 because the board lies at
// the far distance of 1.
TEST(Camera, BoardCameraMapsCornersToClipSpace) {
    ref<Camera> cam(new Camera());
    cam->setOrthographic(15, 15, 0, 1);
    cam->lookAt({{7.5f, 7.5f, -1}}, {{7.5f, 7.5f, 0}}, {{7.5f, 8.5f, 0}});
    struct Case {
        float3 p;
        float x, y, z;
    } cases[] = {{{{7.5f, 7.5f, 0}}, 0, 0, 1}, {{{15, 15, 0}}, 1, 1, 1}, {{{0, 0, 0}}, -1, -1, 1}};
    for (const Case& c : cases) {
        float3 out = clip(*cam, c.p);
        EXPECT_NEAR(out[0], c.x, 1e-6f);
        EXPECT_NEAR(out[1], c.y, 1e-6f);
        EXPECT_NEAR(out[2], c.z, 1e-6f);
    }
    expectCombined(*cam);
    // lookAt keeps eye and up as passed, so up holds the point (7.5, 8.5, 0) and not a direction.
    EXPECT_EQ(cam->eye[2], -1.0f);
    EXPECT_EQ(cam->up[1], 8.5f);
}

TEST(Camera, ProjectionElements) {
    struct Element {
        int r, c;
        float value;
    };
    // Worked values for orthographic 7 by 5 with near 2 and far 4: 2/7, 2/5 = 0.4, 1/(4-2) = 0.5
    // and -2/(4-2) = -1. For perspective 4, 2, 5, 7: 2·5/4 = 2.5, 2·5/2 = 5, 7/(7-5) = 3.5 and
    // -5·7/2 = -17.5, with (3, 2) = 1 so w takes the view-space z.
    struct Case {
        const char* name;
        // A member pointer lets one table drive all three setters, which share one signature.
        void (Camera::*set)(float, float, float, float);
        float a, b, n, f;
        std::vector<Element> elements;
    } cases[] = {
        {"orthographic", &Camera::setOrthographic, 7, 5, 2, 4,
         {{0, 0, 2.0f / 7}, {1, 1, 0.4f}, {2, 2, 0.5f}, {2, 3, -1}, {3, 2, 0}, {3, 3, 1}}},
        {"perspective", &Camera::setPerspective, 4, 2, 5, 7,
         {{0, 0, 2.5f}, {1, 1, 5}, {2, 2, 3.5f}, {2, 3, -17.5f}, {3, 2, 1}, {3, 3, 0}}},
        {"perspective fov", &Camera::setPerspectiveFov, 1, 2, 5, 7,
         {{0, 0, 1 / std::tan(0.5f)}, {1, 1, 0.5f / std::tan(0.5f)}, {2, 2, 3.5f}, {2, 3, -17.5f}, {3, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam;
        (cam.*c.set)(c.a, c.b, c.n, c.f);
        for (const Element& e : c.elements) {
            EXPECT_NEAR(cam.projection(e.r, e.c), e.value, 1e-5f) << e.r << "," << e.c;
        }
        EXPECT_EQ(cam.projection(0, 1), 0.0f);
        expectCombined(cam);
    }
    Camera fov;
    fov.setPerspectiveFov(1, 2, 5, 7);
    // Fixed literals for 1/tan(0.5) and half of it, so this check does not rest on std::tan alone.
    EXPECT_NEAR(fov.projection(0, 0), 1.8305f, 1e-4f);
    EXPECT_NEAR(fov.projection(1, 1), 0.9152f, 1e-4f);
}

TEST(Camera, LookAtRows) {
    Camera cam;
    cam.setPerspective(4, 2, 5, 7);
    cam.lookAt({{1, 2, 3}}, {{4, 2, 3}}, {{4, 3, 3}});
    // Row 2 is the unit vector from eye to target (+x), and row 0 is row 1 cross row 2. The fourth
    // column is minus each row dotted with the eye; for row 0 that is -(-1·3) = 3.
    const float rows[4][4] = {{0, 0, -1, 3}, {0, 1, 0, -2}, {1, 0, 0, -1}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(cam.view(r, c), rows[r][c], 1e-6f) << r << "," << c;
        }
    }
    expectCombined(cam);
}

TEST(Camera, PickRay) {
    Camera cam;
    cam.setPerspective(2, 2, 1, 10);
    cam.lookAt({{0, 0, -5}}, {{0, 0, 0}}, {{0, 1, -5}});
    float3 dir;
    float3 origin = cam.getPickRay(dir, 0, 0);
    EXPECT_NEAR(origin[2], -5.0f, 1e-6f);
    EXPECT_NEAR(dir[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dir[2], 1.0f, 1e-6f);
    cam.getPickRay(dir, 1, 0);
    // At screen x = 1 the x component is 1, which is the half width 2/2 at near distance 1. No
    // check here assumes unit length.
    EXPECT_NEAR(dir[0], 1.0f, 1e-6f);

    Camera broken;
    for (float& f : broken.view.v) {
        f = 0;
    }
    // An all-zero view has determinant 0, and the pick ray is expected to throw rather than return
    // a ray.
    EXPECT_THROW(broken.getPickRay(dir, 0, 0), InvalidArgumentException);
}
