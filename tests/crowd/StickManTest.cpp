/*
 * Runs stickmen in small simulated worlds and checks what they hold, whom they attack and where
 * they walk. OneStickman sets the stage for the tests about a single stickman: a floor, a spot
 * that stands in for its leader's sign, and counters fed by the grab and release events. Grabs,
 * walking and falling need simulated time, so the tests change something, advance the world with
 * Run or RunUntil, and then read the outcome. Tests about attacks read the animator's
 * "ActionIndex", where 1 is an attack under way. The last two tests build their own worlds because
 * they need stickmen of both teams.
 */
#include "tests/common/GameTestWorld.h"

#include "crowd/Punch.h"
#include "platform/anim/Animator.h"
#include "platform/nav/NavAgent.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

struct OneStickman : GameTestWorld {
    StickManController* s = nullptr;
    // Default member initializers run before the constructor body, so floor and spot both exist by
    // the time Stickman() is called there. The comma operator drops the result of Floor() and
    // binds the reference to the new object.
    SceneObject& spot = (Floor(), world.CreateObject("Spot"));  // the ground first
    int grabs = 0, releases = 0;

    explicit OneStickman(int team = 0) {
        s = &Stickman(team, {0, 0, 0});
        // The sign is set before SetTargetToPlayerSign, which makes the spot the walking target;
        // the car test later expects the navigation to return to this same transform.
        s->sign = Ref<Transform>(spot.transform());
        s->SetTargetToPlayerSign();
        // Both callbacks capture this, so a OneStickman must stay where it was built; a copy's
        // events would still count into the first one.
        s->OnGrabItem.Subscribe(this, [this] { ++grabs; });
        s->OnReleaseItem.Subscribe(this, [this] { ++releases; });
        Run(0.5f);
    }
    /// A weightless free good touching the stickman's right hand.
    SceneObject& GoodInHand(int value = 20) {
        // The good starts 0.12 to the right of hand 1 at the same height. Without gravity it stays
        // there during the 0.2 s the hand gets to take it, instead of dropping out of reach.
        SceneObject& good = Good(Hand(*s, 1).transform().position() + Vector3(0.12f, 0, 0), value);
        good.GetComponent<RigidBody>()->useGravity = false;
        Run(0.2f);
        EXPECT_TRUE(Hand(*s, 1).Grabbed());
        return good;
    }
    // Reads the navigation agent's position, which can differ from that of the physical body, for
    // instance while the puppet lies on the ground.
    Vector3 Where() const { return s->navigation()->agent->transform().position(); }
};

}  // namespace

// Visits the rival's car first with the good still in hand, then its own, so one good worth 30
// shows both that the wrong car takes nothing and that the right one scores it once.
TEST(StickMan, EnteringAndLeavingItsCarHandsOverTwiceAndSendsItBackToItsLeader) {
    OneStickman stage;
    CollectorArea& rivalCar = stage.Car(1, {-5, 0, 0});
    CollectorArea& car = stage.Car(0, {5, 0, 0});
    Text* score = stage.world.CreateObject("Score").AddComponent<Text>();
    car.linked_text = score;
    stage.GoodInHand(30);
    EXPECT_EQ(stage.grabs, 1);

    // A rival team's car is passed through without a hand-over.
    stage.s->car = Ref<Transform>(rivalCar.transform());
    stage.s->SetTargetToCar();
    // The rival car stands at x = -5, so passing -4.5 means the stickman has come within half a
    // unit of its centre along x and had its chance to hand over.
    ASSERT_TRUE(stage.RunUntil([&] { return stage.Where().x < -4.5f; }, 4));
    EXPECT_EQ(stage.releases, 0);
    EXPECT_TRUE(Hand(*stage.s, 1).Grabbed());

    stage.s->car = Ref<Transform>(car.transform());
    stage.s->SetTargetToCar();
    ASSERT_TRUE(stage.RunUntil([&] { return stage.releases == 1; }, 6));
    EXPECT_FALSE(Hand(*stage.s, 1).Grabbed());
    EXPECT_EQ(stage.s->navigation()->target.Get(), &stage.spot.transform()) << "runs back to its leader";
    // On its way out the stickman hands over again: nothing to submit, still reported.
    ASSERT_TRUE(stage.RunUntil([&] { return stage.releases == 2; }, 6));
    stage.Run(0.5f);
    // Two releases were reported, yet the total is 30 and not 60: the second found empty hands and
    // added nothing.
    EXPECT_EQ(car.total, 30);
    EXPECT_EQ(score->text, "30");
    EXPECT_EQ(rivalCar.total, 0);

    // The next grab after a hand-over is reported again.
    stage.Run(1.0f);
    stage.GoodInHand();
    EXPECT_EQ(stage.grabs, 2);
}

