/*
 * Checks when bodies begin a collision, and what switches that off: the layer matrix, ignored
 * pairs, disabled colliders and the kinematic opt-in. Tests build a fresh PhysicsTestWorld, attach
 * logs to the objects of interest, step the world, and compare the text lines the logs share, or
 * judge by height whether a body was held up or fell through. A log must be attached before the
 * steps whose contacts it should record.
 */
#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace physics_test;

namespace {
using Lines = std::vector<std::string>;
// Layer numbers, used both as an object's layer and as indices into the project's collision
// matrix.
constexpr int kHand = 11, kGood = 7, kGrabbed = 8;
}  // namespace

TEST(SolidContact, BeginIsReportedOnceToBothSidesWithTheOtherBodyAndPoints) {
    PhysicsTestWorld t;
    BoxCollider& ground = t.Ground();
    RigidBody& ball = t.DynamicBall("Ball", Vector3(0, 1, 0), 0.5f);
    ContactLog& ballLog = t.Log(ball.sceneObject());
    ContactLog& groundLog = t.Log(ground.sceneObject());
    t.Steps(100);
    // The whole list is compared, so a contact reported again during the resting steps would fail
    // here, as would a change of order between the two sides.
    EXPECT_EQ(t.lines, (Lines{"Ground hit Ball", "Ball hit Ground"}));
    EXPECT_EQ(ballLog.last.rigidBody, nullptr);  // the ground is static
    EXPECT_EQ(groundLog.last.rigidBody, &ball);
    ASSERT_FALSE(ballLog.last.contacts.empty());
    EXPECT_NEAR(ballLog.last.contacts[0].normal.y, 1, 0.05f);  // from the ground toward the ball
    EXPECT_NEAR(groundLog.last.contacts[0].normal.y, -1, 0.05f);
    EXPECT_NEAR(ballLog.last.contacts[0].point.y, 0, 0.05f);
    EXPECT_LT(groundLog.last.relativeVelocity.y, -3);  // the ball came down at about 4 m/s
}

