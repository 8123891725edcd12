/*
 * Drives the seek and search tasks through a real behaviour tree and checks both the status they
 * reach and whether the agent is still enabled afterwards. SeekWorld's constructor lays the ground
 * and creates the rival with its agent; Tree then adds the tree from JSON text, and shared
 * variables are set on it before the world runs. MySeek leaves the agent on after success and
 * failure, while UnableGotSeek and SearchInArea switch it off when they succeed. Distances and
 * speeds are chosen so that a task is surely under way, or has had ample time to finish, when its
 * status is read.
 */
#include "crowd/SeekTasks.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

using namespace platform;

namespace {

// A 40 x 40 m walkable ground with a rival leader (tree + agent) at its centre.
struct SeekWorld : GameTestWorld {
    NavMesh* mesh = nullptr;
    SceneObject* rival = nullptr;
    NavAgent* agent = nullptr;
    BehaviourTree* tree = nullptr;

    SeekWorld() {
        auto& ground = world.CreateObject("Ground");
        mesh = ground.AddComponent<NavMesh>();
        NavBuildBox floor;
        // The box is 1 m high and centred half a metre down, so its top face lies at y = 0, the
        // height at which the targets are placed.
        floor.placement = glm::translate(Matrix4(1), Vector3(0, -0.5f, 0));
        floor.size = {40, 1, 40};
        EXPECT_TRUE(mesh->Build({floor}));
        rival = &world.CreateObject("Rival");
        rival->transform().SetPosition({0, 0, 0.5f});
        agent = rival->AddComponent<NavAgent>();
        agent->speed = 6;
    }
    // Takes the JSON of one task and makes it the root. `tree` is null until this runs, so it has
    // to come before SetVariableValue and TaskOf.
    void Tree(const std::string& root) {
        tree = rival->AddComponent<BehaviourTree>();
        tree->treeText = R"({"root": )" + root + "}";
    }
    // Gives the first task of type T. The trees here consist of a single task, so that is the one
    // under test; the tests run the world at least once before asking for it.
    template <class T>
    T& TaskOf() {
        auto found = tree->FindTasks<T>();
        EXPECT_FALSE(found.empty());
        return *found.front();
    }
};

}  // namespace

TEST(MySeek, FollowsItsTargetSucceedsOnArrivalAndLeavesTheAgentOn) {
    SeekWorld w;
    auto& target = w.world.CreateObject("Car");
    target.transform().SetPosition({8, 0, 6});
    w.Tree(R"({"type": "MySeek", "speed": 6, "angularSpeed": 360, "arriveDistance": 0.5,
                "targetTransform": {"variable": "EnemyCar"}})");
    w.tree->SetVariableValue("EnemyCar", Ref<Transform>(target.transform()));
    // Half a second at 6 m/s covers 3 m at most of the 9.7 m to the car, so the seek is still
    // running when the car moves away.
    w.world.Run(0.5f);
    target.transform().SetPosition({-8, 0, 6});  // a moving target is followed
    w.world.Run(6.0f);
    EXPECT_EQ(w.TaskOf<MySeek>().status(), TaskStatus::Success);
    // Multiplying by (1, 0, 1) drops the height, so that a vertical offset of the agent does not
    // count as distance. The 1.5 m limit leaves slack beyond the arrive distance of 0.5.
    EXPECT_LT(math::Distance(w.rival->transform().position() * Vector3(1, 0, 1), Vector3(-8, 0, 6)), 1.5f);
    EXPECT_TRUE(w.agent->enabled());
}

TEST(MySeek, FailsOnceItsTargetIsGoneAndWithoutOneGoesToThePosition) {
    SeekWorld w;
    auto& target = w.world.CreateObject("Car");
    target.transform().SetPosition({15, 0, 15});
    w.Tree(R"({"type": "MySeek", "speed": 2, "targetTransform": {"variable": "car"}})");
    w.tree->SetVariableValue("car", Ref<Transform>(target.transform()));
    // The car is about 21 m away and 0.3 s at 2 m/s covers 0.6 m, so the task cannot have arrived;
    // the later Failure therefore comes from losing the target.
    w.world.Run(0.3f);
    EXPECT_EQ(w.TaskOf<MySeek>().status(), TaskStatus::Running);
    w.world.Destroy(target);
    w.world.Run(0.05f);
    EXPECT_EQ(w.TaskOf<MySeek>().status(), TaskStatus::Failure);
    EXPECT_TRUE(w.agent->enabled());

    // A second world for the case without a targetTransform: the task heads for targetPosition,
    // about 7.4 m away, for which 4 s at 6 m/s is plenty.
    SeekWorld v;
    v.Tree(R"({"type": "MySeek", "speed": 6, "arriveDistance": 0.5, "targetPosition": [5, 0, -5]})");
    v.world.Run(4.0f);
    EXPECT_EQ(v.TaskOf<MySeek>().status(), TaskStatus::Success);
}