TEST(StickMan, APunchDropsItsGoodsForAnyTeamAndItsNextGrabGoesUnreported) {
    OneStickman stage;
    SceneObject& good = stage.GoodInHand();
    Puppet* puppet = stage.s->GetComponentInParent<Puppet>();
    // The state, the hand and the good's tag and layer are checked before the next tick, so GetHit
    // must unpin the puppet and drop the good within the call itself.
    stage.s->GetHit({0, 0, 5});
    EXPECT_EQ(puppet->state(), PuppetState::Unpinned);
    EXPECT_FALSE(Hand(*stage.s, 1).Grabbed());
    EXPECT_EQ(good.tag, "unGrabbed");
    EXPECT_EQ(good.layer, stage.world.project.NameToLayer("GrabItem"));
    EXPECT_EQ(stage.releases, 0) << "a punch is no hand-over";
    stage.Run(0.05f);
    EXPECT_FALSE(stage.s->navigation()->agent->enabled()) << "the agent waits while the body is down";

    ASSERT_TRUE(stage.RunUntil([&] { return puppet->isStanding(); }, 4));
    // Standing up does not bring the agent back at once in this check; it gets another 1.2 s
    // before it must be enabled again.
    stage.Run(1.2f);
    EXPECT_TRUE(stage.s->navigation()->agent->enabled());
    stage.GoodInHand();
    // The count stays at 1 although a second good was taken, because a grab is reported again
    // after a hand-over and the punch raised no release event.
    EXPECT_EQ(stage.grabs, 1) << "still counted as holding since its last hand-over";
}

TEST(StickMan, AttacksOnlyStandingRivalsAndStopsWhenARivalLeaves) {
    OneStickman stage(1);
    Animator* anim = stage.s->GetComponentInParent<Animator>();
    // Builds something the stickman could sense: a collider on an object tagged as asked, with a
    // StickManController or without. The tests pass it straight to the trigger methods, so no
    // physical contact is needed.
    auto sensed = [&](const char* tag, bool withStickman, bool down) -> Collider& {
        SceneObject& o = stage.world.CreateObject(tag);
        o.tag = tag;
        if (withStickman) o.AddComponent<StickManController>()->isLoseBalance = down;
        return *o.AddComponent<SphereCollider>();
    };
    Collider& mate = sensed("Puppet1", true, false);
    Collider& fallen = sensed("Puppet0", true, true);
    Collider& bare = sensed("Puppet", true, false);
    Collider& stranger = sensed("Puppet0", false, false);
    auto action = [&] { return anim->GetInteger("ActionIndex"); };

    // For this stickman of team 1, "Puppet1" is a team mate, the fallen "Puppet0" has lost its
    // balance and the stranger has a rival's tag but no controller. None of them may move the
    // action away from 0.
    stage.s->OnTriggerBegin(mate);
    stage.s->OnTriggerBegin(fallen);
    stage.s->OnTriggerStay(fallen);
    stage.s->OnTriggerBegin(stranger);
    EXPECT_EQ(action(), 0);
    stage.s->OnTriggerEnd(fallen);
    EXPECT_EQ(action(), -1) << "leaving ends the fight whatever the rival's balance";
    stage.s->OnTriggerStay(bare);
    EXPECT_EQ(action(), 1) << "a bare \"Puppet\" is a rival";
    // A team mate leaving must not end the fight with someone else, so the action stays at 1.
    stage.s->OnTriggerEnd(mate);
    EXPECT_EQ(action(), 1);
}

TEST(StickMan, BothHandsFullIsNotHelpedTowardAnotherGood) {
    OneStickman stage;
    // Mirrors GoodInHand on the left side with hand 0. The run inside GoodInHand then gives both
    // hands time to close, which the count of 2 confirms.
    SceneObject& left = stage.Good(Hand(*stage.s, 0).transform().position() - Vector3(0.12f, 0, 0));
    left.GetComponent<RigidBody>()->useGravity = false;
    stage.GoodInHand();
    ASSERT_EQ(stage.s->heldCount(), 2);
    SceneObject& third = stage.Good({0.6f, 0.2f, -0.2f});
    third.GetComponent<RigidBody>()->useGravity = false;
    stage.Run(0.3f);
    EXPECT_LT(math::Magnitude(third.GetComponent<RigidBody>()->velocity()), 0.5f);

    // One hand free again: the next sensed good is pulled toward it.
    Hand(*stage.s, 0).SubmitItem();
    SceneObject& fourth = stage.Good({-0.6f, 0.2f, 0.6f});
    fourth.GetComponent<RigidBody>()->useGravity = false;
    stage.Run(0.05f);
    EXPECT_GT(math::Magnitude(fourth.GetComponent<RigidBody>()->velocity()), 2.0f);
}

