/*
 * Checks how a leader keeps its crowd: numbering followers, sending them to the car and back,
 * tracking who holds a good, and stopping everyone at the end of a race. TeamStage sets up a
 * leader, its car and some placed followers, with a behaviour tree on request. The tests call the
 * leader's trigger handlers and raise the followers' grab events by hand, so the order of visits
 * and grabs is exact. The tree matters just for its isAllHaveItem variable, through which the
 * leader reports that its watched crowd is loaded.
 */
#include "tests/common/GameTestWorld.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/bt/Variable.h"
#include "platform/nav/NavAgent.h"

using namespace platform;

namespace {

struct TeamStage : GameTestWorld {
    CollectorArea* car = nullptr;
    PlayerSignController* leader = nullptr;
    BehaviourTree* tree = nullptr;

    explicit TeamStage(int placed, bool withTree = false) {
        Floor();
        // Leader, car, tree and followers are linked to one another inside one batch, before it
        // closes.
        World::CreationBatch batch(world);
        car = &Car(1, {8, 0, 0});
        leader = &Leader(1, {0, 0, 0}, car);
        if (withTree) {
            tree = leader->sceneObject().AddComponent<BehaviourTree>();
            // A single long Wait keeps the tree busy without giving the leader anything to do, so
            // the variables change only through the leader and the test.
            tree->treeText = R"({"root": {"type": "Wait", "waitTime": 1000}})";
            leader->bt = tree;
        }
        for (int i = 0; i < placed; ++i) {
            StickManController& s = Stickman(1, {-2.0f - i, 0, 1});
            s.SetNavigationTarget(Ref<Transform>(leader->transform()));  // as the level sets it
            leader->followers.emplace_back(&s);
        }
    }
    bool AllHaveItem() const { return tree->GetVariableValue<bool>("isAllHaveItem"); }
    Collider& CarVolume() const { return *car->GetComponent<Collider>(); }
};

// Lists the followers' indices in crowd order, with -1 standing for a reference whose stickman is
// gone.
std::vector<int> Indices(const PlayerSignController& leader) {
    std::vector<int> out;
    for (const auto& f : leader.followers) out.push_back(f ? f->selfIndex : -1);
    return out;
}

}  // namespace

