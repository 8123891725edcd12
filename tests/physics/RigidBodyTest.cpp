/*
 * Steps single bodies and small groups and compares their motion with hand-worked mechanics. A
 * step lasts 0.02 s, so step counts in the tests translate directly into times and distances.
 * Properties such as mass, constraints and gravity are set on the component, and the tests check
 * that the simulation picks them up, both before the first step and while running. Later tests
 * cover the traffic between transform and body, and how child colliders form one body without
 * needless rebuilding.
 */
#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace physics_test;

TEST(RigidBody, FallsUnderGravityAndRestsOnTheGround) {
    PhysicsTestWorld t;
    t.Ground();
    RigidBody& box = t.DynamicBox("Crate", Vector3(0, 3, 0), Vector3(1, 1, 1));
    t.Steps(10);  // 0.2 s of free fall: about 0.2 m down and 2 m/s
    // The formula gives about 2.80 m. The tolerance leaves room for stepping, since adding gravity
    // once per step lands slightly off the smooth curve.
    EXPECT_NEAR(box.transform().position().y, 3 - 0.5f * 9.81f * 0.2f * 0.2f, 0.05f);
    EXPECT_NEAR(box.velocity().y, -9.81f * 0.2f, 0.05f);
    t.Steps(150);
    // The crate is 1 m high, so its centre rests half a metre above the ground.
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(box.velocity().y, 0, 0.05f);
}

TEST(RigidBody, WithoutGravityStaysWhereItIs) {
    PhysicsTestWorld t;
    RigidBody& ball = t.DynamicBall("Ball", Vector3(0, 3, 0));
    ball.useGravity = false;
    t.Steps(20);
    EXPECT_NEAR(ball.transform().position().y, 3, 1e-4f);
    ball.useGravity = true;  // switched back at run time
    t.Steps(20);
    // Twenty steps are 0.4 s, a fall of about 0.78 m from y = 3, which ends well below 2.5.
    EXPECT_LT(ball.transform().position().y, 2.5f);
}

TEST(RigidBody, ForcesChangeTheVelocityByTheirKind) {
    struct Case {
        ForceKind kind;
        float mass;
        Vector3 push;
        Vector3 expected;  // velocity right after the push (impulse, velocity change) or after one step
    };
    // Impulse divides by mass, 10 / 2 = 5 and 1 / 0.5 = 2, while a velocity change is taken as it
    // is.
    const Case cases[] = {
        {ForceKind::Impulse, 2, {10, 0, 0}, {5, 0, 0}},
        {ForceKind::Impulse, 0.5f, {0, 0, 1}, {0, 0, 2}},
        {ForceKind::VelocityChange, 4, {3, 0, 0}, {3, 0, 0}},
        {ForceKind::Force, 2, {100, 0, 0}, {1, 0, 0}},        // 100 N / 2 kg * 0.02 s
        {ForceKind::Acceleration, 8, {50, 0, 0}, {1, 0, 0}},  // whatever the mass
    };
    for (const Case& c : cases) {
        PhysicsTestWorld t;
        RigidBody& body = t.DynamicBall("Ball", Vector3(0, 5, 0));
        body.useGravity = false;
        body.mass = c.mass;
        // One step before the push means the body is already running. The push before the first
        // step has its own test below.
        t.Steps(1);
        body.AddForce(c.push, c.kind);
        // Force and acceleration act over time, so their effect shows only after a step. The other
        // two kinds must be visible at once.
        if (c.kind == ForceKind::Force || c.kind == ForceKind::Acceleration) t.Steps(1);
        const Vector3 v = body.velocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << static_cast<int>(c.kind);
        EXPECT_NEAR(v.z, c.expected.z, 1e-3f) << static_cast<int>(c.kind);
    }
}

