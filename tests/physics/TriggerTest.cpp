#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace physics_test;

namespace {
using Lines = std::vector<std::string>;

// A ball that crosses a 2 m volume along +x at 5 m/s in 1.2 s.
struct Crossing : PhysicsTestWorld {
    // The ball moves 5 * 0.02 = 0.1 m per step, so 60 steps take it from x = -3 to 3, clear of the
    // volume on both sides. Both objects log into the same list.
    Crossing() {
        volume = &TriggerBox("Car", Vector3(0, 0, 0), Vector3(2, 2, 2));
        ball = &DynamicBall("Leader", Vector3(-3, 0, 0), 0.3f);
        ball->useGravity = false;
        ball->SetVelocity(Vector3(5, 0, 0));
        Log(volume->sceneObject());
        Log(ball->sceneObject());
    }
    BoxCollider* volume;
    RigidBody* ball;
};
}  // namespace

TEST(TriggerVolume, BodyCrossingBeginsStaysAndEndsOnceEachInOrder) {
    Crossing t;
    t.Steps(60);
    const Lines car = t.LinesOf("Car");
    // An assertion, not an expectation, because front, back and the loop below rely on there being
    // lines.
    ASSERT_GE(car.size(), 3u);
    EXPECT_EQ(car.front(), "Car begin Leader");
    EXPECT_EQ(car.back(), "Car end Leader");
    for (std::size_t i = 1; i + 1 < car.size(); ++i) EXPECT_EQ(car[i], "Car stay Leader");
    // Overlap lasts from x = -1.3 to 1.3: 2.6 m at 5 m/s, about 26 steps.
    EXPECT_NEAR(static_cast<int>(car.size()), 27, 2);
    // The body hears the same moments about the volume.
    const Lines leader = t.LinesOf("Leader");
    ASSERT_EQ(leader.size(), car.size());
    EXPECT_EQ(leader.front(), "Leader begin Car");
    EXPECT_EQ(leader.back(), "Leader end Car");
}

TEST(TriggerVolume, StaticVolumeSeesAKinematicBodyMoveIn) {
    PhysicsTestWorld t;
    // The pad covers y from -0.1 to 0.1. The capsule's lower tip is at 0.5 - 0.6 = -0.1, so it
    // overlaps the pad once it stands above it.
    BoxCollider& pad = t.TriggerBox("Pad", Vector3(0, 0, 0), Vector3(2, 0.2f, 2));
    t.Log(pad.sceneObject());
    RigidBody& leader = t.Capsule("Leader", Vector3(-4, 0.5f, 0));
    leader.isKinematic = true;
    t.Steps(3);
    EXPECT_TRUE(t.lines.empty());
    // The 4 m move is made in a single step, and the contact must begin in that same step.
    leader.MovePosition(Vector3(0, 0.5f, 0));
    t.Steps(1);
    EXPECT_EQ(t.lines, Lines{"Pad begin Leader"});
}

TEST(TriggerVolume, MovingVolumesSenseOtherVolumesAndStaticColliders) {
    PhysicsTestWorld t;
    BoxCollider& sensor = t.TriggerBox("Sensor", Vector3(0, 0, 0), Vector3(1, 1, 1));
    // The kinematic body makes the sensor count as moving, which lets it sense colliders that
    // never move.
    sensor.sceneObject().AddComponent<RigidBody>()->isKinematic = true;
    // The sensor covers x from -0.5 to 0.5, the car volume starts at 0.3 and the wall ends at
    // -0.3, so both overlap it by 0.2. The far wall ends at -2.5.
    t.TriggerBox("CarVolume", Vector3(0.8f, 0, 0), Vector3(1, 1, 1));
    t.StaticBox("Wall", Vector3(-0.8f, 0, 0), Vector3(1, 1, 1));
    t.StaticBox("FarWall", Vector3(-3, 0, 0), Vector3(1, 1, 1));
    t.Log(sensor.sceneObject());
    t.Steps(1);
    EXPECT_EQ(t.lines, (Lines{"Sensor begin CarVolume", "Sensor begin Wall"}));
    // Two things that never move are no contact: the car volume does not sense the wall.
    t.lines.clear();
    // The bumper covers x from 0.8 to 1.8 and y from 0.3 to 1.3. It overlaps the car volume but
    // clears the sensor by 0.3, so any bumper line would come from two things that never move.
    t.StaticBox("Bumper", Vector3(1.3f, 0.8f, 0), Vector3(1, 1, 1));
    // The log joins after the contact began, so the car volume hears a stay and no begin.
    t.Log(*t.world.Find("CarVolume"));
    t.Steps(1);
    EXPECT_EQ(t.lines, (Lines{"Sensor stay CarVolume", "CarVolume stay Sensor", "Sensor stay Wall"}));
}

