/*
 * Checks how a stickman's hand takes a good, holds it and lets it go, and what holding does to the
 * puppet's solver and the hand's mass. HandStage puts one stickman on the floor and counts the
 * grab and release events of its right hand, index 1. A test places a weightless good against a
 * hand, runs time so that contact can lead to a grab, and then ends the hold with ReleaseItem or
 * SubmitItem. The two differ in the state they leave the good in, and either one makes the hand
 * pause before it grabs again.
 */
#include "tests/common/GameTestWorld.h"

#include "platform/physics/ConfigurableJoint.h"

using namespace platform;

namespace {

struct HandStage : GameTestWorld {
    StickManController* stickman = nullptr;
    Puppet* puppet = nullptr;
    int grabs = 0, releases = 0;

    HandStage() {
        Floor();
        stickman = &Stickman(0, {0, 0, 0});
        puppet = stickman->GetComponentInParent<Puppet>();
        SceneObject& spot = world.CreateObject("Spot");
        stickman->SetNavigationTarget(Ref<Transform>(spot.transform()));
        // Both counters listen to the right hand alone, so whatever the left hand does leaves them
        // unchanged.
        Hand(*stickman, 1).OnGrabItem.Subscribe(this, [this] { ++grabs; });
        Hand(*stickman, 1).OnReleaseItem.Subscribe(this, [this] { ++releases; });
        // The stickman gets half a second to settle, because the goods are placed from the hand's
        // position at that moment.
        Run(0.5f);
    }
    /// A weightless good touching the right hand now.
    SceneObject& TouchingGood(const std::string& tag = "unGrabbed", const std::string& layer = "GrabItem") {
        const Vector3 hand = Hand(*stickman, 1).transform().position();
        SceneObject& good = Good(hand + Vector3(0.12f, 0, 0));
        good.tag = tag;
        good.layer = world.project.NameToLayer(layer);
        // Without gravity the good stays beside the hand until the contact is noticed.
        good.GetComponent<RigidBody>()->useGravity = false;
        return good;
    }
};

}  // namespace

TEST(Grab, TakesOnlyAFreeGoodOnItsLayer) {
    struct Case {
        const char* tag;
        const char* layer;
        bool taken;
    };
    // The tag and the layer must both fit: the second case fails on the layer alone, the third on
    // the tag alone.
    for (const Case c : {Case{"unGrabbed", "GrabItem", true}, Case{"unGrabbed", "Default", false},
                         Case{"Grabbed", "GrabItem", false}}) {
        HandStage stage;
        SceneObject& good = stage.TouchingGood(c.tag, c.layer);
        stage.Run(0.2f);
        Grab& hand = Hand(*stage.stickman, 1);
        EXPECT_EQ(hand.Grabbed(), c.taken) << c.tag << " on " << c.layer;
        EXPECT_EQ(stage.grabs, c.taken ? 1 : 0);
        if (!c.taken) continue;
        EXPECT_EQ(good.tag, "Grabbed");
        EXPECT_EQ(good.layer, stage.world.project.NameToLayer("GrabbedItem"));
        EXPECT_NE(hand.sceneObject().GetComponent<ConfigurableJoint>(), nullptr);
        // Welded: the good walks along with the stickman.
        const Vector3 offset = good.transform().position() - hand.transform().position();
        // Moving the puppet's target drags the body along; the good must keep its offset from the
        // hand to within 0.2.
        stage.puppet->target->Translate({1.5f, 0, 0}, true);
        stage.Run(1.0f);
        EXPECT_LT(math::Distance(good.transform().position() - hand.transform().position(), offset), 0.2f);
    }
}

TEST(Grab, TwoHeldGoodsMultiplyTheSolverPassesByAHundredAndLettingGoRestoresThem) {
    HandStage stage;
    // The iteration count and the hand mass are read before any grab, as the values that must come
    // back at the end.
    const int base = stage.puppet->solverIterations;
    const float handMass = Hand(*stage.stickman, 1).GetComponent<RigidBody>()->mass;
    SceneObject& right = stage.TouchingGood();
    const Vector3 leftHand = Hand(*stage.stickman, 0).transform().position();
    SceneObject& left = stage.Good(leftHand - Vector3(0.12f, 0, 0));
    left.GetComponent<RigidBody>()->useGravity = false;
    stage.Run(0.2f);
    ASSERT_TRUE(Hand(*stage.stickman, 0).Grabbed());
    ASSERT_TRUE(Hand(*stage.stickman, 1).Grabbed());
    EXPECT_EQ(stage.puppet->solverIterations, base * 100);
    EXPECT_FLOAT_EQ(Hand(*stage.stickman, 1).GetComponent<RigidBody>()->mass, handMass * Grab::massMlp);

    // Dropped: free again for any hand. Handed over: still taken, its collider off.
    EXPECT_EQ(Hand(*stage.stickman, 1).ReleaseItem(), &right.transform());
    EXPECT_EQ(right.tag, "unGrabbed");
    EXPECT_EQ(right.layer, stage.world.project.NameToLayer("GrabItem"));
    EXPECT_TRUE(right.GetComponent<Collider>()->enabled());
    // The submitted good keeps its Grabbed tag and layer, which stops another hand from taking it.
    EXPECT_EQ(Hand(*stage.stickman, 0).SubmitItem(), &left.transform());
    EXPECT_EQ(left.tag, "Grabbed");
    EXPECT_EQ(left.layer, stage.world.project.NameToLayer("GrabbedItem"));
    EXPECT_FALSE(left.GetComponent<Collider>()->enabled());

    // Both hands are empty now, so the solver count and the mass are back at the values noted at
    // the start.
    EXPECT_EQ(stage.puppet->solverIterations, base);
    EXPECT_FLOAT_EQ(Hand(*stage.stickman, 1).GetComponent<RigidBody>()->mass, handMass);
    // One release is counted for the right hand's ReleaseItem; the SubmitItem above was the left
    // hand's and is not heard here.
    EXPECT_EQ(stage.releases, 1);
    // An empty hand gives nothing and reports nothing.
    EXPECT_EQ(Hand(*stage.stickman, 1).ReleaseItem(), nullptr);
    EXPECT_EQ(Hand(*stage.stickman, 1).SubmitItem(), nullptr);
    EXPECT_EQ(stage.releases, 1);
    // The joint is looked for after a little time has run, not straight after the release.
    stage.Run(0.1f);
    EXPECT_EQ(Hand(*stage.stickman, 1).sceneObject().GetComponent<ConfigurableJoint>(), nullptr);
}

TEST(Grab, AHandThatLetGoIgnoresGoodsForOneSecond) {
    HandStage stage;
    SceneObject& first = stage.TouchingGood();
    stage.Run(0.2f);
    ASSERT_TRUE(Hand(*stage.stickman, 1).Grabbed());
    // Submitting starts the pause. The first good is then destroyed so that it can't be what the
    // hand touches later.
    Hand(*stage.stickman, 1).SubmitItem();
    stage.world.Destroy(first);
    stage.Run(0.3f);
    SceneObject& early = stage.TouchingGood();
    stage.Run(0.3f);
    EXPECT_FALSE(Hand(*stage.stickman, 1).Grabbed()) << "grabbed 0.6 s after letting go";
    // The early good goes too, and the next one arrives at 0.3 + 0.3 + 0.5 = 1.1 s, just past the
    // pause.
    stage.world.Destroy(early);
    stage.Run(0.5f);
    stage.TouchingGood();
    stage.Run(0.2f);
    EXPECT_TRUE(Hand(*stage.stickman, 1).Grabbed()) << "still refusing 1.1 s after letting go";
}
