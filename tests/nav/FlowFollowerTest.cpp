// Followers: agents sent to spots round a transform walk on the mesh's flow field of it, and in
// the crowd where the field cannot lead them.
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshImpl.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <queue>
#include <vector>

using namespace platform;

namespace {

NavBuildBox Box(Vector3 centre, Vector3 size, bool walkable) {
    return {glm::translate(Matrix4(1), centre), size, walkable};
}
NavBuildBox Ground(float side = 20) { return Box({0, -0.5f, 0}, {side, 1, side}, true); }

class FollowerTest : public ::testing::Test {
protected:
    NavMesh& MakeMesh(const std::vector<NavBuildBox>& boxes) {
        auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
        mesh->maxAgentRadius = 0.4f;
        EXPECT_TRUE(mesh->Build(boxes));
        return *mesh;
    }
    /// A follower with the stickman's settings.
    NavAgent& Follower(Vector3 at) {
        auto& o = world.CreateObject("Stickman");
        o.transform().SetPosition(at);
        auto* a = o.AddComponent<NavAgent>();
        a->speed = 6;
        a->acceleration = 24;
        a->angularSpeed = 720;
        a->radius = 0.3f;
        a->height = 1.2f;
        a->stoppingDistance = 0.1f;
        a->avoidance = AvoidanceQuality::Low;
        a->pathOptimizationRange = 0;
        a->optimizeTopology = false;
        followers.push_back(a);
        spots.emplace_back(0);
        return *a;
    }
    /// One frame as the stickman's driver plays it: each frame the leader has moved, every
    /// follower gets a new spot 0.75 to 1.25 m round it.
    void Frame() {
        const Vector3 goal = leader->transform().position();
        if (!started || math::Distance(goal, last) >= 0.01f) {
            for (std::size_t i = 0; i < followers.size(); ++i) {
                const Vector2 disc = world.random.insideUnitCircle();
                spots[i] =
                    goal + math::Normalized(Vector3(disc.x, 0, disc.y)) * world.random.Range(0.75f, 1.25f);
                followers[i]->SetDestination(spots[i], leader->transform());
            }
            last = goal;
            started = true;
        }
        world.Tick(1 / 60.f);
    }
    void Follow(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Frame();
    }
    int ClosePairs(float within) const {
        int n = 0;
        for (std::size_t i = 0; i < followers.size(); ++i)
            for (std::size_t j = i + 1; j < followers.size(); ++j) {
                Vector3 d = followers[i]->transform().position() - followers[j]->transform().position();
                d.y = 0;
                n += math::Magnitude(d) < within;
            }
        return n;
    }

    World world;
    SceneObject* leader = &world.CreateObject("Leader");
    std::vector<NavAgent*> followers;
    std::vector<Vector3> spots;
    Vector3 last{0};
    bool started = false;
};

}  // namespace

TEST_F(FollowerTest, TheFieldLeadsAFollowerRoundAWallToItsLeader) {
    // A wall across x = 0 from z = -10 to z = 4: the way from one side to the other is round its end.
    MakeMesh({Ground(), Box({0, 1, -3}, {0.6f, 2, 14}, false)});
    leader->transform().SetPosition({5, 0, -5});
    NavAgent& a = Follower({-5, 0, -5});
    Frame();
    ASSERT_TRUE(a.isOnFlowField());
    EXPECT_FALSE(a.pathPending());
    EXPECT_GT(a.remainingDistance(), 18.0f) << "along the field, round the wall";
    float furthest = -100;
    int offField = 0, inWall = 0;
    for (int i = 0; i < 60 * 10 && !a.hasArrived(); ++i) {
        Frame();
        const Vector3 p = a.transform().position();
        furthest = std::max(furthest, p.z);
        offField += !a.isOnFlowField();
        inWall += std::abs(p.x) < 0.3f && p.z < 4.0f;
        ASSERT_NEAR(p.y, 0, 0.25f) << "on the ground";
    }
    EXPECT_TRUE(a.hasArrived());
    EXPECT_EQ(offField, 0);
    EXPECT_EQ(inWall, 0);
    EXPECT_GT(furthest, 4.0f);
    EXPECT_LT(math::Distance(a.transform().position(), spots[0]), 0.35f);
    // Standing at its spot, it turned to where it walked and slows to a stop.
    Follow(0.5f);
    EXPECT_LT(math::Magnitude(a.velocity()), 0.05f);

    // The leader moves on: the field follows it, and so does the follower.
    leader->transform().SetPosition({-6, 0, 6});
    Follow(6);
    EXPECT_LT(math::Distance(a.transform().position(), leader->transform().position()), 1.4f);
}