TEST(TriggerVolume, RotatedAndRoundShapesOverlapExactly) {
    // A capsule just outside a rotated box's corner region: bounds overlap, shapes do not.
    PhysicsTestWorld t;
    BoxCollider& box = t.TriggerBox("Diamond", Vector3(0, 0, 0), Vector3(2, 2, 2));
    box.transform().SetRotation(math::Euler(0, 45, 0));
    t.Log(box.sceneObject());
    SceneObject& near = t.world.CreateObject("Near");
    near.transform().SetPosition(Vector3(1, 0, 1));  // inside the bounds (±1.41), 0.41 off the face
    auto* cap = near.AddComponent<CapsuleCollider>();
    cap->radius = 0.2f;
    near.AddComponent<RigidBody>()->useGravity = false;
    t.Steps(2);
    EXPECT_TRUE(t.lines.empty());
    // Nothing moves here. Only the radius changes, and the next step has to use the new shape.
    cap->radius = 0.5f;  // now it reaches the face
    t.Steps(1);
    EXPECT_EQ(t.lines, Lines{"Diamond begin Near"});
}

TEST(TriggerVolume, SwitchingAColliderOffEndsItsContactsAndOnAgainBeginsThem) {
    Crossing t;
    t.ball->SetVelocity(Vector3(0, 0, 0));
    // Set before the first step, so the ball starts inside the volume. Two steps bring the contact
    // about, and clearing the lines drops its begin.
    t.ball->transform().SetPosition(Vector3(0, 0, 0));
    t.Steps(2);
    t.lines.clear();
    auto* ballCollider = t.ball->sceneObject().GetComponent<SphereCollider>();
    ballCollider->SetEnabled(false);
    t.Steps(2);
    // Two steps ran, yet the end is reported just once.
    EXPECT_EQ(t.LinesOf("Car"), Lines{"Car end Leader"});
    t.lines.clear();
    // Off and on again between two steps still makes a fresh contact.
    ballCollider->SetEnabled(true);
    t.Steps(1);
    // Both switches fall between the same two steps, so comparing only the overlap before and
    // after would show no change. The end and the new begin must still be reported.
    ballCollider->SetEnabled(false);
    ballCollider->SetEnabled(true);
    t.Steps(1);
    EXPECT_EQ(t.LinesOf("Car"), (Lines{"Car begin Leader", "Car end Leader", "Car begin Leader"}));
}

TEST(TriggerVolume, HidingAnObjectEndsItsContacts) {
    Crossing t;
    t.ball->SetVelocity(Vector3(0, 0, 0));
    t.ball->transform().SetPosition(Vector3(0, 0, 0));
    t.Steps(2);
    t.lines.clear();
    t.ball->sceneObject().SetActive(false);
    t.Steps(1);
    EXPECT_EQ(t.lines, Lines{"Car end Leader"});  // the hidden object itself hears nothing
}

