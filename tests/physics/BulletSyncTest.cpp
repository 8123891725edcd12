#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace physics_test;

// The physics module keeps Bullet and the world shapes in step with what moved (each transform
// lists itself once when it moves); these check that what moved under a moved transform, what
// changed its settings and what entered Bullet's world late are all seen.

TEST(BulletSync, WhatMovesWithAMovedParentIsSeenByRaysAndTriggers) {
    struct Case {
        const char* what;
        bool moveChild;       // the collider's own object moves, or its parent
        Vector3 parentScale;  // the parent grows: the child's shape is made anew
        Vector3 rayAt;        // a ray straight down here
        float hitHeight;
    };
    const Case cases[] = {
        {"the object itself", true, Vector3(1), {5, 10, 0}, 0.5f},
        {"its parent", false, Vector3(1), {5, 10, 0}, 0.5f},
        {"its parent, grown", false, Vector3(2), {5.8f, 10, 0}, 0.6f},  // radius 1: sqrt(1 - 0.8²)
    };
    for (const Case& c : cases) {
        PhysicsTestWorld t;
        SceneObject& parent = t.world.CreateObject("Parent");
        SceneObject& child = t.world.CreateObject("Ball", &parent.transform());
        child.AddComponent<SphereCollider>()->radius = 0.5f;
        SceneObject& sensor = t.world.CreateObject("Sensor", &parent.transform());
        sensor.transform().SetLocalPosition(Vector3(0, 0, 3));
        sensor.AddComponent<SphereCollider>()->isTrigger = true;
        t.Log(sensor);
        // Where the sensor ends up (static triggers sense no statics: the post is a kinematic body).
        t.DynamicBall("Post", Vector3(5, 0, 3 * c.parentScale.z), 0.2f).isKinematic = true;
        t.Steps(2);
        ASSERT_TRUE(t.lines.empty()) << c.what;

        (c.moveChild ? child : parent).transform().SetPosition(Vector3(5, 0, 0));
        if (c.moveChild) sensor.transform().SetPosition(Vector3(5, 0, 3));
        parent.transform().SetLocalScale(c.parentScale);
        t.Steps(1);
        RaycastHit hit;
        ASSERT_TRUE(t.physics().Raycast(c.rayAt, Vector3(0, -1, 0), 20, kAllLayers, hit)) << c.what;
        EXPECT_NEAR(hit.point.y, c.hitHeight, 1e-3f) << c.what;
        EXPECT_EQ(hit.collider->sceneObject().name, "Ball") << c.what;
        EXPECT_EQ(t.LinesOf("Sensor begin"), std::vector<std::string>{"Sensor begin Post"}) << c.what;
    }
}

TEST(BulletSync, OnlyMovedBodiesArePushedEachOnceAStep) {
    PhysicsTestWorld t;
    std::vector<RigidBody*> still;
    for (int i = 0; i < 50; ++i) {
        RigidBody& b = t.DynamicBall("Still" + std::to_string(i), Vector3(i * 2.0f, 5, 0));
        b.isKinematic = true;
        still.push_back(&b);
    }
    SceneObject& parent = t.world.CreateObject("Parent");
    parent.transform().SetPosition(Vector3(0, 5, 10));
    parent.AddComponent<SphereCollider>();
    RigidBody& parentBody = *parent.AddComponent<RigidBody>();
    parentBody.isKinematic = true;
    SceneObject& child = t.world.CreateObject("Child", &parent.transform());
    child.transform().SetLocalPosition(Vector3(0, 0, 3));
    child.AddComponent<SphereCollider>();
    RigidBody& childBody = *child.AddComponent<RigidBody>();
    childBody.isKinematic = true;
    t.Steps(2);

    const std::uint64_t before = t.physics().counts().posePushes;
    t.Steps(5);
    EXPECT_EQ(t.physics().counts().posePushes, before) << "nothing moved, nothing is pushed";

    // The parent moves twice in one step (and the child with it): each body is pushed once.
    parent.transform().SetPosition(Vector3(1, 5, 10));
    parent.transform().SetPosition(Vector3(2, 5, 10));
    t.Steps(1);
    EXPECT_EQ(t.physics().counts().posePushes, before + 2);
    EXPECT_NEAR(childBody.position().x, 2, 1e-5f) << "Bullet has the child where its parent took it";
    EXPECT_NEAR(childBody.position().z, 13, 1e-5f);
    EXPECT_NEAR(still[7]->position().x, 14, 1e-5f);
}

TEST(BulletSync, ASizeChangedMidRunIsRebuiltAndCollidersOfOneSizeShareAShape) {
    PhysicsTestWorld t;
    t.Ground();
    RigidBody& a = t.DynamicBall("A", Vector3(0, 1, 0), 0.5f);
    RigidBody& b = t.DynamicBall("B", Vector3(3, 1, 0), 0.5f);
    t.Steps(100);
    // The ground's box and one sphere for both balls.
    EXPECT_EQ(t.physics().counts().bulletShapes, 2u);
    EXPECT_NEAR(a.position().y, 0.5f, 0.02f);

    a.GetComponent<SphereCollider>()->radius = 1;
    t.Steps(100);
    EXPECT_EQ(t.physics().counts().bulletShapes, 3u);
    EXPECT_NEAR(a.position().y, 1.0f, 0.02f) << "the edited ball stands on its new radius";
    EXPECT_NEAR(b.position().y, 0.5f, 0.02f) << "the other keeps the shape they shared";

    a.GetComponent<SphereCollider>()->radius = 0.5f;
    t.Steps(100);
    EXPECT_EQ(t.physics().counts().bulletShapes, 2u) << "the unused shape is freed";
    EXPECT_NEAR(a.position().y, 0.5f, 0.02f);
}