TEST_F(FollowerTest, AFollowerTheFieldCannotLeadWalksInTheCrowdAndComesBack) {
    // Two rooms through a doorway too narrow for the field's cells but wide enough for the mesh:
    // from the far room only the crowd knows a way.
    NavMesh& mesh = MakeMesh(
        {Ground(), Box({0, 1, -5.25f}, {0.6f, 2, 9.5f}, false), Box({0, 1, 5.25f}, {0.6f, 2, 9.5f}, false)});
    std::vector<Vector3> path;
    ASSERT_TRUE(mesh.CalculatePath({-5, 0, 0}, {5, 0, 0}, path));
    float length = 0;
    for (std::size_t i = 1; i < path.size(); ++i) length += math::Distance(path[i - 1], path[i]);
    ASSERT_LT(length, 10.5f) << "the mesh passes the doorway";

    leader->transform().SetPosition({5, 0, 0});
    NavAgent& a = Follower({-5, 0, 0});
    Frame();
    Frame();
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_FALSE(a.isOnFlowField()) << "no way from the leader on the field";
    EXPECT_EQ(mesh.crowdAgentCount(), 1);
    bool backOnField = false;
    for (int i = 0; i < 60 * 8 && !(a.hasArrived() && backOnField); ++i) {
        Frame();
        backOnField = backOnField || a.isOnFlowField();
    }
    EXPECT_TRUE(a.hasArrived());
    EXPECT_TRUE(backOnField) << "through the doorway, the field leads it again";
    EXPECT_TRUE(a.isOnFlowField());
    EXPECT_EQ(mesh.crowdAgentCount(), 0);
    EXPECT_LT(math::Distance(a.transform().position(), leader->transform().position()), 1.4f);
}

TEST_F(FollowerTest, ACrowdSentToOneLeaderSpreadsRoundItInsteadOfPiling) {
    NavMesh& mesh = MakeMesh({Ground(60)});
    // The leader is a crowd agent (as the rival's is): its followers keep off it too.
    NavAgent& lead = *leader->AddComponent<NavAgent>();
    lead.radius = 0.4f;
    lead.speed = 5;
    lead.acceleration = 20;
    for (int i = 0; i < 300; ++i) Follower({-14.0f + (i % 20) * 1.4f, 0, -20.0f + (i / 20) * 1.0f});
    // The leader walks off, then stands: the crowd follows it and settles round it.
    lead.SetDestination({0, 0, 10});
    Follow(12);
    const Vector3 centre = leader->transform().position();
    ASSERT_LT(math::Distance(centre, {0, 0, 10}), 0.5f);
    int onField = 0, near = 0, onLeader = 0, arrived = 0;
    for (NavAgent* f : followers) {
        onField += f->isOnFlowField();
        arrived += f->hasArrived();
        const float d = math::Distance(f->transform().position(), centre);
        near += d < 8.0f;
        onLeader += d < 0.6f;
    }
    EXPECT_EQ(onField, 300);
    // Created at once, they joined the crowd before their first orders; it gave the room back.
    EXPECT_EQ(mesh.crowdAgentCount(), 1);
    EXPECT_EQ(mesh.impl().crowdCapacity, NavMesh::Impl::kFirstCrowd);
    EXPECT_GT(arrived, 280);
    EXPECT_GT(near, 285) << "they gathered: 300 packed stickmen need a disc of some 6 m";
    EXPECT_EQ(onLeader, 0);
    EXPECT_LE(ClosePairs(0.4f), 10);
}