TEST(TriggerVolume, DestroyingAnOverlappingObjectOrColliderEndsItsContacts) {
    // Destroying the object and destroying only its collider take different routes, so both are
    // tried from the same starting contact.
    for (bool wholeObject : {true, false}) {
        Crossing t;
        t.ball->SetVelocity(Vector3(0, 0, 0));
        t.ball->transform().SetPosition(Vector3(0, 0, 0));
        t.Steps(2);
        t.lines.clear();
        if (wholeObject) t.world.Destroy(t.ball->sceneObject());
        else t.world.Destroy(*t.ball->sceneObject().GetComponent<SphereCollider>());
        t.Steps(3);
        const Lines car = t.LinesOf("Car");
        ASSERT_FALSE(car.empty());
        EXPECT_EQ(car.back(), "Car end Leader") << (wholeObject ? "object" : "collider");
        // Three steps ran after the removal, so an end repeated on later steps would show up here.
        EXPECT_EQ(std::count(car.begin(), car.end(), "Car end Leader"), 1);
        // An object on its way out leaves the simulation at the next step; a lone collider
        // component leaves when it is freed at the end of that frame.
        if (wholeObject) {
            EXPECT_EQ(car.size(), 1u);
        }
    }
}

TEST(TriggerVolume, ContactMomentsReachTheParentThatCarriesTheBody) {
    PhysicsTestWorld t;
    t.TriggerBox("Collector0", Vector3(0, 0, 0), Vector3(2, 2, 2));
    SceneObject& stickman = t.world.CreateObject("Stickman");
    stickman.transform().SetPosition(Vector3(0, 0, 0));
    // The body is on the parent and the only collider on the child, so a contact involves both
    // objects.
    stickman.AddComponent<RigidBody>()->useGravity = false;
    SceneObject& chest = t.world.CreateObject("Chest", &stickman.transform());
    chest.AddComponent<SphereCollider>()->radius = 0.3f;
    t.Log(stickman);
    t.Log(chest);
    t.Steps(1);
    // The object with the collider hears first, then the parent that carries the body. The end
    // below follows the same order.
    EXPECT_EQ(t.lines, (Lines{"Chest begin Collector0", "Stickman begin Collector0"}));
    t.lines.clear();
    chest.GetComponent<SphereCollider>()->SetEnabled(false);
    t.Steps(1);
    EXPECT_EQ(t.lines, (Lines{"Chest end Collector0", "Stickman end Collector0"}));
}

TEST(TriggerVolume, SwitchedOffComponentsHearNothing) {
    Crossing t;
    // Only the listener is switched off, not the collider, so the contact still happens and the
    // ball still hears it.
    t.volume->sceneObject().GetComponent<ContactLog>()->SetEnabled(false);
    t.Steps(60);
    EXPECT_TRUE(t.LinesOf("Car").empty());
    EXPECT_FALSE(t.LinesOf("Leader").empty());
}

TEST(TriggerVolume, ReportOrderIsStableAcrossRuns) {
    auto run = [] {
        PhysicsTestWorld t;
        // The six volumes are 0.3 apart and 1 wide, so they overlap and the ball is in several at
        // once. Having no bodies, they make no contacts with each other.
        for (int i = 0; i < 6; ++i) {
            BoxCollider& v = t.TriggerBox("V" + std::to_string(i), Vector3(i * 0.3f, 0, 0), Vector3(1, 1, 1));
            t.Log(v.sceneObject());
        }
        RigidBody& b = t.DynamicBall("B", Vector3(-2, 0, 0), 0.2f);
        b.useGravity = false;
        b.SetVelocity(Vector3(4, 0, 0));
        // At 0.08 m per step the ball travels 4.8 m, from -2 to 2.8, past the last volume's far
        // face at 2.
        t.Steps(60);
        return t.lines;
    };
    const Lines first = run();
    EXPECT_GT(first.size(), 20u);
    // Each run builds a new world, so the order must not rest on where objects happen to lie in
    // memory.
    EXPECT_EQ(first, run());
}