TEST(RigidBody, ImpulseBeforeTheFirstStepUsesTheMassSetWithIt) {
    PhysicsTestWorld t;
    RigidBody& body = t.DynamicBall("Good", Vector3(0, 5, 0));
    body.useGravity = false;
    body.mass = 5;
    body.AddForce(Vector3(5, 0, 0), ForceKind::Impulse);
    // 5 / 5 = 1 m/s, readable before any step has run. Using another mass than the one just set
    // would give a different speed. Five steps then carry the body 5 * 0.02 * 1 = 0.1 m.
    EXPECT_NEAR(body.velocity().x, 1, 1e-4f);
    t.Steps(5);
    EXPECT_NEAR(body.transform().position().x, 0.1f, 1e-3f);
}

TEST(RigidBody, FrozenRotationKeepsACapsuleUprightWhenPushed) {
    PhysicsTestWorld t;
    t.Ground();
    // The capsules are 1.2 m high, so a centre at 0.6 puts them standing on the ground, and five
    // steps let them settle.
    RigidBody& free = t.Capsule("Free", Vector3(-3, 0.6f, 0));
    RigidBody& upright = t.Capsule("Upright", Vector3(3, 0.6f, 0));
    upright.constraints = FreezeAxes::Rotation;
    t.Steps(5);
    // A push high on the body: a sideways hit from a box moving fast.
    for (RigidBody* b : {&free, &upright}) {
        // The hammer's centre is 0.4 above the capsule's, so the hit also turns the capsule. Its
        // front face starts 1 m from the capsule's side, which 8 m/s covers in about 0.125 s, well
        // inside the 60 steps that follow.
        RigidBody& hammer = t.DynamicBox("Hammer", b->transform().position() + Vector3(-1.5f, 0.4f, 0),
                                         Vector3(0.4f, 0.4f, 0.4f));
        hammer.useGravity = false;
        hammer.mass = 20;
        hammer.SetVelocity(Vector3(8, 0, 0));
    }
    t.Steps(60);
    EXPECT_GT(math::Angle(free.transform().up(), math::Up()), 20.0f);
    EXPECT_LT(math::Angle(upright.transform().up(), math::Up()), 0.5f);
    EXPECT_GT(upright.transform().position().x, 3.2f);  // it was pushed, it only did not tip
}

TEST(RigidBody, FrozenPositionAxesTakeNoMotion) {
    PhysicsTestWorld t;
    RigidBody& body = t.DynamicBall("Item", Vector3(0, 2, 0));
    body.constraints = FreezeAxes::PositionY | FreezeAxes::PositionZ;
    // The push has equal parts on all three axes, but only x is free: 1 m/s for 50 steps gives 1
    // m.
    body.AddForce(Vector3(1, 1, 1), ForceKind::VelocityChange);
    t.Steps(50);
    const Vector3 p = body.transform().position();
    EXPECT_NEAR(p.x, 1, 0.02f);
    EXPECT_NEAR(p.y, 2, 1e-4f);  // no fall either
    EXPECT_NEAR(p.z, 0, 1e-4f);
}

TEST(RigidBody, KinematicBodyFollowsItsTransformAndPushesOthers) {
    PhysicsTestWorld t;
    t.Ground();
    RigidBody& pusher = t.DynamicBox("Pusher", Vector3(-2, 0.5f, 0), Vector3(1, 1, 1));
    pusher.isKinematic = true;
    RigidBody& crate = t.DynamicBox("Crate", Vector3(0, 0.5f, 0), Vector3(1, 1, 1));
    for (int i = 0; i < 60; ++i) {
        // Each move starts from where the transform stands after the previous step, so 60 moves of
        // 0.05 add up to 3 m, from -2 to 1.
        pusher.MovePosition(pusher.transform().position() + Vector3(0.05f, 0, 0));
        t.Steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 1, 1e-4f);
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-4f);  // no gravity on a kinematic body
    // The pusher's front face ends at 1.5, so a crate in front of it has its centre near 2. The
    // bound of 1.6 leaves some slack yet is far from the start at 0.
    EXPECT_GT(crate.transform().position().x, 1.6f);
}