TEST(PlayerSign, NumbersItsFollowersAndNeverReusesAnIndex) {
    TeamStage stage(2);
    stage.Run(0.1f);
    EXPECT_EQ(Indices(*stage.leader), (std::vector<int>{0, 1}));
    stage.leader->AddOneFollower();
    stage.leader->AddOneFollower();
    EXPECT_EQ(Indices(*stage.leader), (std::vector<int>{0, 1, 2, 3}));
    StickManController& newest = *stage.leader->followers.back();
    EXPECT_EQ(newest.sign.Get(), &stage.leader->transform());
    EXPECT_EQ(newest.car.Get(), &stage.car->transform());
    EXPECT_EQ(newest.navigation()->target.Get(), &stage.leader->transform());
    EXPECT_LT(math::Distance(newest.transform().position(), stage.leader->transform().position()), 1.5f);

    // The newest leaves, with a puff; the good it held lies free again.
    stage.Run(2.0f);
    // The crowd gathers round a leader even one that never left the world's origin.
    const Vector3 first = stage.leader->followers[0]->navigation()->agent->transform().position();
    EXPECT_LT(math::Distance(first, stage.leader->transform().position()), 1.5f);
    SceneObject& good = stage.Good(Hand(newest, 1).transform().position() + Vector3(0.12f, 0, 0));
    good.GetComponent<RigidBody>()->useGravity = false;
    stage.Run(0.2f);
    ASSERT_TRUE(Hand(newest, 1).Grabbed());
    // A Ref turns false once its stickman is destroyed, whereas the plain reference `newest` must
    // not be used after the removal below.
    const Ref<StickManController> leaving(newest);
    // Removal takes the last follower in the list, here index 3.
    stage.leader->RemoveOneFollower();
    EXPECT_EQ(Indices(*stage.leader), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(good.tag, "unGrabbed");
    stage.Run(0.1f);
    EXPECT_FALSE(leaving) << "its body is gone from the level";
    stage.leader->AddOneFollower();
    // The newcomer gets 4, not the freed 3, because the counter moves on with each follower added
    // and doesn't step back on a removal.
    EXPECT_EQ(Indices(*stage.leader), (std::vector<int>{0, 1, 2, 4}));

    // Four followers are left, so the fifth call meets an empty crowd and must do nothing.
    for (int i = 0; i < 5; ++i) stage.leader->RemoveOneFollower();
    EXPECT_TRUE(stage.leader->followers.empty());
    // An empty crowd takes the end-of-race orders without a fuss.
    stage.leader->StopAllFollower();
    stage.leader->SetSuccessPos();
    stage.leader->AllShowSadFace();
    // Indices 0 to 4 were handed out in this test, so the next one is 5 although the crowd is
    // empty.
    EXPECT_EQ(stage.leader->nextIndex(), 5);
}

TEST(PlayerSign, TellsTheRivalTreeWhenEveryWatchedFollowerHasGrabbed) {
    TeamStage stage(2, true);
    stage.Run(0.1f);
    auto* enemyCar = stage.world.Module<GlobalVariables>().GetVariable("EnemyCar");
    ASSERT_NE(enemyCar, nullptr);
    StickManController& a = *stage.leader->followers[0];
    StickManController& b = *stage.leader->followers[1];
    // The variable starts out false, so a later true can only have come from the leader.
    stage.tree->SetVariableValue("isAllHaveItem", false);

    // Nobody is watched before the leader first stands at its car.
    a.OnGrabItem.Raise();
    b.OnGrabItem.Raise();
    EXPECT_TRUE(stage.leader->grabbedFollowers().empty());

    // Reaching the car sends the followers there and starts the watch on their grab events.
    stage.leader->OnTriggerBegin(stage.CarVolume());
    stage.leader->OnTriggerBegin(stage.CarVolume());  // a second visit doubles the handlers: same result
    EXPECT_EQ(a.navigation()->target.Get(), &stage.car->transform());
    a.OnGrabItem.Raise();
    a.OnGrabItem.Raise();
    // Two raises with doubled handlers still record index 0 once; a duplicate entry would make one
    // loaded follower count as two.
    EXPECT_EQ(stage.leader->grabbedFollowers(), (std::vector<int>{0}));
    EXPECT_FALSE(stage.AllHaveItem());
    b.OnGrabItem.Raise();
    EXPECT_TRUE(stage.AllHaveItem());
    a.OnReleaseItem.Raise();
    EXPECT_FALSE(stage.AllHaveItem());
    EXPECT_EQ(stage.leader->grabbedFollowers(), (std::vector<int>{1}));

    // A follower added after the visit is not watched, so "every follower" cannot hold.
    stage.leader->AddOneFollower();
    // Both watched followers hold goods again, but the crowd is three and the newcomer's own event
    // goes unheard: two of three.
    a.OnGrabItem.Raise();
    stage.leader->followers.back()->OnGrabItem.Raise();
    EXPECT_FALSE(stage.AllHaveItem());
    // It leaves again: the two that remain both hold goods.
    stage.leader->RemoveOneFollower();
    // No event is raised here. Removing a follower has to trigger the comparison again, and now it
    // is two of two.
    EXPECT_TRUE(stage.AllHaveItem());

    stage.leader->OnTriggerEnd(stage.CarVolume());
    EXPECT_EQ(a.navigation()->target.Get(), &stage.leader->transform());
}

TEST(PlayerSign, StopsItsCrowdWithHalfScoresAndFreezesItself) {
    TeamStage stage(1);
    stage.Run(0.5f);
    StickManController& f = *stage.leader->followers[0];
    // The good is worth 41, an odd number, so that the halving below has to round.
    SceneObject& good = stage.Good(Hand(f, 1).transform().position() + Vector3(0.12f, 0, 0), 41);
    good.GetComponent<RigidBody>()->useGravity = false;
    stage.Run(0.2f);
    ASSERT_TRUE(Hand(f, 1).Grabbed());

    stage.leader->StopAllFollower();
    stage.leader->SelfStop();
    EXPECT_FALSE(f.navigation()->enabled());
    // The good held when the crowd was stopped reaches the car as one half-score item.
    EXPECT_EQ(stage.car->halfScoreCount(), 1);
    stage.car->StartPopout();
    stage.Run(1.2f);
    // Half of 41 in whole numbers is 20.
    EXPECT_EQ(stage.car->total, 20);
    // Unfrozen, a push of 50 units per second would carry the leader about 10 units in 0.2 s; it
    // may move less than 0.01.
    stage.leader->GetComponent<RigidBody>()->AddForce({0, 0, 50}, ForceKind::VelocityChange);
    stage.Run(0.2f);
    EXPECT_LT(math::Distance(stage.leader->transform().position(), Vector3(0)), 0.01f);
}
