/*
 * Joins bodies with ConfigurableJoint and checks that locked motions hold, free ones swing, and
 * destroying the joint lets go. A joint sits on one body's object and ties it to connectedBody, or
 * to a fixed point of the world when none is set. The grab test creates its joint inside a
 * collision callback, while the others set theirs up between steps. The last test measures how far
 * a loaded weld stretches under different solver pass counts.
 */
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
    // The anchor is relative to the hand and equals the good's starting offset, so the weld begins
    // unstretched.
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
    // The bob starts at (1, 3, 0), so this offset puts the pivot at (0, 3, 0), the centre used for
    // the distance check below.
    joint->anchor = Vector3(-1, 0, 0);  // hangs from a point of the world 1 m to its left
    // Only the three linear motions are locked. Rotation stays free, and that is what lets the bob
    // swing; LockAll would hold it out stiffly.
    joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
    t.Steps(40);
    const Vector3 p = bob.transform().position();
    EXPECT_NEAR(math::Distance(p, Vector3(0, 3, 0)), 1, 0.05f);  // stays on its circle
    EXPECT_LT(p.y, 2.5f);                                        // and swings down
}

namespace {
constexpr int kGrabItem = 7, kGrabbedItem = 8, kHandLayer = 11;

// A hand that welds what it bumps into from within the contact moment, and lets go on demand.
struct WeldingHand : Component {
    // A non-null joint marks the hand as full; held is kept so that Submit can restore the ignored
    // pair.
    ConfigurableJoint* joint = nullptr;
    Collider* held = nullptr;
    int grabs = 0;
    void OnCollisionBegin(const Collision& c) override {
        // Skips static things, which have no body, and anything not on the grab layer. Moving the
        // good to another layer on the next line also keeps it from being grabbed a second time
        // after Submit.
        if (joint || !c.rigidBody || c.sceneObject().layer != kGrabItem) return;
        c.sceneObject().layer = kGrabbedItem;
        joint = sceneObject().AddComponent<ConfigurableJoint>();
        joint->connectedBody = c.rigidBody;
        joint->anchor = Vector3(-0.35f, 0, 0);
        joint->LockAll();
        GetComponent<RigidBody>()->mass *= 5;
        held = c.collider;
        // The welded good may touch the hand, and contacts between them would push against the
        // weld.
        world().Module<PhysicsWorld>().IgnoreCollision(*GetComponent<Collider>(), *held);
        ++grabs;
    }
    // Undoes the grab in turn and needs one to be in progress, since joint and held are
    // dereferenced. The mass factor must match the one used when grabbing.
    void Submit() {
        world().Destroy(*joint);
        joint = nullptr;
        GetComponent<RigidBody>()->mass /= 5;
        world().Module<PhysicsWorld>().IgnoreCollision(*GetComponent<Collider>(), *held, false);
        held->SetEnabled(false);
    }
};
}  // namespace

TEST(ConfigurableJoint, GrabbingFromAContactMomentWeldsTheGoodToTheHand) {
    PhysicsTestWorld t;
    t.Ground();
    RigidBody& good = t.DynamicBox("Good", Vector3(0, 0.15f, 0), Vector3(0.3f, 0.3f, 0.3f));
    good.sceneObject().layer = kGrabItem;
    RigidBody& hand = t.DynamicBall("Hand", Vector3(-0.8f, 0.15f, 0), 0.1f);
    hand.sceneObject().layer = kHandLayer;
    hand.useGravity = false;
    // With gravity off and height and rotation frozen, the hand slides level toward the good. The
    // gap is 0.8 - 0.1 - 0.15 = 0.55 m, under 0.3 s at 2 m/s.
    hand.constraints = FreezeAxes::PositionY | FreezeAxes::Rotation;
    auto* grab = hand.sceneObject().AddComponent<WeldingHand>();
    t.Steps(5);
    hand.SetVelocity(Vector3(2, 0, 0));
    t.Steps(20);
    ASSERT_EQ(grab->grabs, 1);
    EXPECT_EQ(good.sceneObject().layer, kGrabbedItem);
    EXPECT_NEAR(hand.mass, 5, 1e-6f);
    // Carried off: the good goes wherever the hand goes.
    hand.isKinematic = true;
    for (int i = 0; i < 40; ++i) {
        hand.MovePosition(hand.transform().position() + Vector3(0, 0, 0.05f));
        t.Steps(1);
    }
    const Vector3 offset = good.transform().position() - hand.transform().position();
    // 40 steps of 0.05 m make 2 m.
    EXPECT_NEAR(hand.transform().position().z, 2, 1e-3f);
    EXPECT_LT(std::abs(offset.z), 0.1f);
    grab->Submit();
    t.Steps(30);
    EXPECT_EQ(grab->grabs, 1);
    EXPECT_LT(good.transform().position().y, -1) << "its collider is off: it drops through the ground";
}

TEST(ConfigurableJoint, AJointRunsItsBodiesSolverPassesWithoutTheWorldsContacts) {
    // A light hand hung from the world holds a heavy good: with few passes the welds stretch.
    auto sag = [](int passes) {
        PhysicsTestWorld t;
        RigidBody& hand = t.DynamicBall("Hand", Vector3(0, 3, 0), 0.1f);
        hand.mass = 0.1f;
        // The pass count is set on the hand alone, the body both joints share. It weighs 0.1
        // against the good's 3, a ratio of 1 to 30 that an iterative solver converges on slowly,
        // so the count shows in the sag.
        hand.solverIterations = passes;
        auto* hang = hand.sceneObject().AddComponent<ConfigurableJoint>();
        hang->LockAll();
        RigidBody& good = t.DynamicBox("Good", Vector3(-0.35f, 3, 0), Vector3(0.2f, 0.2f, 0.2f));
        good.mass = 3;
        auto* weld = hand.sceneObject().AddComponent<ConfigurableJoint>();
        weld->connectedBody = &good;
        weld->anchor = Vector3(-0.35f, 0, 0);
        weld->LockAll();
        t.Steps(30);
        // How far the good hangs below its starting height of 3. Nothing lies beneath it, so the
        // joints alone carry it.
        return 3 - good.transform().position().y;
    };
    const float few = sag(6), many = sag(30);
    EXPECT_GT(few, 0.0f);
    // A relative limit: if 6 passes sagged 0.1 m, 30 passes would have to stay under 0.07 m.
    EXPECT_LT(many, few * 0.7f) << "6 passes sag " << few << ", 30 passes sag " << many;
}