TEST(UnableGotSeek, KeepsWalkingWhenItsTargetIsGoneAndSwitchesTheAgentOffAtTheEnd) {
    SeekWorld w;
    auto& target = w.world.CreateObject("Car");
    target.transform().SetPosition({6, 0, 0});
    w.Tree(
        R"({"type": "UnableGotSeek", "speed": 6, "arriveDistance": 0.5, "targetTransform": {"variable": "car"}})");
    w.tree->SetVariableValue("car", Ref<Transform>(target.transform()));
    w.world.Run(0.2f);
    w.world.Destroy(target);
    // After 0.4 s in all the rival has gone 2.4 m at most of the 6 m, so Running here means it
    // walks on without its target. The 3 s that follow are enough to reach the place where the car
    // was.
    w.world.Run(0.2f);
    EXPECT_EQ(w.TaskOf<UnableGotSeek>().status(), TaskStatus::Running);
    w.world.Run(3.0f);
    EXPECT_EQ(w.TaskOf<UnableGotSeek>().status(), TaskStatus::Success);
    EXPECT_FALSE(w.agent->enabled());
}

TEST(SearchInArea, RoamsTheRectangleUntilSomethingIsSeenThenStoresIt) {
    SeekWorld w;
    const int goodsLayer = w.world.project.NameToLayer("GrabItem");
    ASSERT_GE(goodsLayer, 0);
    auto& center = w.world.CreateObject("Area");
    center.transform().SetPosition({0, 0, 10});
    w.Tree(R"({"type": "SearchInArea", "speed": 4, "angularSpeed": 720, "x_len": 4, "z_len": 4,
                "areaCenter": null, "viewDistance": 6, "senseAudio": false, "objectLayerMask": ["GrabItem"],
                "objectFound": {"variable": "found"}})");
    w.world.Tick(0.02f);
    SearchInArea& task = w.TaskOf<SearchInArea>();
    // The JSON leaves the centre null, so the test sets it on the live task and calls OnStart
    // again to begin the search with the centre in place.
    task.areaCenter = &center.transform();
    task.OnStart();
    w.world.Run(2.0f);
    EXPECT_EQ(task.status(), TaskStatus::Running);
    Vector3 p;
    // Points are drawn anew on each call, hence the repetition. With the centre at (0, 10) they
    // must lie within -4..4 in x and 6..14 in z.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(task.AreaPoint(p));
        EXPECT_LT(std::abs(p.x), 4.0f);
        EXPECT_LT(std::abs(p.z - 10), 4.0f);
    }
    // A good appears right in front of the searcher.
    auto& good = w.world.CreateObject("Good");
    good.layer = goodsLayer;
    // Two metres straight ahead is well inside the view distance of 6.
    good.transform().SetPosition(w.rival->transform().position() + w.rival->transform().forward() * 2.0f);
    good.AddComponent<SphereCollider>()->radius = 0.3f;
    // A kinematic body does not fall, so the good stays in view during the next 0.2 s.
    good.AddComponent<RigidBody>()->isKinematic = true;
    w.world.Run(0.2f);
    EXPECT_EQ(task.status(), TaskStatus::Success);
    EXPECT_EQ(task.objectFound.Value().Get(), &good.transform());
    EXPECT_FALSE(w.agent->enabled());
}

TEST(SearchInArea, ARectangleOffTheGroundGivesUpItsDrawsAndKeepsRunning) {
    SeekWorld w;
    auto& far = w.world.CreateObject("FarAway");
    // The ground reaches 20 m from the origin, so no point around this centre is on the mesh.
    // AreaPoint then has to return false instead of drawing for ever, and the task must not take
    // that as a failure.
    far.transform().SetPosition({500, 0, 500});
    w.Tree(R"({"type": "SearchInArea", "speed": 4, "senseAudio": false})");
    w.world.Tick(0.02f);
    SearchInArea& task = w.TaskOf<SearchInArea>();
    task.areaCenter = &far.transform();
    Vector3 p;
    EXPECT_FALSE(task.AreaPoint(p));
    w.world.Run(0.5f);
    EXPECT_EQ(task.status(), TaskStatus::Running);
}