TEST(RigidBody, TeleportByTransformKeepsTheNewPlace) {
    PhysicsTestWorld t;
    RigidBody& body = t.DynamicBall("Good", Vector3(0, 10, 0));
    t.Steps(3);
    // The body is already falling when its transform is written. If the step put the old simulated
    // place back, x would return to 0 and y to just under 10.
    body.transform().SetPosition(Vector3(5, 20, 0));
    t.Steps(1);
    EXPECT_NEAR(body.transform().position().x, 5, 1e-4f);
    EXPECT_GT(body.transform().position().y, 19.5f);
}

TEST(RigidBody, ChildCollidersMakeOneCompoundBody) {
    PhysicsTestWorld t;
    t.Ground();
    SceneObject& root = t.world.CreateObject("Cart");
    root.transform().SetPosition(Vector3(0, 2, 0));
    for (float x : {-1.0f, 1.0f}) {
        SceneObject& wheel = t.world.CreateObject(x < 0 ? "WheelL" : "WheelR", &root.transform());
        t.Log(wheel);
        wheel.transform().SetLocalPosition(Vector3(x, 0, 0));
        wheel.AddComponent<BoxCollider>()->size = Vector3(0.5f, 0.5f, 0.5f);
    }
    // The body is added after the children and their colliders, so the wheels have to find it on
    // their parent. This is checked before any step.
    RigidBody& body = *root.AddComponent<RigidBody>();
    t.Log(root);
    EXPECT_EQ(root.transform().GetChild(0)->sceneObject().GetComponent<BoxCollider>()->attachedRigidbody(),
              &body);
    t.Steps(150);
    EXPECT_NEAR(root.transform().position().y, 0.25f, 0.03f);  // both children rest on the ground
    EXPECT_LT(math::Angle(root.transform().up(), math::Up()), 1.0f);
    // Each wheel hears its own landing, and the cart that carries the body hears both.
    std::sort(t.lines.begin(), t.lines.end());
    EXPECT_EQ(t.lines, (std::vector<std::string>{"Cart hit Ground", "Cart hit Ground", "WheelL hit Ground",
                                                 "WheelR hit Ground"}));
}

TEST(RigidBody, ATumblingBodyKeepsItsShapesUntilAChildReallyChanges) {
    PhysicsTestWorld t;
    SceneObject& root = t.world.CreateObject("Torso");
    root.transform().SetPosition(Vector3(0, 5, 0));
    root.AddComponent<CapsuleCollider>();
    SceneObject& head = t.world.CreateObject("Head", &root.transform());
    head.transform().SetLocalPosition(Vector3(0, 0.75f, 0));
    auto* headBall = head.AddComponent<SphereCollider>();
    headBall->radius = 0.15f;
    RigidBody& body = *root.AddComponent<RigidBody>();
    body.useGravity = false;
    body.SetAngularVelocity(Vector3(3, 7, 5));  // its world scale is read back through every turn
    // Two steps let the first builds happen, so the counts taken next are a baseline for the
    // tumbling that follows.
    t.Steps(2);
    const PhysicsCounts built = t.physics().counts();
    t.Steps(100);
    // Turning the root moves the head in the world but not relative to the body. Rounding in the
    // world scale must not pass for a change, or shapes would be rebuilt while the body merely
    // spins.
    EXPECT_EQ(t.physics().counts().shapeBuilds, built.shapeBuilds);
    EXPECT_EQ(t.physics().counts().bodyBuilds, built.bodyBuilds);
    EXPECT_EQ(t.physics().counts().childMoves, built.childMoves);
    // Real changes still reach the body.
    head.transform().SetLocalPosition(Vector3(0, 0.8f, 0));
    t.Steps(1);
    // Moving the child from 0.75 to 0.8 is one child move. Doubling its scale below changes the
    // shape itself and needs new shape and body builds.
    EXPECT_EQ(t.physics().counts().childMoves, built.childMoves + 1);
    head.transform().SetLocalScale(Vector3(2));
    t.Steps(1);
    EXPECT_GT(t.physics().counts().shapeBuilds, built.shapeBuilds);
    EXPECT_GT(t.physics().counts().bodyBuilds, built.bodyBuilds);
}