TEST_F(FollowerTest, SwitchingOffAndOnStoppingAndWarpingWorkOnTheField) {
    NavMesh& mesh = MakeMesh({Ground()});
    leader->transform().SetPosition({6, 0, 0});
    NavAgent& a = Follower({-6, 0, 0});
    Follow(0.5f);
    ASSERT_TRUE(a.isOnFlowField());
    EXPECT_GT(math::Magnitude(a.velocity()), 2.0f);

    a.SetEnabled(false);
    EXPECT_EQ(mesh.agentCount(), 0);
    const Vector3 off = a.transform().position();
    Follow(0.5f);
    EXPECT_EQ(a.transform().position(), off);
    a.SetEnabled(true);
    EXPECT_TRUE(a.isOnFlowField());
    Frame();
    EXPECT_LT(math::Distance(a.transform().position(), off), 0.15f);

    a.SetStopped(true);
    Follow(1);
    const Vector3 held = a.transform().position();
    Follow(0.5f);
    EXPECT_LT(math::Distance(a.transform().position(), held), 0.01f);
    EXPECT_GT(a.remainingDistance(), 1.0f);
    EXPECT_FALSE(a.hasArrived());
    a.SetStopped(false);
    Follow(4);
    EXPECT_TRUE(a.hasArrived());
    EXPECT_LT(math::Distance(a.transform().position(), spots[0]), 0.35f);

    // A velocity set from outside holds for that frame; a warp puts it on the ground at once.
    a.SetVelocity(Vector3(0));
    EXPECT_EQ(a.velocity(), Vector3(0));
    EXPECT_TRUE(a.Warp({-8, 3, -8}));
    EXPECT_TRUE(a.isOnFlowField());
    EXPECT_LT(math::Distance(a.transform().position(), {-8, 0, -8}), 0.1f);
    // Told a plain destination, it walks in the crowd.
    a.SetDestination({-8, 0, 8});
    Frame();
    EXPECT_FALSE(a.isOnFlowField());
    EXPECT_EQ(mesh.crowdAgentCount(), 1);
    world.Run(5);
    EXPECT_LT(math::Distance(a.transform().position(), {-8, 0, 8}), 0.3f);
}

// The followers' steps split over worker threads end exactly where one thread takes them.
TEST(FollowerThreads, FourThreadsEndWhereOneDoes) {
    const auto play = [](int threads) {
        World world;
        world.jobs.SetThreads(threads);
        auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
        mesh->Build({Ground(40), Box({0, 1, -3}, {0.6f, 2, 14}, false)});
        SceneObject& leader = world.CreateObject("Leader");
        leader.transform().SetPosition({8, 0, -5});
        std::vector<NavAgent*> crowd;
        for (int i = 0; i < 400; ++i) {
            auto& o = world.CreateObject("Stickman");
            o.transform().SetPosition({-15.0f + (i % 20) * 0.7f, 0, -15.0f + (i / 20) * 0.7f});
            auto* a = o.AddComponent<NavAgent>();
            a->radius = 0.3f;
            a->speed = 6;
            a->acceleration = 24;
            crowd.push_back(a);
        }
        for (int frame = 0; frame < 480; ++frame) {
            leader.transform().SetPosition({8, 0, -5.0f + std::min(frame, 240) * 0.05f});
            for (NavAgent* a : crowd) {
                const Vector2 disc = world.random.insideUnitCircle();
                a->SetDestination(leader.transform().position() + Vector3(disc.x, 0, disc.y),
                                  leader.transform());
            }
            world.Tick(1 / 60.f);
        }
        std::vector<Vector3> at;
        for (NavAgent* a : crowd) at.push_back(a->transform().position());
        return at;
    };
    const std::vector<Vector3> one = play(1), four = play(4);
    ASSERT_EQ(one.size(), four.size());
    for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << i;
    const auto across = std::count_if(one.begin(), one.end(), [](const Vector3& p) { return p.x > 0.3f; });
    EXPECT_GT(across, 380) << "the crowd went round the wall";
}

