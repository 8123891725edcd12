// Kinematic bodies kept out of Bullet's world: they push nothing, yet touch dynamic bodies through
// the module's grid, carry what they weld and are seen by rays.

#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

using namespace physics_test;

namespace {
using Lines = std::vector<std::string>;

struct Hand : PhysicsTestWorld {
    Hand() {
        Ground();
        hand = &DynamicBox("Hand", Vector3(0, 1, 0), Vector3(0.6f, 0.2f, 0.6f));
        hand->isKinematic = true;
        hand->gridOnly = true;
        good = &DynamicBall("Good", Vector3(0, 3, 0), 0.2f);
        Log(hand->sceneObject());
        Log(good->sceneObject());
    }
    RigidBody* hand;
    RigidBody* good;
};
}  // namespace

TEST(GridOnlyBody, PushesNothingYetBeginsACollisionWithWhatPassesThroughIt) {
    Hand t;
    t.Steps(2);
    EXPECT_EQ(t.physics().counts().bodiesInBullet, 1u) << "only the good";
    t.Steps(100);
    EXPECT_NEAR(t.good->transform().position().y, 0.2f, 0.03f) << "fell through the hand onto the floor";
    EXPECT_EQ(t.LinesOf("Hand"), Lines{"Hand hit Good"});
    const Lines good = t.LinesOf("Good");
    EXPECT_EQ(std::count(good.begin(), good.end(), "Good hit Hand"), 1);
    // Told apart by the relative velocity the good fell with.
    EXPECT_LT(t.hand->sceneObject().GetComponent<ContactLog>()->last.relativeVelocity.y, -3.0f);

    RaycastHit hit;
    ASSERT_TRUE(t.physics().Raycast(Vector3(0, 3, 0), Vector3(0, -1, 0), 10, kAllLayers, hit));
    EXPECT_EQ(&hit.collider->sceneObject(), &t.hand->sceneObject());

    // Back into the world it holds the good up again.
    t.hand->gridOnly = false;
    t.good->transform().SetPosition(Vector3(0, 2, 0));
    t.Steps(80);
    EXPECT_EQ(t.physics().counts().bodiesInBullet, 2u);
    EXPECT_NEAR(t.good->transform().position().y, 1.3f, 0.05f);
}

TEST(GridOnlyBody, WhatItWeldsRidesOnItAndFallsWhenLetGo) {
    Hand t;
    t.good->transform().SetPosition(Vector3(0.5f, 1, 0));
    t.good->useGravity = false;  // it rests where the hand takes it
    t.Steps(1);
    auto* weld = t.hand->sceneObject().AddComponent<ConfigurableJoint>();
    weld->connectedBody = t.good;
    weld->LockAll();
    for (int i = 0; i < 60; ++i) {
        const Transform& h = t.hand->transform();
        t.hand->MovePosition(h.position() + Vector3(0.03f, 0.01f, 0));
        t.hand->MoveRotation(math::AngleAxis(1.5f * i, math::Up()));
        t.Steps(1);
        const Vector3 expected = h.position() + h.rotation() * Vector3(0.5f, 0, 0);
        ASSERT_LT(math::Distance(t.good->transform().position(), expected), 1e-3f) << "step " << i;
    }
    EXPECT_EQ(t.physics().counts().bodiesInBullet, 1u);
    t.world.Destroy(*weld);
    t.good->useGravity = true;
    t.Steps(60);
    EXPECT_NEAR(t.good->transform().position().y, 0.2f, 0.05f) << "let go, it drops to the floor";
}
