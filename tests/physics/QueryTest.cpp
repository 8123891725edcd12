/*
 * Checks what rays, sphere overlaps and the list of static colliders report for small scenes of
 * boxes. Each test places boxes on chosen layers and compares the answer with distances worked out
 * from box centres and half sizes. Some tests step the world before asking, while others ask
 * straight after a change.
 */
#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

using namespace physics_test;

namespace {
constexpr int kGround = 6, kObstacle = 16;
}

TEST(PhysicsQueries, RaycastSeesOnlyItsLayers) {
    PhysicsTestWorld t;
    t.Ground().sceneObject().layer = kGround;
    BoxCollider& crate = t.StaticBox("Crate", Vector3(0, 1, 0), Vector3(1, 1, 1));
    crate.sceneObject().layer = kObstacle;
    t.Steps(1);
    // The crate's top is at 1 + 0.5 = 1.5 and the ground's at 0. From y = 5 the ground mask must
    // pass through the crate and give distance 5, while all layers stop at 1.5.
    RaycastHit hit;
    const Vector3 from(0, 5, 0), down(0, -1, 0);
    ASSERT_TRUE(t.physics().Raycast(from, down, 10, 1u << kGround, hit));
    EXPECT_EQ(&hit.collider->sceneObject(), &t.world.Find("Ground")->transform().sceneObject());
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    ASSERT_TRUE(t.physics().Raycast(from, down, 10, kAllLayers, hit));
    EXPECT_EQ(hit.collider, &crate);
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
    // A reach of 3 ends at y = 2, above both boxes.
    EXPECT_FALSE(t.physics().Raycast(from, down, 3, 1u << kGround, hit)) << "too short";
    EXPECT_FALSE(t.physics().Raycast(from, down, 10, 1u << 3, hit)) << "nothing on that layer";
    EXPECT_EQ(t.physics().RaycastAll(from, down, 10, kAllLayers).size(), 2u);
}

TEST(PhysicsQueries, RaycastSeesTriggersOnlyWhenAsked) {
    PhysicsTestWorld t;
    t.TriggerBox("Volume", Vector3(0, 0, 5), Vector3(2, 2, 2));
    t.Steps(1);
    RaycastHit hit;
    EXPECT_FALSE(t.physics().Raycast(Vector3(0), Vector3(0, 0, 1), 20, kAllLayers, hit));
    ASSERT_TRUE(t.physics().Raycast(Vector3(0), Vector3(0, 0, 1), 20, kAllLayers, hit, true));
    // The volume is centred at z = 5 with half size 1, so its near face is at 4.
    EXPECT_NEAR(hit.distance, 4, 1e-3f);
}

TEST(PhysicsQueries, RaycastSeesAColliderAddedThisFrame) {
    PhysicsTestWorld t;
    t.Steps(1);
    // No step follows the new wall, so the query itself has to take it in. Its near face is at z =
    // 2.5.
    t.StaticBox("Wall", Vector3(0, 0, 3), Vector3(4, 4, 1));
    RaycastHit hit;
    EXPECT_TRUE(t.physics().Raycast(Vector3(0), Vector3(0, 0, 1), 10, kAllLayers, hit));
}

TEST(PhysicsQueries, OverlapSphereFindsCollidersOnItsLayers) {
    PhysicsTestWorld t;
    BoxCollider& a = t.StaticBox("A", Vector3(2, 0, 0), Vector3(1, 1, 1));
    BoxCollider& b = t.TriggerBox("B", Vector3(-2, 0, 0), Vector3(1, 1, 1));
    BoxCollider& far = t.StaticBox("Far", Vector3(10, 0, 0), Vector3(1, 1, 1));
    far.sceneObject().layer = kObstacle;
    b.sceneObject().layer = kObstacle;
    t.Steps(1);
    // A and B begin 1.5 from the origin, so radius 1.6 reaches them and 1.4 does not. Triggers are
    // included by default here, unlike in Raycast, and the comparison also fixes the order of the
    // result.
    EXPECT_EQ(t.physics().OverlapSphere(Vector3(0), 1.6f, kAllLayers), (std::vector<Collider*>{&a, &b}));
    EXPECT_EQ(t.physics().OverlapSphere(Vector3(0), 1.6f, 1u << kObstacle), (std::vector<Collider*>{&b}));
    EXPECT_EQ(t.physics().OverlapSphere(Vector3(0), 1.6f, kAllLayers, false), (std::vector<Collider*>{&a}));
    EXPECT_TRUE(t.physics().OverlapSphere(Vector3(0), 1.4f, kAllLayers).empty());
}

TEST(PhysicsQueries, StaticCollidersGiveWorldShapesForTheNavigationMesh) {
    PhysicsTestWorld t;
    BoxCollider& floor = t.Ground(20);
    floor.sceneObject().layer = kGround;
    BoxCollider& ramp = t.StaticBox("Ramp", Vector3(3, 1, 0), Vector3(2, 1, 4));
    ramp.sceneObject().layer = kGround;
    ramp.transform().SetRotation(math::Euler(0, 90, 0));
    // The crate shares the layer but has a rigid body, so it must stay out of the static list.
    t.DynamicBox("Crate", Vector3(0, 3, 0), Vector3(1, 1, 1)).sceneObject().layer = kGround;
    const auto statics = t.physics().StaticColliders(1u << kGround);
    ASSERT_EQ(statics, (std::vector<Collider*>{&floor, &ramp}));
    const ColliderShape s = ramp.worldShape();
    EXPECT_EQ(s.kind, ColliderShape::Kind::Box);
    EXPECT_NEAR(s.boundsMax.x - s.boundsMin.x, 4, 1e-4f);  // turned a quarter
    EXPECT_NEAR(s.boundsMax.z - s.boundsMin.z, 2, 1e-4f);
    EXPECT_TRUE(ramp.isStatic());
}
