/*
 * Drives a capsule character through a small physics world and checks where it ends up. A
 * component calls SimpleMove once a frame with whatever velocity the test last set and keeps the
 * returned grounded flag, so a test sets up its boxes, runs the world and then reads position and
 * flag.
 */
#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

using namespace physics_test;

namespace {
struct Walker : Component {
    CharacterController* controller = nullptr;
    Vector3 velocity{0};
    bool grounded = false;
    void OnFrame() override { grounded = controller->SimpleMove(velocity); }
};

struct Walk : PhysicsTestWorld {
    explicit Walk(const Vector3& start) {
        SceneObject& o = world.CreateObject("Player");
        o.transform().SetPosition(start);
        controller = o.AddComponent<CharacterController>();
        controller->radius = 0.4f;
        controller->height = 2;
        controller->center = Vector3(0, 1, 0);  // feet at the object's position
        walker = o.AddComponent<Walker>();
        // Must be set before the world first runs, as OnFrame dereferences it. With center y = 1
        // and height 2, the capsule's bottom is at 1 - 2 / 2 = 0.
        walker->controller = controller;
    }
    CharacterController* controller;
    Walker* walker;
};
}  // namespace

TEST(CharacterController, WalksAlongXAtItsSpeedAndFallsOffAnEdge) {
    Walk t(Vector3(0, 0.05f, 0));
    t.StaticBox("Floor", Vector3(2, -0.5f, 0), Vector3(8, 1, 4));  // ends at x = 6
    t.world.Run(0.5f);
    EXPECT_TRUE(t.walker->grounded);
    EXPECT_NEAR(t.controller->transform().position().y, 0.02f, 0.03f);
    t.walker->velocity = Vector3(2, 5, 0);  // the vertical part is not used
    const float x0 = t.controller->transform().position().x;
    t.world.Run(1.0f);
    EXPECT_NEAR(t.controller->transform().position().x - x0, 2, 0.05f);
    EXPECT_NEAR(t.controller->transform().position().y, 0.02f, 0.03f);
    EXPECT_TRUE(t.walker->grounded);
    // Three more seconds at 2 m/s would carry it from about x = 2 to x = 8.
    t.world.Run(3.0f);  // past the edge at x = 6 (plus the radius)
    EXPECT_FALSE(t.walker->grounded);
    EXPECT_LT(t.controller->transform().position().y, -3);
}

TEST(CharacterController, SlidesAlongAWallAndClimbsASmallStep) {
    Walk t(Vector3(0, 0.05f, 0));
    t.Ground();
    t.StaticBox("Wall", Vector3(2, 1, 0), Vector3(1, 2, 10));
    t.StaticBox("Step", Vector3(0, 0.1f, 3), Vector3(4, 0.2f, 2));
    t.world.Run(0.3f);
    t.walker->velocity = Vector3(2, 0, 2);  // into the wall at 45 degrees
    t.world.Run(1.0f);
    const Vector3 p = t.controller->transform().position();
    // The wall's near face is at 2 - 1 / 2 = 1.5; the capsule's centre stays one radius short of
    // it, at 1.1.
    EXPECT_NEAR(p.x, 1.5f - 0.4f, 0.05f);  // stopped by the wall
    EXPECT_GT(p.z, 1.8f);                  // still moving along it, onto the 0.2 high step
    t.world.Run(0.5f);
    EXPECT_NEAR(t.controller->transform().position().y, 0.2f, 0.05f);
}

TEST(CharacterController, TriggerVolumesSenseIt) {
    Walk t(Vector3(0, 0.05f, 0));
    t.Ground();
    BoxCollider& door = t.TriggerBox("Door", Vector3(3, 1, 0), Vector3(1, 2, 2));
    t.Log(door.sceneObject());
    t.walker->velocity = Vector3(3, 0, 0);
    t.world.Run(1.5f);
    // Guards front(), which is undefined on an empty vector.
    ASSERT_FALSE(t.lines.empty());
    EXPECT_EQ(t.lines.front(), "Door begin Player");
}