namespace {
// Hears stays through the log it derives from, without an override of its own.
struct InheritedLog : ContactLog {};
// Hears only the first and last moment of a visit.
struct VisitCounter : Component {
    // Counts instead of logging, and leaves the stay handler alone, so it can stand beside a log
    // as a component that ignores stays.
    int begins = 0, ends = 0;
    void OnTriggerBegin(Collider&) override { ++begins; }
    void OnTriggerEnd(Collider&) override { ++ends; }
};
}  // namespace

TEST(TriggerVolume, StaysReachInheritedHandlersPastComponentsThatIgnoreThem) {
    PhysicsTestWorld t;
    BoxCollider& volume = t.TriggerBox("Car", Vector3(0, 0, 0), Vector3(2, 2, 2));
    RigidBody& ball = t.DynamicBall("Leader", Vector3(-3, 0, 0), 0.3f);
    ball.useGravity = false;
    ball.SetVelocity(Vector3(5, 0, 0));
    // The counter is added ahead of the log on the same object, so stays must get past a component
    // that does not handle them.
    auto* counter = volume.sceneObject().AddComponent<VisitCounter>();
    // The list is set by hand because Log() adds a plain ContactLog. Without a list the component
    // writes nothing.
    volume.sceneObject().AddComponent<InheritedLog>()->lines = &t.lines;
    t.Steps(60);
    EXPECT_EQ(counter->begins, 1);
    EXPECT_EQ(counter->ends, 1);
    const Lines car = t.LinesOf("Car");
    ASSERT_GE(car.size(), 3u);
    EXPECT_EQ(car.front(), "Car begin Leader");
    EXPECT_EQ(car.back(), "Car end Leader");
    // Apart from the first and last line, every line must be a stay, so the count is the size
    // minus 2.
    EXPECT_EQ(std::count(car.begin(), car.end(), "Car stay Leader"), static_cast<long>(car.size()) - 2);
    EXPECT_NEAR(static_cast<int>(car.size()), 27, 2);
}

namespace {
// Counts the moments it hears; may switch its stays off and on.
struct StayCounter : Component {
    int begins = 0, stays = 0, ends = 0;
    void OnTriggerBegin(Collider&) override { ++begins; }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerEnd(Collider&) override { ++ends; }
};
}  // namespace

TEST(TriggerVolume, StaysFollowTheirListenersSwitchedAddedAndRemovedMidContact) {
    Crossing t;  // the ball is inside the volume from about step 17 to step 43
    SceneObject& car = t.volume->sceneObject();
    auto* carLog = car.GetComponent<ContactLog>();
    t.Steps(20);
    ASSERT_EQ(t.LinesOf("Car begin").size(), 1u);
    ASSERT_EQ(car.triggerStayListeners(), 1);

    // Switched off: the volume's log hears no stays, but still the end; the ball hears on.
    carLog->SetHearsTriggerStays(false);
    EXPECT_EQ(car.triggerStayListeners(), 0);
    const std::size_t carStays = t.LinesOf("Car stay").size(), ballStays = t.LinesOf("Leader stay").size();
    t.Steps(4);
    EXPECT_EQ(t.LinesOf("Car stay").size(), carStays);
    EXPECT_EQ(t.LinesOf("Leader stay").size(), ballStays + 4);

    // A listener added mid-contact hears stays from the next step and the end, but no begin; one
    // destroyed hears nothing more.
    auto* late = car.AddComponent<StayCounter>();
    auto* gone = car.AddComponent<StayCounter>();
    t.Steps(1);
    EXPECT_EQ(late->stays, 1);
    t.world.Destroy(*gone);
    t.Steps(2);
    EXPECT_EQ(late->stays, 3);
    EXPECT_EQ(car.triggerStayListeners(), 1) << "the destroyed counter is no longer counted";

    // Switched on again mid-contact: stays reach the log in the next step.
    carLog->SetHearsTriggerStays(true);
    t.Steps(1);
    EXPECT_EQ(t.LinesOf("Car stay").size(), carStays + 1);
    t.Steps(40);
    EXPECT_EQ(t.LinesOf("Car end").size(), 1u);
    EXPECT_EQ(late->begins, 0);
    EXPECT_EQ(late->ends, 1);
    EXPECT_EQ(late->stays, static_cast<int>(t.LinesOf("Car stay").size() - carStays) + 3)
        << "the late counter heard every stay of the visit from its first step on";

    // A type that never overrides the stay cannot be switched on for it.
    auto* visits = car.AddComponent<VisitCounter>();
    visits->SetHearsTriggerStays(true);
    EXPECT_FALSE(visits->hearsTriggerStays());
    EXPECT_EQ(car.triggerStayListeners(), 2);
}

