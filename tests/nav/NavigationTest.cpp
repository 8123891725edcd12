#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

NavBuildBox Box(Vector3 centre, Vector3 size, bool walkable) {
    return {glm::translate(Matrix4(1), centre), size, walkable};
}

/// A 20 x 20 ground whose top is at y = 0.
NavBuildBox Ground(float side = 20) { return Box({0, -0.5f, 0}, {side, 1, side}, true); }

/// A wall across x = 0 from z = -10 to z = 4, leaving a gap from z = 4 to 10.
NavBuildBox Wall() { return Box({0, 1, -3}, {0.6f, 2, 14}, false); }

class NavTest : public ::testing::Test {
protected:
    NavMesh& MakeMesh(const std::vector<NavBuildBox>& boxes) {
        auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
        EXPECT_TRUE(mesh->Build(boxes));
        return *mesh;
    }
    NavAgent& MakeAgent(Vector3 at, float radius = 0.5f) {
        auto& o = world.CreateObject("Stickman");
        o.transform().SetPosition(at);
        auto* agent = o.AddComponent<NavAgent>();
        agent->radius = radius;
        return *agent;
    }
    World world;
};

float Length(const std::vector<Vector3>& path) {
    float l = 0;
    for (std::size_t i = 1; i < path.size(); ++i) l += math::Distance(path[i - 1], path[i]);
    return l;
}

}  // namespace

TEST_F(NavTest, APathGoesAroundAWall) {
    NavMesh& mesh = MakeMesh({Ground(), Wall()});
    std::vector<Vector3> path;
    ASSERT_TRUE(mesh.CalculatePath({-5, 0, -5}, {5, 0, -5}, path));
    EXPECT_NEAR(path.back().x, 5, 0.05f);
    EXPECT_NEAR(path.back().z, -5, 0.05f);
    // Around the end of the wall: past z = 4 plus the agent's clearance, and longer than straight.
    float furthest = -100;
    for (const Vector3& p : path) furthest = std::max(furthest, p.z);
    EXPECT_GT(furthest, 4.2f);
    EXPECT_GT(Length(path), 19.0f);
    // The wall's footprint is a hole in the mesh.
    EXPECT_GT(std::abs(mesh.NearestPoint({0, 0, -3}).x), 0.5f);

    const NavTriangulation& tri = mesh.triangulation();
    ASSERT_GE(tri.indices.size(), 3u);
    EXPECT_EQ(tri.indices.size() % 3, 0u);
    for (int i : tri.indices) ASSERT_LT(i, static_cast<int>(tri.vertices.size()));
    for (const Vector3& v : tri.vertices) {
        EXPECT_LE(std::abs(v.x), 10.0f);
        EXPECT_NEAR(v.y, 0, 0.21f);
    }
}

TEST_F(NavTest, TheSceneMeshComesFromStaticSolidColliders) {
    world.project.layers[6] = "Ground";
    world.project.layers[16] = "Obstacle";
    const auto box = [&](const char* name, const char* layer, Vector3 at, Vector3 size) -> SceneObject& {
        auto& o = world.CreateObject(name);
        o.layer = world.project.NameToLayer(layer);
        o.transform().SetPosition(at);
        o.AddComponent<BoxCollider>()->size = size;
        return o;
    };
    box("Ground", "Ground", {0, -0.5f, 0}, {20, 1, 20});
    box("Wall", "Obstacle", {0, 1, -3}, {0.6f, 2, 14});
    box("CarVolume", "Default", {5, 1, 5}, {3, 2, 3}).GetComponent<BoxCollider>()->isTrigger = true;
    box("Crate", "Default", {-5, 0.5f, 5}, {2, 1, 2}).AddComponent<RigidBody>();
    auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
    world.Tick(1 / 60.f);  // the mesh builds when it starts
    ASSERT_TRUE(mesh->isBuilt());

    std::vector<Vector3> path;
    ASSERT_TRUE(mesh->CalculatePath({-5, 0, -5}, {5, 0, -5}, path));
    EXPECT_GT(Length(path), 19.0f);
    // Trigger volumes and moving bodies leave the ground whole.
    for (const Vector3 p : {Vector3(5, 0, 5), Vector3(-5, 0, 5)})
        EXPECT_LT(math::Distance(mesh->NearestPoint(p), p), 0.25f) << ToString(p);
}

