/*
 * Drives a physics stickman through being built, walking, getting hit, falling, getting up,
 * carrying a good and being destroyed, and checks it by position, state and the physics module's
 * counters. Most tests start from one fixture holding a floor, a target and a puppet: they move
 * the target or call Hit, advance the world with Tick or Run, then read the result. A hit changes
 * the puppet's state within the call, while motion and the Bullet counts are read after a step.
 * Balance events are counted on the side, so a test can tell one long fall from two.
 */
#include "platform/ragdoll/Puppet.h"

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/HitReceiver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// The puppet looks its layers up by name: in a world without these names it warns about bodyLayer
// once and handLayer twice. The tests repeat the indices as plain numbers (6 for the ground, 9 for
// the torso, 11 for a hand), so a change here has to be made there too.
ProjectSettings StickmanProject() {
    ProjectSettings s;
    s.layers[6] = "Ground";
    s.layers[9] = "Stickman";
    s.layers[11] = "Hand";
    return s;
}

// A floor, an animated target and a puppet standing on it.
struct Stage {
    // Has to stay the first member: target below is initialised from it, and members are
    // initialised in the order they are declared.
    World world{StickmanProject()};
    SceneObject& target = world.CreateObject("Target");
    Puppet* puppet = nullptr;
    int lost = 0, regained = 0;

    explicit Stage(Vector3 at = {0, 0, 0}) {
        SceneObject& ground = world.CreateObject("Ground");
        ground.layer = 6;
        // The box is 1 m thick, so with its centre at -0.5 the top face lies at y = 0, which the
        // height checks count from.
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>()->size = {60, 1, 60};
        target.transform().SetPosition(at);
        {
            // The inner braces matter: the batch ends with them, and by then the puppet has built
            // its parts, so a test can ask for torso() as soon as the Stage exists. A target set
            // only after the batch would come too late for that creation.
            World::CreationBatch batch(world);  // as a template builds it: settings before creation
            SceneObject& root = world.CreateObject("Stickman");
            puppet = root.AddComponent<Puppet>();
            puppet->target = Ref<Transform>(target.transform());
        }
        // The callbacks capture this, so a Stage must stay at the address where it was constructed
        // for as long as its puppet can raise these events.
        puppet->OnLoseBalance.Subscribe(&lost, [this] { ++lost; });
        puppet->OnRegainBalance.Subscribe(&regained, [this] { ++regained; });
    }
    Vector3 TorsoPosition() const { return puppet->torso()->position(); }
    /// Degrees between the torso's up axis and the world's.
    float Tilt() const { return math::Angle(puppet->torso()->rotation() * math::Up(), math::Up()); }
};

}  // namespace