TEST(TriggerVolume, AContactNobodyHearsStaysForStillBeginsAndEndsOnBothSides) {
    Crossing t;
    for (SceneObject* o : {&t.volume->sceneObject(), &t.ball->sceneObject()})
        o->GetComponent<ContactLog>()->SetHearsTriggerStays(false);
    t.Steps(60);
    EXPECT_EQ(t.lines, (Lines{"Car begin Leader", "Leader begin Car", "Car end Leader", "Leader end Car"}));
}

TEST(TriggerVolume, PairsAreTheSameInTheSameOrderOnOneThreadOrFour) {
    auto run = [](int threads) {
        PhysicsTestWorld t;
        t.world.jobs.SetThreads(threads);
        // More volumes than one chunk of the pair pass takes, crossed by balls at several speeds.
        for (int i = 0; i < 900; ++i) {
            const float x = static_cast<float>(i % 30) * 0.7f, z = static_cast<float>(i / 30) * 0.7f;
            t.TriggerBox("V" + std::to_string(i), Vector3(x, 0, z), Vector3(0.5f, 1, 0.5f));
        }
        for (int i = 0; i < 120; ++i) {
            RigidBody& b =
                t.DynamicBall("B" + std::to_string(i), Vector3(-1, 0, static_cast<float>(i) * 0.17f), 0.2f);
            b.useGravity = false;
            b.SetVelocity(Vector3(3 + static_cast<float>(i % 7), 0, 0));
            t.Log(b.sceneObject());
        }
        t.Steps(40);
        return t.lines;
    };
    const Lines serial = run(1);
    EXPECT_GT(serial.size(), 5000u);
    EXPECT_EQ(run(4), serial);
}

// The body's object hears its child colliders' stays; a listener there that comes, goes or is
// switched mid-contact is heard from at once, as is a child that moves to another body.
TEST(TriggerVolume, StaysOfAChildColliderFollowTheListenersOnItsBodysObject) {
    PhysicsTestWorld t;
    t.TriggerBox("Collector0", Vector3(0, 0, 0), Vector3(4, 2, 4));
    auto body = [&](const char* name) -> SceneObject& {
        SceneObject& o = t.world.CreateObject(name);
        o.AddComponent<RigidBody>()->isKinematic = true;
        return o;
    };
    SceneObject& stickman = body("Stickman");
    SceneObject& other = body("Other");
    SceneObject& chest = t.world.CreateObject("Chest", &stickman.transform());
    chest.AddComponent<SphereCollider>()->radius = 0.3f;
    t.Steps(2);
    auto* first = stickman.AddComponent<StayCounter>();
    t.Steps(2);
    EXPECT_EQ(first->stays, 2) << "a listener added to the body's object mid-contact";
    first->SetHearsTriggerStays(false);
    t.Steps(2);
    EXPECT_EQ(first->stays, 2);
    first->SetHearsTriggerStays(true);
    t.Steps(1);
    EXPECT_EQ(first->stays, 3);

    // The chest moves to the other body: the stays go there, and its end too.
    auto* second = other.AddComponent<StayCounter>();
    chest.transform().SetParent(&other.transform(), false);
    t.Steps(3);
    EXPECT_EQ(first->stays, 3);
    EXPECT_EQ(second->stays, 3);
    chest.GetComponent<SphereCollider>()->SetEnabled(false);
    t.Steps(1);
    EXPECT_EQ(second->ends, 1);
    EXPECT_EQ(first->ends, 0);
}