TEST_F(NavTest, NothingWalkableBuildsNoMeshAndSaysSo) {
    LogCapture log;
    auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
    EXPECT_FALSE(mesh->Build({Wall()}));
    EXPECT_FALSE(mesh->Build({}));
    EXPECT_FALSE(mesh->isBuilt());
    EXPECT_TRUE(log.Contains("Level: NavMesh: navigation mesh not built: no walkable ground"));
    // Agents on a world without a mesh wait for one.
    NavAgent& a = MakeAgent({1, 0, 1});
    EXPECT_FALSE(a.SetDestination({3, 0, 3}));
    world.Run(0.2f);
    EXPECT_FALSE(a.isOnNavMesh());
    ASSERT_TRUE(mesh->Build({Ground()}));
    world.Run(3.0f);
    EXPECT_LT(math::Distance(a.transform().position(), {3, 0, 3}), 0.1f);
}

TEST_F(NavTest, AnAgentWalksToItsDestinationAndStopsShortByItsStoppingDistance) {
    MakeMesh({Ground(), Wall()});
    NavAgent& a = MakeAgent({-5, 0, -5});
    a.stoppingDistance = 0.5f;
    a.angularSpeed = 90;
    ASSERT_TRUE(a.SetDestination({5, 0, -5}));
    EXPECT_TRUE(a.pathPending());
    world.Tick(1 / 60.f);
    EXPECT_FALSE(a.pathPending());
    EXPECT_GT(a.remainingDistance(), 19.0f);  // around the wall, not through it

    // It turns toward where it walks at 90 degrees per second at most.
    const Quaternion before = a.transform().rotation();
    world.Run(0.5f);
    EXPECT_LE(math::Angle(before, a.transform().rotation()), 47.0f);
    world.Run(1.0f);
    EXPECT_GT(glm::dot(a.transform().forward(), math::Normalized(a.velocity())), 0.9f);

    for (int i = 0; i < 600 && a.remainingDistance() > a.stoppingDistance; ++i) world.Tick(1 / 60.f);
    EXPECT_LE(a.remainingDistance(), a.stoppingDistance);
    EXPECT_LT(math::Distance(a.transform().position(), {5, 0, -5}), 0.7f);
    EXPECT_NEAR(a.transform().position().y, 0, 0.25f);
    world.Run(1.0f);
    EXPECT_LT(math::Magnitude(a.velocity()), 0.05f);
    // Told the same destination again (a driver does so every frame), it stays arrived.
    a.SetDestination({5, 0, -5});
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasArrived());
    a.SetDestination({5, 0, -3});
    EXPECT_TRUE(a.pathPending());
}

TEST_F(NavTest, ADestinationOffTheMeshUsesItsNearestPoint) {
    MakeMesh({Ground()});
    NavAgent& a = MakeAgent({0, 0, 0});
    a.SetDestination({30, 4, 0});
    world.Run(8.0f);
    const Vector3 p = a.transform().position();
    EXPECT_GT(p.x, 9.0f);
    EXPECT_LT(p.x, 10.0f);
    EXPECT_NEAR(p.z, 0, 0.2f);
    // Held off the edge by its radius, it counts as arrived rather than trying for ever.
    EXPECT_LT(a.remainingDistance(), 0.5f);
    EXPECT_TRUE(a.hasArrived());
}

TEST_F(NavTest, SwitchingAnAgentOffAndOnKeepsItsPlace) {
    NavMesh& mesh = MakeMesh({Ground()});
    NavAgent& a = MakeAgent({-5, 0, 0});
    a.SetDestination({5, 0, 0});
    world.Run(1.0f);
    a.SetEnabled(false);
    EXPECT_EQ(mesh.agentCount(), 0);
    const Vector3 stoppedAt = a.transform().position();
    EXPECT_GT(stoppedAt.x, -4.0f);
    world.Run(0.5f);
    EXPECT_EQ(a.transform().position(), stoppedAt);

    a.SetEnabled(true);
    EXPECT_EQ(mesh.agentCount(), 1);
    world.Tick(1 / 60.f);
    EXPECT_LT(math::Distance(a.transform().position(), stoppedAt), 0.1f);
    world.Run(5.0f);
    EXPECT_LT(math::Distance(a.transform().position(), {5, 0, 0}), 0.1f);

    // Moved by the game while off: it comes back where its object stands.
    a.SetEnabled(false);
    a.transform().SetPosition({0, 0, 7});
    a.SetEnabled(true);
    world.Tick(1 / 60.f);
    EXPECT_LT(math::Distance(a.transform().position(), {0, 0, 7}), 0.1f);
}