// A field holds the shortest walking distance from every cell to its goal, and its way down leads to
// the cheapest neighbour, on a mesh with walls, a pillar and the grid's own edges: checked against
// a plain Dijkstra that tests each neighbour on the grid itself.
TEST_F(FollowerTest, AFieldHoldsTheShortestWalkFromEveryCell) {
    NavMesh& mesh = MakeMesh({Ground(16), Box({0, 1, -2}, {0.6f, 2, 10}, false),
                              Box({4, 1, 4}, {2, 2, 2}, false), Box({-4, 1, 3}, {5, 2, 0.6f}, false)});
    const FlowGrid& grid = mesh.impl().grid;
    ASSERT_FALSE(grid.empty());
    const int nx = grid.nx(), nz = grid.nz();
    const auto open = [&](int x, int z) {
        return x >= 0 && z >= 0 && x < nx && z < nz && grid.Walkable(x * nz + z);
    };
    for (const Vector3 goal : {Vector3(5, 0, -5), Vector3(-6.8f, 0, 6.8f), Vector3(0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << "goal " << goal.x << ", " << goal.z);
        FlowField field;
        field.Refresh(grid, goal);
        ASSERT_GE(field.goalCell, 0);
        // Worked out only as far as asked: a cell near the goal first, then every cell.
        const int near = grid.CellAt(goal.x + 1, goal.z);
        field.Settle(grid, near);
        const int nearCost = field.cost[near];
        std::vector<int> best(grid.cells(), FlowField::kFar);
        using Entry = std::pair<int, int>;  // distance, cell
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open_;
        best[field.goalCell] = 0;
        open_.push({0, field.goalCell});
        while (!open_.empty()) {
            const auto [d, c] = open_.top();
            open_.pop();
            if (d != best[c]) continue;
            const int x = c / nz, z = c % nz;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz) {
                    if ((!dx && !dz) || !open(x + dx, z + dz)) continue;
                    if (dx && dz && (!open(x + dx, z) || !open(x, z + dz))) continue;
                    const int n = (x + dx) * nz + z + dz, next = d + (dx && dz ? 14 : 10);
                    if (next < best[n]) {
                        best[n] = next;
                        open_.push({next, n});
                    }
                }
        }
        EXPECT_EQ(nearCost, best[near]);
        EXPECT_GT(std::count(field.cost.begin(), field.cost.end(), FlowField::kFar),
                  static_cast<long>(grid.cells()) - 100)
            << "not yet worked out beyond the cells asked for";
        for (std::size_t c = 0; c < grid.cells(); ++c) field.Settle(grid, static_cast<int>(c));
        int reached = 0;
        for (std::size_t c = 0; c < grid.cells(); ++c) {
            ASSERT_EQ(field.cost[c], best[c]) << "cell " << c / nz << ", " << c % nz;
            if (best[c] == FlowField::kFar || best[c] == 0) continue;
            ++reached;
            // Down the field: one step to a neighbour nearer the goal by that step's length.
            const Vector3 way = field.Down(grid, static_cast<int>(c));
            const int dx = static_cast<int>(std::lround(way.x * 1.2f)),
                      dz = static_cast<int>(std::lround(way.z * 1.2f));
            ASSERT_TRUE((dx || dz) && open(static_cast<int>(c) / nz + dx, static_cast<int>(c) % nz + dz));
            ASSERT_EQ(best[c] - best[c + dx * nz + dz], dx && dz ? 14 : 10)
                << "cell " << c / nz << ", " << c % nz;
        }
        EXPECT_GT(reached, 300) << "round the walls";
    }
}