TEST(BulletSync, ATriggerTurnedSolidHoldsWhatFallsOnItAndTurnedBackLetsItThrough) {
    PhysicsTestWorld t;
    BoxCollider& floor = t.TriggerBox("Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    RigidBody& first = t.DynamicBall("First", Vector3(0, 2, 0));
    t.Steps(60);
    EXPECT_LT(first.position().y, -1) << "a trigger holds nothing";

    floor.isTrigger = false;
    RigidBody& second = t.DynamicBall("Second", Vector3(3, 2, 0));
    t.Steps(100);
    EXPECT_NEAR(second.position().y, 0.5f, 0.02f);

    floor.isTrigger = true;
    t.Steps(60);
    EXPECT_LT(second.position().y, -1);
}

TEST(BulletSync, ABodyBuiltOutsideBulletsWorldGetsItsBulletBodyWhenItEnters) {
    PhysicsTestWorld t;
    t.Ground();
    RigidBody& body = t.DynamicBall("Ball", Vector3(0, 3, 0));
    body.isKinematic = true;
    body.gridOnly = true;
    t.Steps(2);
    EXPECT_EQ(t.physics().counts().bulletBodies, 0u);
    body.transform().SetPosition(Vector3(2, 3, 0));
    t.Steps(1);
    EXPECT_NEAR(body.velocity().x, 2 / t.world.time.fixedDeltaTime, 1e-2f) << "as its transform moved";
    t.Steps(1);
    EXPECT_EQ(body.velocity(), Vector3(0)) << "standing still since";

    // Let go, it falls from where its transform took it, with the velocity it is given at once.
    body.isKinematic = false;
    body.SetVelocity(Vector3(1, 0, 0));
    EXPECT_EQ(t.physics().counts().bulletBodies, 1u);
    t.Steps(100);
    EXPECT_NEAR(body.position().y, 0.5f, 0.02f);
    EXPECT_GT(body.position().x, 2.5f);

    // Held again and back out of the world: it keeps its Bullet body and follows its transform.
    body.isKinematic = true;
    t.Steps(1);
    EXPECT_EQ(t.physics().counts().bodiesInBullet, 0u);
    EXPECT_EQ(t.physics().counts().bulletBodies, 1u);
    body.transform().SetPosition(Vector3(-4, 2, 0));
    t.Steps(1);
    body.isKinematic = false;
    t.Steps(100);
    EXPECT_NEAR(body.position().x, -4, 0.05f);
    EXPECT_NEAR(body.position().y, 0.5f, 0.02f);
}

TEST(BulletSync, EditsAndWorldShapesReadOnWorkerThreadsEndTheSameAsOnOne) {
    // Small figures in a ring, each a kinematic body with a sensing child and a fist on a child of
    // that, all walking round: their world shapes are made on the threads, cut in several chunks.
    auto play = [](int threads) {
        PhysicsTestWorld t;
        t.world.jobs.SetThreads(threads);
        t.Ground();
        std::vector<Transform*> walkers;
        for (int i = 0; i < 200; ++i) {
            const float a = i * 0.0314f;
            RigidBody& body =
                t.Capsule("Body" + std::to_string(i), Vector3(12 * std::cos(a), 1, 12 * std::sin(a)));
            body.isKinematic = true;
            body.gridOnly = true;
            SceneObject& sense = t.world.CreateObject("Sense", &body.transform());
            sense.AddComponent<SphereCollider>()->isTrigger = true;
            sense.transform().SetLocalPosition(Vector3(0, 0.2f, 0.1f));
            SceneObject& fist = t.world.CreateObject("Fist", &sense.transform());
            fist.AddComponent<BoxCollider>()->size = Vector3(0.2f);
            fist.transform().SetLocalPosition(Vector3(0.3f, 0, 0.2f));
            if (i % 7 == 0) t.Log(sense);
            walkers.push_back(&body.transform());
        }
        for (int step = 0; step < 60; ++step) {
            if (step == 20) {  // edits and leavings, dealt with in the colliders' order either way
                for (std::size_t i = 0; i < walkers.size(); i += 11) {
                    Transform* sense = walkers[i]->Find("Sense");
                    sense->sceneObject().GetComponent<SphereCollider>()->radius = 0.9f;
                    sense->Find("Fist")->sceneObject().GetComponent<BoxCollider>()->isTrigger = true;
                }
                for (std::size_t i = 5; i < walkers.size(); i += 13) {
                    t.world.Destroy(walkers[i]->sceneObject());
                    walkers[i] = nullptr;
                }
            }
            for (std::size_t i = 0; i < walkers.size(); ++i) {
                if (!walkers[i]) continue;
                const float a = i * 0.0314f + step * 0.01f * (i % 3 == 0 ? -1 : 1);
                walkers[i]->SetPositionAndRotation(Vector3(12 * std::cos(a), 1, 12 * std::sin(a)),
                                                   math::Euler(Vector3(0, step * 3.0f + i, 0)));
            }
            t.Steps(1);
        }
        std::vector<std::string> seen = t.lines;
        for (Collider* c : t.physics().OverlapSphere(Vector3(12, 1, 0), 3, kAllLayers, true))
            seen.push_back(c->sceneObject().name + " near");
        return seen;
    };
    const std::vector<std::string> one = play(1);
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(play(4), one);
}