TEST_F(NavTest, StoppingHoldsTheAgentAndWarpMovesIt) {
    MakeMesh({Ground()});
    NavAgent& a = MakeAgent({-5, 0, 0});
    a.SetDestination({5, 0, 0});
    world.Run(1.0f);
    a.SetStopped(true);
    world.Run(1.0f);
    const Vector3 held = a.transform().position();
    world.Run(0.5f);
    EXPECT_LT(math::Distance(a.transform().position(), held), 0.01f);
    EXPECT_GT(a.remainingDistance(), 1.0f);
    a.SetStopped(false);
    world.Run(5.0f);
    EXPECT_LT(math::Distance(a.transform().position(), {5, 0, 0}), 0.1f);

    EXPECT_TRUE(a.Warp({-8, 3, -8}));
    EXPECT_LT(math::Distance(a.transform().position(), {-8, 0, -8}), 0.1f);
}

TEST_F(NavTest, FiveHundredAgentsSentToOnePointSpreadAroundIt) {
    auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
    mesh->maxAgentRadius = 0.3f;
    ASSERT_TRUE(mesh->Build({Ground(60)}));
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 500; ++i) {
        NavAgent& a = MakeAgent({-20.0f + (i % 25) * 1.6f, 0, -20.0f + (i / 25) * 1.6f}, 0.3f);
        a.SetDestination({0, 0, 0});
        agents.push_back(&a);
    }
    world.Run(20.0f);
    float closest = 1e9f;
    int atCentre = 0;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        const Vector3 p = agents[i]->transform().position();
        if (math::Distance(p, {0, 0, 0}) < 0.5f) ++atCentre;
        for (std::size_t j = i + 1; j < agents.size(); ++j) {
            closest = std::min(closest, math::Distance(p, agents[j]->transform().position()));
        }
    }
    EXPECT_LE(atCentre, 4);
    EXPECT_GT(closest, 0.3f);  // no two stand on one another (radius 0.3 each)
    // ... and they did gather: most are within a disc that 500 packed agents need.
    int near = 0;
    for (NavAgent* a : agents) near += math::Distance(a->transform().position(), {0, 0, 0}) < 12.0f;
    EXPECT_GT(near, 450);
}

TEST_F(NavTest, DestroyingTheMeshLeavesItsAgentsWaiting) {
    NavMesh& mesh = MakeMesh({Ground()});
    NavAgent& a = MakeAgent({0, 0, 0});
    a.SetDestination({5, 0, 0});
    world.Run(0.5f);
    world.Destroy(mesh.sceneObject());
    world.Run(0.5f);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_EQ(a.velocity(), Vector3(0));
}

TEST_F(NavTest, AStandingAgentLeavesItsObjectAloneAndChangedSettingsTakeEffect) {
    MakeMesh({Ground()});
    NavAgent& a = MakeAgent({0, 0, 0}, 0.3f);
    world.Run(0.5f);
    // Nothing moves it: its object is not written (nothing mirroring it has work to do).
    const auto version = a.transform().version();
    world.Run(0.5f);
    EXPECT_EQ(a.transform().version(), version);

    // The game moves the object: the agent stands where it was put, and stays put.
    a.transform().SetPosition({3, 0, 3});
    world.Tick(1 / 60.f);
    EXPECT_LT(math::Distance(a.transform().position(), {3, 0, 3}), 0.05f);
    const auto moved = a.transform().version();
    world.Run(0.3f);
    EXPECT_EQ(a.transform().version(), moved);

    // A new speed takes effect while it walks, and so does a new base offset while it stands.
    a.speed = 1;
    a.acceleration = 100;
    a.SetDestination({-7, 0, 3});
    world.Run(1.0f);
    EXPECT_NEAR(a.transform().position().x, 2, 0.1f);
    a.speed = 4;
    world.Run(1.0f);
    EXPECT_NEAR(a.transform().position().x, -2, 0.15f);
    world.Run(3.0f);
    ASSERT_TRUE(a.hasArrived());
    a.baseOffset = 0.5f;
    world.Tick(1 / 60.f);
    EXPECT_NEAR(a.transform().position().y, 0.5f, 0.05f);
}