TEST(Puppet, BuildsATorsoAndTwoHandsWhoseReceiversKnowThePuppet) {
    Stage stage;
    Puppet& p = *stage.puppet;
    ASSERT_NE(p.torso(), nullptr);
    ASSERT_NE(p.leftHand(), nullptr);
    ASSERT_NE(p.rightHand(), nullptr);
    EXPECT_NE(dynamic_cast<CapsuleCollider*>(p.chest()), nullptr);
    stage.world.Tick(0.02f);
    EXPECT_EQ(p.chest()->attachedRigidbody(), p.torso());
    for (RigidBody* part : {p.torso(), p.leftHand(), p.rightHand()}) {
        EXPECT_NE(part->GetComponent<Collider>(), nullptr);
        HitReceiver* receiver = part->GetComponent<HitReceiver>();
        ASSERT_NE(receiver, nullptr);
        EXPECT_EQ(receiver->puppet.Get(), &p);
    }
    // The head rides on the torso's body and takes hits like any muscle.
    Transform* head = p.torso()->transform().Find("Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->sceneObject().GetComponent<Collider>()->attachedRigidbody(), p.torso());
    EXPECT_EQ(head->sceneObject().GetComponent<HitReceiver>()->puppet.Get(), &p);
    EXPECT_EQ(p.torso()->sceneObject().layer, 9);
    EXPECT_EQ(p.leftHand()->sceneObject().layer, 11);
    EXPECT_NE(p.leftHand()->position().x, p.rightHand()->position().x);
}

TEST(Puppet, UsesThePartsATemplateAlreadyHolds) {
    World world{StickmanProject()};
    RigidBody* torso;
    Puppet* puppet;
    {
        World::CreationBatch batch(world);
        SceneObject& root = world.CreateObject("Stickman");
        SceneObject& t = world.CreateObject("Torso", &root.transform());
        t.AddComponent<CapsuleCollider>()->radius = 0.4f;
        torso = t.AddComponent<RigidBody>();
        torso->mass = 3;
        puppet = root.AddComponent<Puppet>();
    }
    // Read straight after the batch, with no step between. The given body is taken over with its
    // mass of 3, the single collider shows that no second one was put beside the capsule, and the
    // receiver the template lacked has been added.
    EXPECT_EQ(puppet->torso(), torso);
    EXPECT_FLOAT_EQ(torso->mass, 3.0f);
    EXPECT_EQ(torso->sceneObject().GetComponents<Collider>().size(), 1u);
    EXPECT_NE(torso->GetComponent<HitReceiver>(), nullptr);
}

TEST(Puppet, SolverIterationsReachEveryBodyAndComeBackWhenDivided) {
    Stage stage;
    Puppet& p = *stage.puppet;
    const int base = p.solverIterations;
    p.solverIterations *= 10;  // a hand holds a good
    p.solverIterations *= 10;  // so does the other
    stage.world.Tick(0.02f);
    EXPECT_EQ(p.solverIterations, base * 100);
    for (RigidBody* part : {p.torso(), p.leftHand(), p.rightHand()})
        EXPECT_EQ(part->solverIterations, base * 100);
    // Undone in integers without loss, because the multiplications came first: base * 100 / 10 /
    // 10 is base again. The bodies get the value in a step, hence the Tick before each look at
    // them.
    p.solverIterations /= 10;
    p.solverIterations /= 10;
    stage.world.Tick(0.02f);
    EXPECT_EQ(p.torso()->solverIterations, base);
}

TEST(Puppet, StandingBodyFollowsItsTargetAndStaysUpright) {
    Stage stage;
    for (int frame = 0; frame < 120; ++frame) {
        // 120 frames of 2/60 m make the 4 m expected below. The last argument keeps the move on
        // the world's x axis: from the second frame on the target is turned by 90 degrees, and a
        // move along its own axes would leave that line.
        stage.target.transform().Translate({2.0f / 60, 0, 0}, true);  // walks 2 m/s along x
        stage.target.transform().SetEulerAngles({0, 90, 0});
        stage.world.Tick(1 / 60.f);
        ASSERT_LT(stage.Tilt(), 15.0f) << "frame " << frame;
    }
    // The target rests for half a second so that the body, which trails it, can catch up before
    // its place is measured.
    stage.world.Run(0.5f);
    const Vector3 torso = stage.TorsoPosition();
    EXPECT_NEAR(torso.x, 4.0f, 0.25f);
    EXPECT_NEAR(torso.z, 0.0f, 0.25f);
    EXPECT_NEAR(torso.y, 0.6f, 0.15f);
    // A yaw of 90 degrees turns forward onto +x, so the torso should face the way it walked.
    EXPECT_LT(math::Angle(stage.puppet->torso()->rotation() * math::Forward(), math::Right()), 10.0f);
    EXPECT_TRUE(stage.puppet->isStanding());
    // The hands ride along in front of the chest.
    EXPECT_GT(stage.puppet->rightHand()->position().x, torso.x);
    EXPECT_EQ(stage.lost, 0);
}

TEST(Puppet, LargeUnpinMakesItFallAndItStandsUpByItselfWithinItsGetUpTime) {
    Stage stage;
    stage.world.Run(0.5f);
    Puppet& p = *stage.puppet;
    // As a rival's punch lands: through the chest's receiver, no force, at the chest.
    p.chest()->GetComponent<HitReceiver>()->Hit(10000, Vector3(0), stage.TorsoPosition());
    // No step has run since the hit: both the state and the event come from within the call.
    EXPECT_EQ(p.state(), PuppetState::Unpinned);
    EXPECT_EQ(stage.lost, 1);

    float worstTilt = 0, lowest = 10;
    // Holds each state once per stretch, not once per frame, so a second fall or a skipped
    // GettingUp would show as a different list. It starts with the state the hit left.
    std::vector<PuppetState> seen{p.state()};
    float elapsed = 0;
    const float limit = p.knockOutTime + p.getUpTime;
    // The extra 0.05 s is three frames of 1/60 s, slack for timers that run out between two
    // frames.
    while (elapsed < limit + 0.05f) {
        stage.world.Tick(1 / 60.f);
        elapsed += 1 / 60.f;
        worstTilt = std::max(worstTilt, stage.Tilt());
        lowest = std::min(lowest, stage.TorsoPosition().y);
        if (seen.back() != p.state()) seen.push_back(p.state());
    }
    EXPECT_GT(worstTilt, 60.0f);  // it went down
    EXPECT_LT(lowest, 0.45f);
    EXPECT_GT(lowest, 0.1f);  // lying on the floor, not through it
    EXPECT_EQ(seen, (std::vector<PuppetState>{PuppetState::Unpinned, PuppetState::GettingUp,
                                              PuppetState::Standing}));
    EXPECT_EQ(stage.regained, 1);
    stage.world.Run(0.5f);
    EXPECT_LT(stage.Tilt(), 10.0f);
    EXPECT_NEAR(stage.TorsoPosition().y, 0.6f, 0.15f);
    // Height is set to zero, so this is the distance over the floor from the target at the origin.
    EXPECT_LT(glm::length(Vector3(stage.TorsoPosition().x, 0, stage.TorsoPosition().z)), 0.3f);
}

TEST(Puppet, WeakHitOnlyPushesAndAHitWhileDownKeepsItDown) {
    Stage stage;
    stage.world.Run(0.5f);
    Puppet& p = *stage.puppet;
    // An unpin of 0.5 leaves it standing and only the push of 3 along x shows; the 5 used further
    // down is enough to knock it over.
    p.Hit(0.5f, {3, 0, 0}, stage.TorsoPosition());
    stage.world.Tick(1 / 60.f);
    EXPECT_TRUE(p.isStanding());
    EXPECT_GT(p.torso()->velocity().x, 0.5f);
    stage.world.Run(1.0f);
    EXPECT_NEAR(stage.TorsoPosition().x, 0.0f, 0.2f);  // pulled back onto its target

    p.Hit(5, {0, 0, 2}, stage.TorsoPosition() + Vector3(0, 0.4f, 0));
    stage.world.Run(p.knockOutTime + 0.1f);
    EXPECT_EQ(p.state(), PuppetState::GettingUp);
    p.Hit(5, Vector3(0), stage.TorsoPosition());
    EXPECT_EQ(p.state(), PuppetState::Unpinned);
    EXPECT_EQ(stage.lost, 1);  // still the same fall
    // A whole fall is waited for again, counted from the second hit, which put the puppet back
    // from GettingUp to Unpinned.
    stage.world.Run(p.knockOutTime + p.getUpTime + 0.1f);
    EXPECT_TRUE(p.isStanding());
    EXPECT_EQ(stage.regained, 1);
}

TEST(Puppet, MissingTargetLayerOrPuppetIsLoggedAndHarmless) {
    World world;  // no layers named
    LogCapture log;
    Puppet* puppet;
    {
        World::CreationBatch batch(world);
        puppet = world.CreateObject("Lonely").AddComponent<Puppet>();
    }
    world.Run(0.5f);
    // One warning for the body and one for each hand. The missing target is reported once although
    // half a second of steps ran without it.
    EXPECT_EQ(log.Count(LogLevel::Warning, "bodyLayer"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "handLayer"), 2);
    EXPECT_EQ(log.Count(LogLevel::Warning, "'target'"), 1);
    EXPECT_TRUE(puppet->isStanding());

    HitReceiver* stray = world.CreateObject("Stray").AddComponent<HitReceiver>();
    stray->Hit(10000, Vector3(0), Vector3(0));
    // Hit a second time to show that the warning is not repeated.
    stray->Hit(10000, Vector3(0), Vector3(0));
    EXPECT_EQ(log.Count(LogLevel::Warning, "no puppet"), 1);
    EXPECT_EQ(world.caughtErrors(), 0);
}

namespace {
// What a grabbing hand hears.
struct TouchLog : Component {
    std::vector<Collider*> touched;
    void OnCollisionBegin(const Collision& c) override { touched.push_back(c.collider); }
};
}  // namespace

TEST(Puppet, HandsTouchGoodsAndCarryAWeldedOne) {
    Stage stage;
    Puppet& p = *stage.puppet;
    // Added before the first run, so a touch of anything else, such as the floor or the puppet's
    // own parts, would take the first place in the list and fail the check below.
    auto* log = p.rightHand()->sceneObject().AddComponent<TouchLog>();
    stage.world.Run(0.2f);
    SceneObject& good = stage.world.CreateObject("Good");
    good.layer = 7;
    // The box reaches 0.15 m from its centre, so its near face is 0.1 m from the hand's centre.
    // Without gravity it stays at that height until the hand touches it.
    good.transform().SetPosition(p.rightHand()->position() + Vector3(0, 0, 0.25f));
    auto* box = good.AddComponent<BoxCollider>();
    box->size = {0.3f, 0.3f, 0.3f};
    auto* goodBody = good.AddComponent<RigidBody>();
    goodBody->useGravity = false;
    stage.world.Run(0.2f);
    ASSERT_FALSE(log->touched.empty());
    EXPECT_EQ(log->touched[0], box);

    // Welded to the hand as a grabbing limb does it, the good walks along with the stickman.
    auto* weld = p.rightHand()->sceneObject().AddComponent<ConfigurableJoint>();
    weld->connectedBody = Ref<RigidBody>(goodBody);
    weld->anchor = {-0.35f, 0, 0};
    weld->LockAll();
    // Kept in world axes, which works because the target only moves and never turns here; with a
    // turning stickman the offset would have to be taken in the hand's space.
    const Vector3 offset = good.transform().position() - p.rightHand()->position();
    for (int frame = 0; frame < 60; ++frame) {
        stage.target.transform().Translate({1.5f / 60, 0, 0}, true);
        stage.world.Tick(1 / 60.f);
    }
    stage.world.Run(0.3f);
    EXPECT_NEAR(stage.TorsoPosition().x, 1.5f, 0.3f);
    EXPECT_LT(glm::length(good.transform().position() - p.rightHand()->position() - offset), 0.15f);
}

TEST(Puppet, IgnorePairsOfItsPartsGoWithThePuppet) {
    Stage stage;
    PhysicsWorld& physics = stage.world.Module<PhysicsWorld>();
    stage.world.Tick(0.02f);
    // The baseline is one settled puppet and its floor. Each round must come back to exactly these
    // numbers, so even a single list, pair or collider left behind fails in the round that left
    // it.
    const PhysicsCounts one = physics.counts();
    EXPECT_GE(one.ignoredPairs, 3u) << "a puppet's parts ignore one another";
    for (int round = 0; round < 40; ++round) {
        std::vector<SceneObject*> made;
        for (int i = 0; i < 5; ++i) {
            World::CreationBatch batch(stage.world);
            SceneObject& root = stage.world.CreateObject("Stickman");
            root.transform().SetPosition({2.0f * i, 0, 3});
            root.AddComponent<Puppet>()->target = Ref<Transform>(stage.target.transform());
            made.push_back(&root);
        }
        stage.world.Tick(0.02f);
        EXPECT_GT(physics.counts().ignoredPairs, one.ignoredPairs);
        for (SceneObject* o : made) stage.world.Destroy(*o);
        // The destroyed puppets' parts leave the physics module during this step, so the counts
        // are read only after it.
        stage.world.Tick(0.02f);
        const PhysicsCounts now = physics.counts();
        ASSERT_EQ(now.ignoreLists, one.ignoreLists) << "round " << round;
        ASSERT_EQ(now.ignoredPairs, one.ignoredPairs) << "round " << round;
        ASSERT_EQ(now.colliders, one.colliders) << "round " << round;
    }
}

TEST(Puppet, StandsOutsideTheRigidBodyWorldAndFallsIntoItAsOneBody) {
    Stage stage;
    PhysicsWorld& physics = stage.world.Module<PhysicsWorld>();
    Puppet& p = *stage.puppet;
    stage.world.Run(0.3f);
    EXPECT_EQ(physics.counts().bodiesInBullet, 0u) << "a standing stickman is no body in Bullet";
    // The module still knows the torso and both hands as bodies; they are merely kept out of
    // Bullet's world. The ground has a collider but no body and is not counted.
    EXPECT_EQ(physics.counts().bodies, 3u);

    p.Hit(10000, Vector3(0), stage.TorsoPosition());
    stage.world.Tick(0.02f);
    EXPECT_EQ(physics.counts().bodiesInBullet, 1u) << "torso and head as one body; the hands stay out";
    EXPECT_EQ(p.chest()->attachedRigidbody(), p.torso());
    EXPECT_EQ(
        p.torso()->transform().Find("Head")->sceneObject().GetComponent<Collider>()->attachedRigidbody(),
        p.torso());

    stage.world.Run(p.knockOutTime + 0.2f);
    EXPECT_EQ(p.state(), PuppetState::GettingUp);
    EXPECT_EQ(physics.counts().bodiesInBullet, 1u) << "getting up, still pinned in the world";
    stage.world.Run(p.getUpTime + 0.1f);
    ASSERT_TRUE(p.isStanding());
    EXPECT_EQ(physics.counts().bodiesInBullet, 0u) << "left the world when it stood";
}

TEST(Puppet, FallsFromWhereItWalkedToEveryTimeItIsKnockedOver) {
    Stage stage;
    PhysicsWorld& physics = stage.world.Module<PhysicsWorld>();
    Puppet& p = *stage.puppet;
    stage.world.Run(0.3f);
    // bulletBodies counts the Bullet bodies that exist, bodiesInBullet those now in its world.
    // After the first fall the two differ: the torso's stays made while the puppet stands outside.
    EXPECT_EQ(physics.counts().bulletBodies, 0u) << "a standing stickman has no Bullet body";
    // The second turn is the harder one: the torso already owns a Bullet body last used near x =
    // 3, and a fall starting from that old pose would miss x = -2 by far more than the 0.8
    // allowed.
    for (float x : {3.0f, -2.0f}) {
        // It walks off while standing; its fall starts there, not where it was built or last fell.
        stage.target.transform().SetPosition({x, 0, 1});
        stage.world.Run(1.5f);
        EXPECT_NEAR(stage.TorsoPosition().x, x, 0.1f);
        RaycastHit hit;
        ASSERT_TRUE(physics.Raycast({x, 0.6f, 3}, {0, 0, -1}, 5, kAllLayers, hit));
        EXPECT_EQ(hit.collider, p.chest()) << "its chest is where it stands";

        p.Hit(10000, Vector3(0), stage.TorsoPosition());
        stage.world.Run(0.5f);
        EXPECT_NEAR(stage.TorsoPosition().x, x, 0.8f);
        EXPECT_NEAR(stage.TorsoPosition().z, 1, 0.8f);
        EXPECT_LT(stage.TorsoPosition().y, 0.45f) << "lying where it fell";
        EXPECT_EQ(physics.counts().bulletBodies, 1u) << "the torso's, made when it first fell, kept";
        stage.world.Run(p.knockOutTime + p.getUpTime);
        ASSERT_TRUE(p.isStanding());
        EXPECT_EQ(physics.counts().bodiesInBullet, 0u);
    }
}

TEST(Puppet, AFallenBodyPushesAFreeGoodAndAStandingOneWalksThroughIt) {
    auto goodMoved = [](bool knockOver) {
        Stage stage;
        SceneObject& good = stage.world.CreateObject("Good");
        good.transform().SetPosition({0.7f, 0.2f, 0});
        good.AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
        good.AddComponent<RigidBody>()->mass = 0.2f;
        stage.world.Run(0.5f);
        const Vector3 before = good.transform().position();
        // The push of 2 along x lands 0.4 m above the torso's centre and tips it towards the good,
        // whose near face is at x = 0.5.
        if (knockOver) stage.puppet->Hit(10000, {2, 0, 0}, stage.TorsoPosition() + Vector3(0, 0.4f, 0));
        else stage.target.transform().SetPosition({1.4f, 0, 0});  // walks right through where the good lies
        stage.world.Run(1.0f);
        return math::Distance(good.transform().position(), before);
    };
    EXPECT_GT(goodMoved(true), 0.1f) << "the falling torso knocks the good away";
    EXPECT_LT(goodMoved(false), 0.01f) << "a standing stickman pushes nothing";
}

TEST(Puppet, TeamMatesLyingInAHeapAreNeverAPairInBullet) {
    Stage stage;  // its puppet stands; eight team mates fall onto one spot beside it
    stage.world.Module<PhysicsWorld>().IgnoreLayerCollision(9, 9);  // as the game's project has it
    std::vector<Puppet*> heap;
    for (int i = 0; i < 8; ++i) {
        World::CreationBatch batch(stage.world);
        SceneObject& root = stage.world.CreateObject("Stickman");
        auto* p = root.AddComponent<Puppet>();
        p->target = Ref<Transform>(stage.target.transform());
        heap.push_back(p);
    }
    stage.world.Run(0.3f);
    PhysicsWorld& physics = stage.world.Module<PhysicsWorld>();
    EXPECT_EQ(physics.counts().bulletPairs, 0u)
        << "nine stickmen standing in one another: nothing for Bullet";
    for (Puppet* p : heap) p->Hit(10000, Vector3(0), p->torso()->position());
    stage.world.Run(0.5f);
    // Eight, not nine: the Stage's own puppet was not hit and stays outside.
    EXPECT_EQ(physics.counts().bodiesInBullet, heap.size());
    // Each fallen torso meets the ground; torso and torso never pass the layer filter.
    EXPECT_LE(physics.counts().bulletPairs, heap.size());
    // Keeps the upper limit honest, since no pairs at all would satisfy it too. If torsos did pair
    // up, eight in one heap could add as many as 8 * 7 / 2 = 28.
    EXPECT_GE(physics.counts().bulletPairs, 1u);
}
