#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

using namespace physics_test;

TEST(ConfigurableJoint, WeldedBodyFollowsItsAnchor) {
    PhysicsTestWorld t;
    RigidBody& hand = t.DynamicBall("Hand", Vector3(0, 2, 0), 0.1f);
    hand.isKinematic = true;
    RigidBody& good = t.DynamicBox("Good", Vector3(-0.35f, 2, 0), Vector3(0.2f, 0.2f, 0.2f));
    t.Steps(1);
    auto* joint = hand.sceneObject().AddComponent<ConfigurableJoint>();
    joint->connectedBody = &good;
    joint->anchor = Vector3(-0.35f, 0, 0);
    joint->LockAll();
    for (int i = 0; i < 50; ++i) {
        hand.MovePosition(hand.transform().position() + Vector3(0.04f, 0, 0.02f));
        t.Steps(1);
    }
    EXPECT_TRUE(joint->isActive());
    const Vector3 expected = hand.transform().position() + Vector3(-0.35f, 0, 0);
    EXPECT_LT(math::Distance(good.transform().position(), expected), 0.05f);  // neither fell nor lagged
    // Removing the weld lets the good fall.
    t.world.Destroy(*joint);
    t.Steps(30);
    EXPECT_LT(good.transform().position().y, 1.0f);
}

TEST(ConfigurableJoint, FreeMotionsLetTheBodySwing) {
    PhysicsTestWorld t;
    RigidBody& bob = t.DynamicBall("Bob", Vector3(1, 3, 0), 0.1f);
    auto* joint = bob.sceneObject().AddComponent<ConfigurableJoint>();
    joint->anchor = Vector3(-1, 0, 0);  // hangs from a point of the world 1 m to its left
    joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
    t.Steps(40);
    const Vector3 p = bob.transform().position();
    EXPECT_NEAR(math::Distance(p, Vector3(0, 3, 0)), 1, 0.05f);  // stays on its circle
    EXPECT_LT(p.y, 2.5f);                                         // and swings down
}