TEST_F(NavTest, SettingsOutOfRangeAreReportedOnceAndClamped) {
    LogCapture log;
    MakeMesh({Ground()});
    NavAgent& a = MakeAgent({0, 0, 0});
    a.radius = -1;
    a.neighbourRange = 0.5f;
    a.speed = -2;
    a.pathOptimizationRange = -3;
    a.SetDestination({5, 0, 0});
    world.Run(1.0f);
    EXPECT_TRUE(log.Contains("Stickman: NavAgent: radius is -1, below 0.01"));
    EXPECT_EQ(log.Count(LogLevel::Warning, "radius is"), 1);
    EXPECT_TRUE(log.Contains("Stickman: NavAgent: neighbourRange is 0.5, below 1"));
    EXPECT_TRUE(log.Contains("Stickman: NavAgent: speed is -2, below 0; the agent stands"));
    EXPECT_TRUE(log.Contains("Stickman: NavAgent: pathOptimizationRange is -3, below 0"));
    EXPECT_LT(math::Distance(a.transform().position(), {0, 0, 0}), 0.05f);
    a.speed = 3;
    world.Run(3.0f);
    // A 1 cm agent brakes late and overshoots a little, but it gets there.
    EXPECT_TRUE(a.hasArrived());
    EXPECT_LT(math::Distance(a.transform().position(), {5, 0, 0}), 0.6f);
}

TEST_F(NavTest, AnAgentThatNeverStraightensItsPathStillGoesAroundAWall) {
    MakeMesh({Ground(), Wall()});
    NavAgent& a = MakeAgent({-5, 0, -5}, 0.3f);
    a.pathOptimizationRange = 0;
    a.optimizeTopology = false;
    a.SetDestination({5, 0, -5});
    float furthest = -100;
    for (int i = 0; i < 60 * 10 && !a.hasArrived(); ++i) {
        world.Tick(1 / 60.f);
        furthest = std::max(furthest, a.transform().position().z);
    }
    EXPECT_TRUE(a.hasArrived());
    EXPECT_LT(math::Distance(a.transform().position(), {5, 0, -5}), 0.1f);
    EXPECT_GT(furthest, 4.0f);  // round the end of the wall, not through it
}

// Sizes the build cannot take are refused before it starts: a level spread too wide as a whole,
// or one huge collider of a scene, which is left out and named while the rest gets its mesh.
TEST_F(NavTest, SizesPastTheProjectsCellLimitAreRefusedBeforeTheBuild) {
    struct Case {
        float side;
        bool built;
    };
    const Case spreads[] = {{20, true}, {3e5f, false}, {1e7f, false}, {3e38f, false}};
    for (const Case& c : spreads) {
        SCOPED_TRACE(c.side);
        LogCapture log;
        auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
        EXPECT_EQ(mesh->Build({Ground(), Box({c.side, 0, 0}, {1, 1, 1}, false)}), c.built);
        EXPECT_EQ(log.Count(LogLevel::Error, "more than the project's navigationMaxCells (4194304)"),
                  c.built ? 0 : 1);
        world.DestroyNow(mesh->sceneObject());
    }

    world.project.layers[6] = "Ground";
    world.project.navigationMaxCells = 1000 * 1000;
    const auto box = [&](const char* name, Vector3 size) {
        auto& o = world.CreateObject(name);
        o.layer = world.project.NameToLayer("Ground");
        o.transform().SetPosition({0, -0.5f, 0});
        o.AddComponent<BoxCollider>()->size = size;
    };
    box("Ground", {20, 1, 20});
    box("NavBlock", {3e5f, 1, 2});
    LogCapture log;
    auto* mesh = world.CreateObject("Scene").AddComponent<NavMesh>();
    world.Tick(1 / 60.f);
    EXPECT_TRUE(mesh->isBuilt());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "NavBlock: BoxCollider: size: 300000 x 2 m"), 1);
    EXPECT_LE(mesh->boundsMax().x, 10.5f);
}