TEST(SolidContact, CollisionMatrixAndIgnoredPairsSuppressContacts) {
    struct Case {
        const char* what;
        bool layersCollide;
        bool ignorePair;
        bool expectContact;
    };
    const Case cases[] = {
        {"both collide", true, false, true},
        {"layers ignore each other", false, false, false},
        {"pair ignored", true, true, false},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the matrix setting and ignored pairs of one case out of
        // the next.
        PhysicsTestWorld t;
        t.world.project.SetLayersCollide(kHand, kGood, c.layersCollide);
        BoxCollider& floor = t.StaticBox("Floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
        floor.sceneObject().layer = kGood;
        RigidBody& hand = t.DynamicBall("Hand", Vector3(0, 1, 0), 0.3f);
        hand.sceneObject().layer = kHand;
        SceneObject& volume = t.world.CreateObject("Volume");
        auto* sensor = volume.AddComponent<SphereCollider>();
        sensor->radius = 3;
        sensor->isTrigger = true;
        // The sensor shares the floor's layer, so the single hand/good matrix entry decides both
        // the trigger line and the solid hit. An ignored pair covers just two colliders, which is
        // why that case needs two calls below.
        volume.layer = kGood;
        if (c.ignorePair) {
            t.physics().IgnoreCollision(*hand.sceneObject().GetComponent<Collider>(), floor);
            t.physics().IgnoreCollision(*hand.sceneObject().GetComponent<Collider>(), *sensor);
        }
        t.Log(hand.sceneObject());
        t.Steps(60);
        const auto has = [&](const std::string& line) {
            return std::find(t.lines.begin(), t.lines.end(), line) != t.lines.end();
        };
        EXPECT_EQ(has("Hand begin Volume"), c.expectContact) << c.what;
        EXPECT_EQ(has("Hand hit Floor"), c.expectContact) << c.what;
        if (!c.expectContact) {
            // The floor spans y = -1 to 0, so a centre below -1 has passed through its whole
            // thickness.
            EXPECT_LT(hand.transform().position().y, -1) << c.what << ": falls through";
        }
    }
}

TEST(SolidContact, LayerChangedAtRunTimeTakesEffectAtTheNextStep) {
    PhysicsTestWorld t;
    // Only the grabbed/hand entry is switched off; the good starts on a layer that still collides
    // with the shelf's.
    t.world.project.SetLayersCollide(kGrabbed, kHand, false);
    BoxCollider& shelf = t.StaticBox("Shelf", Vector3(0, -0.5f, 0), Vector3(4, 1, 4));
    shelf.sceneObject().layer = kHand;
    RigidBody& good = t.DynamicBall("Good", Vector3(0, 0.5f, 0), 0.5f);
    good.sceneObject().layer = kGood;
    // Lets the contact settle first, so the later fall shows that an existing contact is dropped,
    // not merely that a new one is prevented.
    t.Steps(30);
    EXPECT_NEAR(good.transform().position().y, 0.5f, 0.05f);  // resting on the shelf
    good.sceneObject().layer = kGrabbed;
    t.Steps(30);
    EXPECT_LT(good.transform().position().y, -0.5f);  // falls through it now
}

TEST(SolidContact, IgnoringAndRestoringAPairOfTouchingColliders) {
    PhysicsTestWorld t;
    BoxCollider& floor = t.Ground();
    RigidBody& good = t.DynamicBox("Good", Vector3(0, 0.5f, 0), Vector3(1, 1, 1));
    Collider& goodCollider = *good.sceneObject().GetComponent<Collider>();
    t.Log(good.sceneObject());
    t.Steps(10);
    EXPECT_EQ(t.lines, Lines{"Good hit Ground"});
    t.physics().IgnoreCollision(goodCollider, floor);
    // Asked with the arguments swapped: ignoring holds in both directions.
    EXPECT_TRUE(t.physics().IsIgnoringCollision(floor, goodCollider));
    t.Steps(10);
    EXPECT_LT(good.transform().position().y, 0.3f);
    t.physics().IgnoreCollision(goodCollider, floor, false);
    // By now the box has sunk into the floor. It is lifted clear and its fall speed cleared, so
    // that it lands afresh instead of starting inside the floor.
    good.transform().SetPosition(Vector3(0, 1, 0));
    good.SetVelocity(Vector3(0));
    t.Steps(30);
    EXPECT_NEAR(good.transform().position().y, 0.5f, 0.05f);
    // The second line shows that ignoring the pair ended the first contact; had it been kept as
    // ongoing, the new landing would not count as a beginning.
    EXPECT_EQ(t.lines, (Lines{"Good hit Ground", "Good hit Ground"}));
}

TEST(SolidContact, SwitchedOffColliderLetsBodiesThrough) {
    PhysicsTestWorld t;
    BoxCollider& floor = t.Ground();
    RigidBody& good = t.DynamicBall("Good", Vector3(0, 0.5f, 0));
    t.Steps(200);
    // The sleep matters: a sleeping body is not moved by gravity, so the fall below requires that
    // switching off the floor wakes what rests on it.
    EXPECT_TRUE(good.IsSleeping());  // at rest long enough to sleep
    floor.SetEnabled(false);
    t.Steps(30);
    EXPECT_LT(good.transform().position().y, -0.5f);
}

TEST(SolidContact, AnIgnorePairOutlivesSwitchingOffAndGoesWithTheFreedCollider) {
    PhysicsTestWorld t;
    BoxCollider& floor = t.Ground();
    RigidBody& good = t.DynamicBox("Good", Vector3(0, 0.5f, 0), Vector3(1, 1, 1));
    Collider& goodCollider = *good.sceneObject().GetComponent<Collider>();
    t.physics().IgnoreCollision(goodCollider, floor);
    // One ignored pair takes two lists, one for each collider, so that either side can be asked.
    EXPECT_EQ(t.physics().counts().ignoreLists, 2u);
    floor.SetEnabled(false);
    floor.SetEnabled(true);
    t.Steps(20);
    EXPECT_LT(good.transform().position().y, 0.0f) << "still ignored after the floor came back";

    t.world.Destroy(good.sceneObject());
    t.Steps(2);
    EXPECT_EQ(t.physics().counts().ignoreLists, 0u) << "the floor's list went with its only partner";
    EXPECT_EQ(t.physics().counts().ignoredPairs, 0u);
    // A newcomer in the same place must be held up, which it would not be if the floor still
    // ignored more than the freed collider.
    RigidBody& next = t.DynamicBox("Next", Vector3(0, 0.5f, 0), Vector3(1, 1, 1));
    t.Steps(20);
    EXPECT_NEAR(next.transform().position().y, 0.5f, 0.05f) << "the floor ignores nothing now";

    // Restoring the last pair frees the lists too.
    Collider& nextCollider = *next.sceneObject().GetComponent<Collider>();
    t.physics().IgnoreCollision(nextCollider, floor);
    t.physics().IgnoreCollision(nextCollider, floor, false);
    EXPECT_EQ(t.physics().counts().ignoreLists, 0u);
}

// Two carriers walked by their agents are both kinematic: they meet only when both ask for it,
// their layers collide, and neither is pushed off the path its transform gives it.
TEST(SolidContact, KinematicBodiesThatAskForItBeginACollisionWithEachOther) {
    // askA and askB become kinematicContacts on A and B. The last two rows differ from the first
    // in one condition each: the layer matrix, or the moment of asking.
    struct Case {
        const char* what;
        bool askA, askB;
        bool layersCollide;
        bool askFromTheStart;  // else asked for only once the two already overlap
        bool expectHit;
    };
    const Case cases[] = {
        {"both ask", true, true, true, true, true},
        {"one asks", true, false, true, true, false},
        {"neither asks", false, false, true, true, false},
        {"layers ignore each other", true, true, false, true, false},
        {"asked for while overlapping", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        PhysicsTestWorld t;
        t.world.project.SetLayersCollide(kHand, kGood, c.layersCollide);
        t.StaticBox("Wall", Vector3(0, 0.6f, 3), Vector3(4, 1.2f, 0.5f));  // static: never news
        RigidBody& a = t.Capsule("A", Vector3(-3, 0.6f, 0), 0.4f, 1.6f);
        RigidBody& b = t.Capsule("B", Vector3(3, 0.6f, 0), 0.4f, 1.6f);
        a.sceneObject().layer = kHand;
        b.sceneObject().layer = kGood;
        for (RigidBody* body : {&a, &b}) {
            body->isKinematic = true;
            body->useGravity = false;
        }
        a.kinematicContacts = c.askFromTheStart && c.askA;
        b.kinematicContacts = c.askFromTheStart && c.askB;
        t.Log(a.sceneObject());
        t.Log(b.sceneObject());
        // They walk into each other and through, and A walks on into the wall.
        for (int i = 0; i < 60; ++i) {
            // x runs from -2.9 at i = 0 through 0 at i = 29 to 3 at i = 59, with min() capping
            // rounding at the end. B mirrors it, so the two centres coincide at i = 29. With radii
            // of 0.4 they touch once 2 * |x| drops to 0.8, at about i = 25.
            const float x = std::min(3.0f, -3 + 0.1f * static_cast<float>(i + 1));
            a.transform().SetPosition(Vector3(x, 0.6f, i < 40 ? 0.0f : 0.1f * static_cast<float>(i - 40)));
            b.transform().SetPosition(Vector3(-x, 0.6f, 0));
            // Set before this iteration's step, with the bodies already deep in each other: the
            // collision must begin without a fresh approach.
            if (!c.askFromTheStart && i == 29) {  // both stand at x = 0: overlapping
                a.kinematicContacts = c.askA;
                b.kinematicContacts = c.askB;
            }
            t.Steps(1);
            EXPECT_NEAR(a.position().x, x, 1e-4f) << c.what << ": a kinematic body goes where it is put";
            EXPECT_NEAR(b.position().x, -x, 1e-4f) << c.what;
        }
        // Exact lists again: each side hears of the other once, although they overlap for several
        // steps, and one body asking alone gives neither side a line.
        const Lines want = c.expectHit ? Lines{"A hit B", "B hit A"} : Lines{};
        EXPECT_EQ(t.lines, want) << c.what;
    }
}
