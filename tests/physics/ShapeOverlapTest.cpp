/*
 * Tests the overlap and ray functions directly on shapes, without a world. The helpers fill in a
 * local shape and pass it through ToWorldShape with unit scale, giving the world-space form both
 * functions take. Tables of cases then sit close to each surface, so a small error in distance or
 * rotation changes the answer.
 */
#include "platform/physics/ShapeOverlap.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::physics_detail;

namespace {
// Takes half extents, so a half of 1 makes a box 2 wide.
ColliderShape Box(Vector3 c, Vector3 half, Quaternion q = math::Identity()) {
    ColliderShape l;
    l.kind = ColliderShape::Kind::Box;
    l.halfExtents = half;
    return ToWorldShape(l, c, q, Vector3(1));
}
// The height includes both round caps: height 3 with radius 0.5 has its tip at 1.5 and its
// straight part within 1 of the centre. Axis 0, 1 or 2 lays it along x, y or z.
ColliderShape Capsule(Vector3 c, float r, float height, int axis = 1) {
    ColliderShape l;
    l.kind = ColliderShape::Kind::Capsule;
    l.radius = r;
    l.halfHeight = height / 2;
    l.axis = axis;
    return ToWorldShape(l, c, math::Identity(), Vector3(1));
}
ColliderShape Sphere(Vector3 c, float r) {
    ColliderShape l;
    l.kind = ColliderShape::Kind::Sphere;
    l.radius = r;
    return ToWorldShape(l, c, math::Identity(), Vector3(1));
}
}  // namespace

TEST(ShapeOverlap, PairsOfEveryKind) {
    struct Case {
        const char* what;
        ColliderShape a, b;
        bool overlap;
    };
    const Quaternion turned = math::Euler(0, 45, 0);
    // Worked distances: stacked capsules have inner segments ending at 0.3 and 0.95, 0.65 apart
    // against radii summing to 0.6. The sphere at the corner is 0.707 from the box, beyond its
    // 0.6, though their bounds overlap. The capsule at (1, 0, 1) is 1.414 - 1 = 0.414 from the
    // turned face, between radii 0.2 and 0.5.
    const Case cases[] = {
        {"spheres apart", Sphere({0, 0, 0}, 1), Sphere({2.1f, 0, 0}, 1), false},
        {"spheres touching", Sphere({0, 0, 0}, 1), Sphere({1.9f, 0, 0}, 1), true},
        {"capsule beside capsule", Capsule({0, 0, 0}, 0.3f, 1.2f), Capsule({0.59f, 0.5f, 0}, 0.3f, 1.2f),
         true},
        {"capsule above capsule", Capsule({0, 0, 0}, 0.3f, 1.2f), Capsule({0, 1.25f, 0}, 0.3f, 1.2f), false},
        {"crossed capsules", Capsule({0, 0, 0}, 0.1f, 4, 0), Capsule({0, 0, 0.15f}, 0.1f, 4, 1), true},
        {"sphere at a box corner", Box({0, 0, 0}, {1, 1, 1}), Sphere({1.5f, 1.5f, 0}, 0.6f), false},
        {"sphere at a box face", Box({0, 0, 0}, {1, 1, 1}), Sphere({1.5f, 0, 0}, 0.6f), true},
        {"capsule through a box", Box({0, 0, 0}, {1, 1, 1}), Capsule({0, 0, 0}, 0.1f, 10, 2), true},
        {"capsule past a turned box", Box({0, 0, 0}, {1, 1, 1}, turned), Capsule({1, 0, 1}, 0.2f, 2), false},
        {"capsule at a turned box", Box({0, 0, 0}, {1, 1, 1}, turned), Capsule({1, 0, 1}, 0.5f, 2), true},
        {"boxes apart on an edge axis", Box({0, 0, 0}, {1, 1, 1}, turned), Box({2.5f, 0, 0}, {1, 1, 1}),
         false},
        {"boxes overlapping", Box({0, 0, 0}, {1, 1, 1}, turned), Box({2.3f, 0, 0}, {1, 1, 1}, turned), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap) << c.what;
        // The answer must not depend on argument order, so each pair of different kinds is tried
        // both ways round.
        EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
    }
}

TEST(ShapeOverlap, RaysEnterShapesWhereTheirSurfaceIs) {
    struct Case {
        const char* what;
        ColliderShape shape;
        Vector3 origin, dir;
        bool hit;
        float distance;
        Vector3 normal;
    };
    const Quaternion turned = math::Euler(0, 45, 0);
    // A ray starting on the surface hits at distance 0, but one starting inside misses. The turned
    // box is met exactly on its upright edge at x = -1.414, where two faces are equally near, and
    // the table fixes which normal is given.
    const Case cases[] = {
        {"down onto a box", Box({0, -0.5f, 0}, {5, 0.5f, 5}), {1, 2, 1}, {0, -1, 0}, true, 2, {0, 1, 0}},
        {"from right on its top",
         Box({0, -0.5f, 0}, {5, 0.5f, 5}),
         {1, 0, 1},
         {0, -1, 0},
         true,
         0,
         {0, 1, 0}},
        {"from inside it", Box({0, -0.5f, 0}, {5, 0.5f, 5}), {1, -0.1f, 1}, {0, -1, 0}, false, 0, {}},
        {"at a turned box",
         Box({0, 0, 0}, {1, 1, 1}, turned),
         {-5, 0, 0},
         {1, 0, 0},
         true,
         5 - 1.41421f,
         {-0.7071f, 0, 0.7071f}},
        {"past a sphere", Sphere({0, 0, 5}, 1), {1.01f, 0, 0}, {0, 0, 1}, false, 0, {}},
        {"into a sphere", Sphere({0, 0, 5}, 1), {0, 0, 0}, {0, 0, 1}, true, 4, {0, 0, -1}},
        {"into a capsule's side",
         Capsule({0, 0, 5}, 0.5f, 3),
         {0, 0.8f, 0},
         {0, 0, 1},
         true,
         4.5f,
         {0, 0, -1}},
        {"into a capsule's cap", Capsule({0, 0, 0}, 0.5f, 3), {0, 5, 0}, {0, -1, 0}, true, 3.5f, {0, 1, 0}},
        {"out of a capsule", Capsule({0, 0, 0}, 0.5f, 3), {0, 0, 0}, {0, -1, 0}, false, 0, {}},
    };
    for (const Case& c : cases) {
        // Neither starting value can match an expected hit, so a hit that leaves the distance or
        // normal unwritten fails.
        float d = -1;
        Vector3 n(0);
        ASSERT_EQ(RayShape(c.shape, c.origin, c.dir, 100, d, n), c.hit) << c.what;
        if (!c.hit) continue;
        EXPECT_NEAR(d, c.distance, 1e-3f) << c.what;
        // With unit vectors, a dot product of 1 means the same direction.
        EXPECT_NEAR(glm::dot(n, c.normal), 1, 1e-3f) << c.what;
    }
}