TEST(NavMeshPuppet, SpreadsAroundAStillTargetStopsThereAndIgnoresItAfterStopping) {
    OneStickman stage;
    stage.spot.transform().SetPosition({4, 0, 0});
    stage.Run(0.1f);
    NavMeshPuppet& nav = *stage.s->navigation();
    // The destination is copied, so the later comparison would notice if the navigation chose
    // another spot while the target stood still. Exact equality is right because the value is
    // kept, not computed again.
    const Vector3 spot = nav.destination();
    const float gap = math::Distance(spot, stage.spot.transform().position());
    // The spot must lie in a ring 0.75 to 1.25 from the target; the extra 0.001 allows for float
    // rounding.
    EXPECT_GE(gap, 0.75f - 1e-3f);
    EXPECT_LE(gap, 1.25f + 1e-3f);
    EXPECT_TRUE(nav.agent->isOnFlowField()) << "the spot is given with the target it lies round";
    stage.Run(3);
    EXPECT_EQ(nav.destination(), spot) << "a still target gives no new spot";
    EXPECT_LT(math::Distance(stage.Where(), spot), 0.3f);
    EXPECT_FLOAT_EQ(nav.animator->GetFloat("Forward"), 0);

    nav.StopImmediately();
    EXPECT_FALSE(nav.enabled());
    EXPECT_FALSE(nav.agent->enabled());
    const Vector3 stopped = stage.Where();
    // The target jumps 8 units away after the stop. Moving less than 0.05 in the following second
    // shows that nothing follows it any more.
    stage.spot.transform().SetPosition({-4, 0, 0});
    stage.Run(1);
    EXPECT_LT(math::Distance(stage.Where(), stopped), 0.05f);
}

// The stickman template binds its puppet's loss and regain of balance to SetIsLoseBalance, so a
// rival knocked over for real is left alone while it lies, and attacked again once it stands.
TEST(StickMan, ARivalThatReallyFellIsLeftAloneUntilItStandsAgain) {
    GameTestWorld stage;
    stage.Floor();
    StickManController& rival = stage.Stickman(1, {0, 0, 0});
    Puppet* rivalBody = rival.GetComponentInParent<Puppet>();
    stage.Run(0.5f);
    ASSERT_FALSE(rival.isLoseBalance);
    rival.GetHit({0, 2, 0});
    ASSERT_TRUE(stage.RunUntil([&] { return rivalBody->state() == PuppetState::Unpinned; }, 0.5f));
    EXPECT_TRUE(rival.isLoseBalance);
    stage.Run(0.3f);

    // A stickman of the other team arrives beside the body lying on the ground.
    const Vector3 lying = rivalBody->torso()->position();
    // The attacker is put on the ground 0.6 beside the torso. The height is 0 and not the torso's
    // own, which would place it above the floor.
    StickManController& attacker = stage.Stickman(0, {lying.x + 0.6f, 0, lying.z});
    Animator* anim = attacker.GetComponentInParent<Animator>();
    int attacksWhileDown = 0;
    // The limit of 6 s of world time ends the loop even if the rival never rises; the assertion
    // after it then fails instead of the test hanging.
    while (!rivalBody->isStanding() && stage.world.time.time < 6) {
        stage.world.Tick(1.0f / 60.0f);
        // Standing is asked again after the tick, so the frame in which the rival gets up, when an
        // attack is allowed again, is not counted.
        attacksWhileDown += !rivalBody->isStanding() && anim->GetInteger("ActionIndex") == 1;
    }
    ASSERT_TRUE(rivalBody->isStanding());
    EXPECT_FALSE(rival.isLoseBalance);
    EXPECT_EQ(attacksWhileDown, 0);
    ASSERT_TRUE(stage.RunUntil([&] { return anim->GetInteger("ActionIndex") == 1; }, 1))
        << "a rival standing again is attacked again";
}

// A stickman hears stays only while a rival is in reach and its attack is not ordered: the end of
// one rival's contact switches them on again, and a rival still in reach orders the attack anew
// within the same step. (Fists are taken away, so
// nobody is knocked over.)
TEST(StickMan, AttackingHearsNoStaysAndOneRivalLeavingKeepsTheAttackOnAnother) {
    GameTestWorld stage;
    stage.Floor();
    StickManController& attacker = stage.Stickman(0, {0, 0, 0});
    StickManController& stays = stage.Stickman(1, {0.6f, 0, 0});
    StickManController& leaves = stage.Stickman(1, {-0.6f, 0, 0});
    // The search starts at the object holding the NavMeshPuppet, above the controller, and passing
    // true includes inactive fists, which could otherwise be switched on later and still hit.
    for (StickManController* s : {&attacker, &stays, &leaves})
        for (Punch* fist :
             s->GetComponentInParent<NavMeshPuppet>()->sceneObject().GetComponentsInChildren<Punch>(true))
            stage.world.Destroy(fist->sceneObject());
    Animator* anim = attacker.GetComponentInParent<Animator>();
    auto action = [&] { return anim->GetInteger("ActionIndex"); };
    EXPECT_FALSE(attacker.hearsTriggerStays()) << "no rival in reach yet";
    ASSERT_TRUE(stage.RunUntil([&] { return action() == 1; }, 0.5f));
    EXPECT_FALSE(attacker.hearsTriggerStays());

    stage.world.Destroy(leaves.GetComponentInParent<NavMeshPuppet>()->sceneObject());
    // The action is checked after every step, because an attack that lapsed for a few frames and
    // came back would pass a single check at the end.
    for (int frame = 0; frame < 30; ++frame) {
        stage.Step();
        ASSERT_EQ(action(), 1) << "frame " << frame << ": the rival still in reach is attacked throughout";
    }
    EXPECT_FALSE(attacker.hearsTriggerStays());
}
